// Where DisplayPicture puts the picture, read back from the renderer of a
// window on SDL's offscreen driver.
#include <gtest/gtest.h>

#include <cstring>

#include "PlayerTestAccess.h"
#include "PlayerTestSupport.h"
#include "TestExports.h"
#include "media/player/PlaybackState.h"
#include "media/player/VideoPath.h"

namespace tessaro::test {
namespace {

struct TReadbackCase {
    const char* name;
    int areaWidth, areaHeight, pictureWidth, pictureHeight;
    float aspect;
    AVRational sar;
    SDL_Rect expected;
};

class DisplayReadback : public ::testing::TestWithParam<TReadbackCase> {
protected:
    void SetUp() override
    {
        BindPlayerLibraries();
        ff::SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        ASSERT_EQ(ff::SDL_Init(SDL_INIT_VIDEO), 0) << ff::SDL_GetError();
    }
    void TearDown() override
    {
        TPlayerTestAccess::Host(player).Display().Close();
        ff::SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // A white YUV 4:2:0 picture.
    AVFramePtr WhitePicture(int width, int height, AVRational sar)
    {
        AVFramePtr frame(ff::av_frame_alloc());
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width;
        frame->height = height;
        frame->sample_aspect_ratio = sar;
        EXPECT_EQ(ff::av_frame_get_buffer(frame.get(), 0), 0);
        for (int y = 0; y < height; ++y)
            std::memset(frame->data[0] + y * frame->linesize[0], 235, width);
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < height / 2; ++y)
                std::memset(frame->data[plane] + y * frame->linesize[plane], 128, width / 2);
        return frame;
    }

    TFFPlayer player;
};

TEST_P(DisplayReadback, PictureLandsInItsRectangleOnABlackArea)
{
    const TReadbackCase& c = GetParam();
    player.SetAspectRatio(c.aspect);
    TVideoDisplay& display = TPlayerTestAccess::Host(player).Display();
    ASSERT_TRUE(display.SetMode(0, c.areaWidth, c.areaHeight)) << ff::SDL_GetError();

    TPlaybackState playback;
    playback.Owner = &TPlayerTestAccess::Host(player);
    playback.VideoIndex = 0;
    playback.Width = display.Width();
    playback.Height = display.Height();
    TPictureSlot& slot = playback.Pictures[0];
    slot.Frame = WhitePicture(c.pictureWidth, c.pictureHeight, c.sar);
    slot.Width = c.pictureWidth;
    slot.Height = c.pictureHeight;
    slot.SampleAspect = c.sar;
    slot.HasOverlay = display.EnsureTexture(slot.Width, slot.Height);
    ASSERT_TRUE(slot.HasOverlay);
    DisplayPicture(playback, false);

    std::vector<uint32_t> pixels(static_cast<size_t>(c.areaWidth) * c.areaHeight);
    ASSERT_EQ(testff::SDL_RenderReadPixels(display.Renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                       c.areaWidth * 4),
              0)
        << ff::SDL_GetError();
    int left = c.areaWidth, top = c.areaHeight, right = -1, bottom = -1, dark = 0;
    for (int y = 0; y < c.areaHeight; ++y) {
        for (int x = 0; x < c.areaWidth; ++x) {
            uint32_t green = pixels[static_cast<size_t>(y) * c.areaWidth + x] >> 8 & 0xFF;
            if (green > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            } else {
                dark += green < 16;
            }
        }
    }
    EXPECT_EQ(left, c.expected.x);
    EXPECT_EQ(top, c.expected.y);
    EXPECT_EQ(right - left + 1, c.expected.w);
    EXPECT_EQ(bottom - top + 1, c.expected.h);
    EXPECT_EQ(dark, c.areaWidth * c.areaHeight - c.expected.w * c.expected.h);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayReadback,
    ::testing::Values(TReadbackCase{"Fill", 400, 300, 1280, 720, -1, {1, 1}, {0, 0, 400, 300}},
                      TReadbackCase{"OwnAspect", 400, 300, 1280, 720, 0, {1, 1}, {0, 38, 400, 224}},
                      TReadbackCase{"Forced1to1", 400, 300, 1280, 720, 1.0f, {1, 1}, {50, 0, 300, 300}},
                      TReadbackCase{"Sar12by11", 280, 209, 352, 288, 0, {12, 11}, {1, 0, 278, 209}}),
    [](const ::testing::TestParamInfo<TReadbackCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tessaro::test
