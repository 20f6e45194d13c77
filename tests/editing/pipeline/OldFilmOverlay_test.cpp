/*
 * Checks the old-film overlay data on the real probe: its first picture is mostly near white with
 * dark specks, and TProbeOverlaySource loops through the file without end, two pictures per fetch.
 * The probe libraries are loaded once for the whole test program, and each test opens
 * data/oldfilm.dat afresh.
 */
#include <gtest/gtest.h>

#include "editing/pipeline/FrameEffects.h"
#include "engine/loader/FFmpegLoader.h"
#include "media/probe/AVProbe.h"
#include "support/TestMedia.h"

namespace tessaro {
namespace {

class OldFilmOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A static set by a lambda runs once, so later tests reuse its result, a failure included.
        static const bool loaded = [] {
            FFmpegLoader().SetLibraryPath(test::LibAVPath());
            return FFmpegLoader().LoadSet(ProbeLibraries);
        }();
        ASSERT_TRUE(loaded) << FFmpegLoader().LastErrMsg();
        ASSERT_TRUE(probe.LoadFile(test::BinPath() + "/data/oldfilm.dat")) << probe.LastErrMsg();
    }
    TAVProbe probe;
};

TEST_F(OldFilmOverlayTest, IsNearWhiteFilmWithWornSpots)
{
    TProbeOverlaySource source(&probe);
    TBitmap picture;
    ASSERT_TRUE(FetchOverlayPicture(source, picture));
    int64_t sum = 0;
    int darkest = 255;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            // The green byte serves as the brightness sample.
            const int green = (picture.Pixel(x, y) >> 8) & 0xFF;
            sum += green;
            darkest = std::min(darkest, green);
        }
    const double mean = static_cast<double>(sum) / (picture.Width() * picture.Height());
    EXPECT_GT(mean, 225);
    EXPECT_LT(mean, 250);
    EXPECT_LT(darkest, 180);  // specks and scratches
}

TEST_F(OldFilmOverlayTest, LoopsForeverTwoPicturesAFetch)
{
    TProbeOverlaySource source(&probe);
    TBitmap first, picture;
    ASSERT_TRUE(FetchOverlayPicture(source, first));
    // 32 pictures: the 17th fetch starts the second round and matches the first.
    for (int i = 1; i < 16; ++i)
        ASSERT_TRUE(FetchOverlayPicture(source, picture)) << i;
    ASSERT_TRUE(FetchOverlayPicture(source, picture));
    EXPECT_TRUE(std::equal(picture.Bits(), picture.Bits() + picture.SizeInBytes(), first.Bits()));
    // Forty more fetches, past the end again, must all succeed.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(FetchOverlayPicture(source, picture)) << i;
}

}  // namespace
}  // namespace tessaro
