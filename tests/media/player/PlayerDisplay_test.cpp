// Where DisplayPicture puts the picture, read back from the renderer of a
// window on SDL's offscreen driver (a software renderer: the picture is
// shrunk to the size it shows at before SDL gets it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "PlayerTestAccess.h"
#include "PlayerTestSupport.h"
#include "TestExports.h"
#include "media/player/PlaybackState.h"
#include "media/player/VideoPath.h"

namespace tessaro::test {
namespace {

// One row: the display area, the picture's stored size, the aspect given to SetAspectRatio (-1, 0
// or a forced ratio, as the cases use them), the pixel aspect, the rectangle expected to light up,
// the texture size expected to reach SDL, and the rotation in degrees.
struct TReadbackCase {
    const char* name;
    int areaWidth, areaHeight, pictureWidth, pictureHeight;
    float aspect;
    AVRational sar;
    SDL_Rect expected;
    int uploadedWidth, uploadedHeight;
    int rotation = 0;
};

class DisplayReadback : public ::testing::TestWithParam<TReadbackCase> {
protected:
    // The offscreen driver hint has to be set before SDL_Init for the window to be created on that
    // driver.
    void SetUp() override
    {
        BindPlayerLibraries();
        ff::SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        ASSERT_EQ(ff::SDL_Init(SDL_INIT_VIDEO), 0) << ff::SDL_GetError();
    }
    void TearDown() override
    {
        // The display is closed while SDL's video is still initialised, before the subsystem goes.
        TPlayerTestAccess::Host(player).Display().Close();
        ff::SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // A white YUV 4:2:0 picture.
    AVFramePtr WhitePicture(int width, int height, AVRational sar)
    {
        AVFramePtr frame(ff::av_frame_alloc());
        // Luma 235 with chroma 128 is limited-range white with no colour; the two chroma planes
        // have half the rows and half the columns.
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

    // Reads the whole render target as ARGB8888, with a pitch of width × 4 bytes; a failed read
    // gives an empty vector, which callers assert on.
    static std::vector<uint32_t> ReadBack(TVideoDisplay& display, int width, int height)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        if (testff::SDL_RenderReadPixels(display.Renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                         width * 4) != 0)
            pixels.clear();
        return pixels;
    }

    TFFPlayer player;
};

TEST_P(DisplayReadback, PictureLandsInItsRectangleOnABlackArea)
{
    const TReadbackCase& c = GetParam();
    player.SetAspectRatio(c.aspect);
    TVideoDisplay& display = TPlayerTestAccess::Host(player).Display();
    ASSERT_TRUE(display.SetMode(0, c.areaWidth, c.areaHeight)) << ff::SDL_GetError();

    // A playback state built by hand with one filled picture slot lets DisplayPicture draw without
    // any decoding.
    TPlaybackState playback;
    playback.Owner = &TPlayerTestAccess::Host(player);
    playback.VideoIndex = 0;
    playback.Width = display.Width();
    playback.Height = display.Height();
    playback.Rotation = c.rotation;
    TPictureSlot& slot = playback.Pictures[0];
    slot.Frame = WhitePicture(c.pictureWidth, c.pictureHeight, c.sar);
    slot.Width = c.pictureWidth;
    slot.Height = c.pictureHeight;
    slot.SampleAspect = c.sar;
    slot.HasOverlay = display.CanShow(slot.Width, slot.Height);
    ASSERT_TRUE(slot.HasOverlay);
    DisplayPicture(playback, false);
    // The uploaded size shows how far the picture was shrunk before SDL got it.
    EXPECT_EQ(display.UploadedWidth(), c.uploadedWidth);
    EXPECT_EQ(display.UploadedHeight(), c.uploadedHeight);

    const std::vector<uint32_t> pixels = ReadBack(display, c.areaWidth, c.areaHeight);
    ASSERT_FALSE(pixels.empty()) << ff::SDL_GetError();
    // Left and top start past the far edge and right and bottom at -1, so the first bright pixel
    // sets all four.
    int left = c.areaWidth, top = c.areaHeight, right = -1, bottom = -1, dark = 0;
    for (int y = 0; y < c.areaHeight; ++y) {
        for (int x = 0; x < c.areaWidth; ++x) {
            // Bits 8–15 of an ARGB8888 word are green: near 255 for the white picture and near 0
            // for the black area.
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
    // Every pixel outside the box must be dark and every pixel inside it bright, so a soft edge or
    // a hole in the picture fails this count.
    EXPECT_EQ(dark, c.areaWidth * c.areaHeight - c.expected.w * c.expected.h);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayReadback,
    ::testing::Values(TReadbackCase{"Fill", 400, 300, 1280, 720, -1, {1, 1}, {0, 0, 400, 300}, 400, 300},
                      TReadbackCase{"OwnAspect", 400, 300, 1280, 720, 0, {1, 1}, {0, 38, 400, 224}, 400, 224},
                      TReadbackCase{"Forced1to1", 400, 300, 1280, 720, 1.0f, {1, 1}, {50, 0, 300, 300}, 300, 300},
                      TReadbackCase{"Sar12by11", 280, 209, 352, 288, 0, {12, 11}, {1, 0, 278, 209}, 278, 209},
                      // Smaller than its place: shown as it is, scaled up by SDL.
                      TReadbackCase{"SmallPicture", 400, 300, 160, 90, 0, {1, 1}, {0, 38, 400, 224}, 160, 90},
                      // A phone's portrait clip stored landscape: fitted upright.
                      TReadbackCase{"TurnedQuarter", 400, 300, 320, 180, 0, {1, 1}, {116, 0, 168, 300}, 300, 168, 90},
                      TReadbackCase{"TurnedHalf", 400, 300, 320, 180, 0, {1, 1}, {0, 38, 400, 224}, 320, 180, 180},
                      // The pixel aspect turns with the picture: 2:1 pixels stand 1:2.
                      TReadbackCase{"TurnedQuarterWidePixels", 400, 300, 160, 180, 0, {2, 1}, {116, 0, 168, 300},
                                    160, 168, 270}),
    [](const ::testing::TestParamInfo<TReadbackCase>& info) { return info.param.name; });

// Turned a quarter clockwise, the stored picture's top becomes the shown
// picture's right side.
TEST_F(DisplayReadback, AQuarterTurnClockwise_PutsThePicturesTopOnTheRight)
{
    // Calls ShowPicture directly with a fixed place and a 90-degree turn, bypassing
    // DisplayPicture's layout.
    TVideoDisplay& display = TPlayerTestAccess::Host(player).Display();
    ASSERT_TRUE(display.SetMode(0, 400, 300)) << ff::SDL_GetError();
    AVFramePtr picture = WhitePicture(320, 180, {1, 1});
    // The stored top quarter black.
    for (int y = 0; y < 45; ++y)
        std::memset(picture->data[0] + y * picture->linesize[0], 16, 320);
    // Shown 168 x 300 at x 116.
    ASSERT_TRUE(display.ShowPicture(picture.get(), 320, 180, SDL_Rect{116, 0, 168, 300}, 90));
    const std::vector<uint32_t> pixels = ReadBack(display, 400, 300);
    ASSERT_FALSE(pixels.empty()) << ff::SDL_GetError();
    auto green = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 400 + x] >> 8 & 0xFF; };
    // Points 20 pixels inside the left and right edges on the middle row tell which side the dark
    // stored top went to; the top and bottom stay white because they come from the stored
    // picture's white sides.
    EXPECT_GT(green(116 + 20, 150), 128u) << "left side";
    EXPECT_LT(green(116 + 168 - 20, 150), 64u) << "right side";
    EXPECT_GT(green(116 + 84, 10), 128u) << "top";
    EXPECT_GT(green(116 + 84, 290), 128u) << "bottom";
}

// A picture shown much smaller than it is, 280 wide as in the main window's
// panel: each pixel on the screen has the colour of the picture where it
// comes from, the right edge included. The picture's brightness grows to the
// right and downward, its colour shifts to the right.
TEST_F(DisplayReadback, AShrunkPictureKeepsItsColoursToItsRightEdge)
{
    constexpr int W = 1920, H = 1080;
    // Luma rises by 100 across the width and by 60 down the height, from 40 to 200, well inside
    // the limited range.
    auto luma = [](double x, double y) { return 40 + x * 100 / W + y * 60 / H; };
    auto blue = [](double x) { return 100 + x * 56 / W; };  // U
    auto red = [](double x) { return 156 - x * 56 / W; };   // V
    AVFramePtr picture = WhitePicture(W, H, {1, 1});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            picture->data[0][y * picture->linesize[0] + x] = static_cast<uint8_t>(luma(x + 0.5, y + 0.5));
    for (int y = 0; y < H / 2; ++y)
        for (int x = 0; x < W / 2; ++x) {
            // A 4:2:0 chroma sample covers picture columns 2x and 2x + 1, whose shared centre is
            // at 2x + 1.
            picture->data[1][y * picture->linesize[1] + x] = static_cast<uint8_t>(blue(2 * x + 1));
            picture->data[2][y * picture->linesize[2] + x] = static_cast<uint8_t>(red(2 * x + 1));
        }
    TVideoDisplay& display = TPlayerTestAccess::Host(player).Display();
    ASSERT_TRUE(display.SetMode(0, 280, 209)) << ff::SDL_GetError();
    const SDL_Rect place{0, 26, 280, 156};
    ASSERT_TRUE(display.ShowPicture(picture.get(), W, H, place));
    const std::vector<uint32_t> pixels = ReadBack(display, 280, 209);
    ASSERT_FALSE(pixels.empty()) << ff::SDL_GetError();
    int wrong = 0, firstWrongX = -1;
    // A two-pixel margin inside the place is left out, where filtering may blend in the
    // surrounding black.
    for (int row = place.y + 2; row < place.y + place.h - 2; ++row) {
        for (int col = 2; col < place.w - 2; ++col) {
            // BT.601 limited range, as the player's pictures are.
            const double x = (col + 0.5) * W / place.w, y = (row - place.y + 0.5) * H / place.h;
            const double c = 1.164 * (luma(x, y) - 16), u = blue(x) - 128, v = red(x) - 128;
            // The B, G, R order matches the ARGB8888 word read from its low byte up, so channel 0
            // is the lowest byte.
            const double expected[3] = {c + 2.017 * u, c - 0.392 * u - 0.813 * v, c + 1.596 * v};  // B, G, R
            const uint32_t pixel = pixels[static_cast<size_t>(row) * 280 + col];
            for (int channel = 0; channel < 3; ++channel) {
                const double want = std::clamp(expected[channel], 0.0, 255.0);
                // A difference of up to 14 levels per channel is accepted, to allow for scaling
                // and rounding.
                if (std::abs(static_cast<int>(pixel >> (8 * channel) & 0xFF) - want) > 14) {
                    ++wrong;
                    if (firstWrongX < 0)
                        firstWrongX = col;
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "first wrong at column " << firstWrongX;
}

}  // namespace
}  // namespace tessaro::test
