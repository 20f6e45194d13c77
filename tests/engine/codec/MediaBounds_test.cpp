/*
 * Checks the bounds on picture size and sample rate, the refusal texts for values beyond them, and
 * that the picture bound reaches FFmpeg. It goes in as a per-stream option for stream analysis and
 * as max_pixels on a decoder. The size and rate tests are plain; the two that touch FFmpeg run on
 * the library fixture.
 */
#include "engine/codec/MediaBounds.h"

#include <gtest/gtest.h>

#include "LoadedLibraries.h"

namespace tessaro {
namespace {

using MediaBounds = test::LoadedLibraries;

TEST(MediaBoundsSizes, EveryRealSizeFits_TheLiesDoNot)
{
    // The cases set two limits. Each side may be at most 16384, so 16385 by 16 fails although it
    // is small. The area may be at most 67108864, which is 8192 squared, so 8193 by 8192 fails by
    // one column.
    struct Case {
        int64_t width, height;
        bool tooLarge;
    } cases[] = {
        {0, 0, false},        {160, 120, false},     {1920, 1080, false},  {2160, 3840, false},
        {3840, 2160, false},  {7680, 4320, false},   {4320, 7680, false},  {7680, 5760, false},
        {5760, 7680, false},  {8192, 4320, false},   {8192, 8192, false},  {16384, 2048, false},
        {13573, 8193, true},  {8193, 8192, true},    {16385, 16, true},    {16, 16385, true},
        {65535, 65535, true}, {1 << 30, 1 << 30, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureSizeTooLarge(c.width, c.height), c.tooLarge) << c.width << "x" << c.height;
}

TEST(MediaBoundsSizes, TheRefusalNamesTheSizeAndTheBound)
{
    const std::string text = PictureSizeRefusal(13573, 8193);
    EXPECT_NE(text.find("13573x8193"), std::string::npos) << text;
    EXPECT_NE(text.find("67108864"), std::string::npos) << text;
}

TEST(MediaBoundsRates, ConversionTakesRealRates_PlayingTakesAnyUpToTheBound)
{
    // Conversion needs at least 1000 Hz, while playing takes any positive rate up to 3072000. So
    // 1, 3 and 50 Hz can play but not be converted.
    for (int rate : {1000, 8000, 11025, 44100, 48000, 96000, 192000, 384000, 768000, 2822400})
        EXPECT_TRUE(SampleRateConvertible(rate)) << rate;
    for (int rate : {-1, 0, 1, 3, 50, 999, 3072001, 2147483647})
        EXPECT_FALSE(SampleRateConvertible(rate)) << rate;
    for (int rate : {1, 3, 50, 44100, 3072000})
        EXPECT_TRUE(SampleRatePlayable(rate)) << rate;
    for (int rate : {0, -44100, 3072001, 2147483647})
        EXPECT_FALSE(SampleRatePlayable(rate)) << rate;
    EXPECT_NE(SampleRateRefusal(1, false).find("a rate of 1 Hz"), std::string::npos);
    EXPECT_NE(SampleRateRefusal(2147483647, true).find("2147483647"), std::string::npos);
}

TEST(MediaBoundsRates, TheDeviceOpensWithinWhatDevicesTake)
{
    // The device rate is the asked rate held between 8000 and 192000: 3 rises to 8000 and 2822400
    // falls to 192000.
    EXPECT_EQ(DeviceSampleRate(1), 8000);
    EXPECT_EQ(DeviceSampleRate(3), 8000);
    EXPECT_EQ(DeviceSampleRate(8000), 8000);
    EXPECT_EQ(DeviceSampleRate(44100), 44100);
    EXPECT_EQ(DeviceSampleRate(192000), 192000);
    EXPECT_EQ(DeviceSampleRate(2822400), 192000);
}

TEST_F(MediaBounds, StreamAnalysisTellsEveryStreamsDecoderThePictureBound)
{
    AVFormatContext* context = ff::avformat_alloc_context();
    ASSERT_NE(context, nullptr);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(ff::avformat_new_stream(context, nullptr), nullptr);
    {
        TStreamAnalysisOptions options(context);
        ASSERT_NE(options.Get(), nullptr);
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            const AVDictionaryEntry* entry = ff::av_dict_get(options.Get()[i], "max_pixels", nullptr, 0);
            ASSERT_NE(entry, nullptr) << i;
            EXPECT_STREQ(entry->value, "67108864");
        }
    }
    ff::avformat_free_context(context);
    // A null context gives no options array at all, not an empty one.
    TStreamAnalysisOptions none(nullptr);
    EXPECT_EQ(none.Get(), nullptr);
}

TEST_F(MediaBounds, DecodersAreToldTheBound)
{
    AVCodecContext* decoder = ff::avcodec_alloc_context3(nullptr);
    ASSERT_NE(decoder, nullptr);
    LimitDecodedPictures(decoder);
    EXPECT_EQ(decoder->max_pixels, MaxPicturePixels);
    ff::avcodec_free_context(&decoder);
    // A null decoder must be accepted and left alone.
    LimitDecodedPictures(nullptr);
}

}  // namespace
}  // namespace tessaro
