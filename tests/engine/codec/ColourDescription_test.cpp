/*
 * Checks PictureColour, which fills the matrix, primaries, transfer and range a picture leaves
 * unspecified and keeps the ones it states. Each table row becomes one parameterised test, named
 * after its Name field and run on the library fixture.
 */
#include "engine/codec/ColourDescription.h"

#include <string>

#include <gtest/gtest.h>

#include "LoadedLibraries.h"

namespace tessaro {
namespace {

using ColourDescription = test::LoadedLibraries;

// One picture's pixel format, height and four colour tags, with the description expected back.
// Name becomes the test's name, so each must be unique and made only of letters, digits and
// underscores.
struct TFillCase {
    const char* Name;
    int Format, Height;
    AVColorSpace Matrix;
    AVColorPrimaries Primaries;
    AVColorTransferCharacteristic Transfer;
    AVColorRange Range;
    TColourDescription Expected;
};

// The unspecified value of each tag. In the table, untagged YUV pictures of height 720 and up get
// BT.709; 576 gets BT.470BG with the SMPTE 170M transfer; 480 and 360 get SMPTE 170M. Range is
// limited unless the pixel format is a JPEG one. RGB pixels get the RGB matrix, BT.709 primaries
// and transfer, and full range.
const AVColorSpace kOpenMatrix = AVCOL_SPC_UNSPECIFIED;
const AVColorPrimaries kOpenPrimaries = AVCOL_PRI_UNSPECIFIED;
const AVColorTransferCharacteristic kOpenTransfer = AVCOL_TRC_UNSPECIFIED;
const AVColorRange kOpenRange = AVCOL_RANGE_UNSPECIFIED;

// Untagged pictures read as players read them; told tags stay.
const TFillCase kFillCases[] = {
    {"UntaggedHd", AV_PIX_FMT_YUV420P, 1080, kOpenMatrix, kOpenPrimaries, kOpenTransfer, kOpenRange,
     {AVCOL_SPC_BT709, AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_RANGE_MPEG}},
    {"Untagged720", AV_PIX_FMT_YUV420P, 720, kOpenMatrix, kOpenPrimaries, kOpenTransfer, kOpenRange,
     {AVCOL_SPC_BT709, AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_RANGE_MPEG}},
    {"UntaggedPal", AV_PIX_FMT_YUV420P, 576, kOpenMatrix, kOpenPrimaries, kOpenTransfer, kOpenRange,
     {AVCOL_SPC_BT470BG, AVCOL_PRI_BT470BG, AVCOL_TRC_SMPTE170M, AVCOL_RANGE_MPEG}},
    {"UntaggedNtsc", AV_PIX_FMT_YUV420P, 480, kOpenMatrix, kOpenPrimaries, kOpenTransfer, kOpenRange,
     {AVCOL_SPC_SMPTE170M, AVCOL_PRI_SMPTE170M, AVCOL_TRC_SMPTE170M, AVCOL_RANGE_MPEG}},
    {"Untagged360", AV_PIX_FMT_YUV420P, 360, kOpenMatrix, kOpenPrimaries, kOpenTransfer, kOpenRange,
     {AVCOL_SPC_SMPTE170M, AVCOL_PRI_SMPTE170M, AVCOL_TRC_SMPTE170M, AVCOL_RANGE_MPEG}},
    // A matrix alone brings its system's primaries and transfer.
    {"MatrixOnly709AtSd", AV_PIX_FMT_YUV420P, 360, AVCOL_SPC_BT709, kOpenPrimaries, kOpenTransfer, kOpenRange,
     {AVCOL_SPC_BT709, AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_RANGE_MPEG}},
    {"Hdr10Told", AV_PIX_FMT_YUV420P10LE, 2160, AVCOL_SPC_BT2020_NCL, AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084,
     AVCOL_RANGE_MPEG, {AVCOL_SPC_BT2020_NCL, AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084, AVCOL_RANGE_MPEG}},
    {"FullRangeTold", AV_PIX_FMT_YUV420P, 1080, AVCOL_SPC_BT709, AVCOL_PRI_BT709, AVCOL_TRC_BT709,
     AVCOL_RANGE_JPEG, {AVCOL_SPC_BT709, AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_RANGE_JPEG}},
    {"JpegFormatIsFullRange", AV_PIX_FMT_YUVJ420P, 480, kOpenMatrix, kOpenPrimaries, kOpenTransfer, kOpenRange,
     {AVCOL_SPC_SMPTE170M, AVCOL_PRI_SMPTE170M, AVCOL_TRC_SMPTE170M, AVCOL_RANGE_JPEG}},
    // The RGB matrix tag on YUV pictures says nothing.
    {"RgbTagOnYuv", AV_PIX_FMT_YUV420P, 1080, AVCOL_SPC_RGB, kOpenPrimaries, kOpenTransfer, kOpenRange,
     {AVCOL_SPC_BT709, AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_RANGE_MPEG}},
    {"RgbPicture", AV_PIX_FMT_BGR0, 576, kOpenMatrix, kOpenPrimaries, kOpenTransfer, kOpenRange,
     {AVCOL_SPC_RGB, AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_RANGE_JPEG}},
};

// Joins the library binding of the fixture with one TFillCase per test.
class PictureColourFill : public ColourDescription, public ::testing::WithParamInterface<TFillCase> {};

TEST_P(PictureColourFill, FillsWhatThePictureLeavesOpen)
{
    const TFillCase& c = GetParam();
    // Height is passed along with the format because untagged pictures take their defaults from
    // it: 720 gives BT.709 but 576 gives BT.470BG.
    const TColourDescription got = PictureColour(c.Format, c.Height, c.Matrix, c.Primaries, c.Transfer, c.Range);
    // Each field is compared on its own, so a failure names the one that differs.
    EXPECT_EQ(got.Matrix, c.Expected.Matrix);
    EXPECT_EQ(got.Primaries, c.Expected.Primaries);
    EXPECT_EQ(got.Transfer, c.Expected.Transfer);
    EXPECT_EQ(got.Range, c.Expected.Range);
}

// The lambda names each test after its case, as in
// Cases/PictureColourFill.FillsWhatThePictureLeavesOpen/UntaggedHd.
INSTANTIATE_TEST_SUITE_P(Cases, PictureColourFill, ::testing::ValuesIn(kFillCases),
                         [](const ::testing::TestParamInfo<TFillCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace tessaro
