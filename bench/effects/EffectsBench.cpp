// Times each picture effect on a 1280 x 720 frame (megapixels per second) and
// the whole twelve-effect chain per frame, as the conversion runs it.
#include "editing/effects/FastBlend.h"
#include "editing/effects/FastFX.h"
#include "editing/effects/FastSize.h"
#include "editing/effects/OLDLine.h"
#include "platform/core/Random.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace tessaro;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// Pixels are 24-bit, so each row holds 3 × 1280 bytes: a gradient of (x + 3y) / 5 plus up to 31
// from Random after RandSeed(1).
TFastDIB TestFrame()
{
    TFastDIB dib(kWidth, kHeight);
    RandSeed(1);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth * 3; ++x)
            dib.Row(y)[x] = static_cast<uint8_t>((x + 3 * y) / 5 + Random(32));
    return dib;
}

// Seconds per call, over at least half a second of calls.
double SecondsPerCall(const std::function<void()>& call)
{
    using Clock = std::chrono::steady_clock;
    // This first call is not counted.
    call();  // warm the caches and the tables
    int calls = 0;
    const Clock::time_point start = Clock::now();
    double elapsed = 0;
    // Elapsed time is read after every call, so the last call is fully included; 100 calls in 0.5
    // s give 5 ms per call.
    do {
        call();
        ++calls;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < 0.5);
    return elapsed / calls;
}

void Report(const char* name, const std::function<void()>& call)
{
    const double seconds = SecondsPerCall(call);
    // 1280 × 720 = 921,600 pixels; at 5 ms per call that is 184.3 MP/s.
    std::printf("%-34s %8.3f ms %9.1f MP/s\n", name, seconds * 1e3, kWidth * kHeight / seconds / 1e6);
}

}  // namespace

int main()
{
    const TFastDIB frame = TestFrame();
    // The single effects run in place on image over and over, so each timed call works on the
    // previous call's output, while frame stays untouched.
    TFastDIB image = frame;
    std::printf("Effects on a %d x %d 24-bit frame\n", kWidth, kHeight);

    Report("BrightenChannels(30, 30, 30)", [&] { BrightenChannels(image, 30, 30, 30); });
    Report("StretchChannelContrast(40, ...)", [&] { StretchChannelContrast(image, 40, 40, 40); });
    Report("ScaleSaturation(300)", [&] { ScaleSaturation(image, 300); });
    Report("AddPixelNoise(64)", [&] { AddPixelNoise(image, 64, false); });
    Report("AddPixelNoise(64, mono)", [&] { AddPixelNoise(image, 64, true); });
    Report("BlurPass(1)", [&] { BlurPass(image, 1); });
    Report("DiagonalBlur(10)", [&] { DiagonalBlur(image, 10); });
    Report("SharpenDiagonal(2)", [&] { SharpenDiagonal(image, 2); });
    Report("EmbossDiagonal(2)", [&] { EmbossDiagonal(image, 2); });
    Report("PixelateBlocks(8, 8)", [&] { PixelateBlocks(image, 8, 8); });

    TFastDIB small(960, 540);
    // small is made once from frame; the timed call stretches it back up to the full 1280x720.
    BilinearStretch(frame, small);
    Report("BilinearStretch(960x540 -> frame)", [&] { BilinearStretch(small, image); });
    TFastDIB blend(kWidth, kHeight);
    Report("MultiplyImages", [&] { MultiplyImages(blend, frame, image); });
    TBitmap region(kWidth, kHeight);
    TOLDLine line(640, 1 << 30, 0.2, 0);
    Report("TOLDLine.DrawScratch", [&] { line.DrawScratch(region); });

    // Brightness, mosaic, contrast, saturation, blur, sharpen, emboss, noise,
    // Old Film saturation, red, green, blue, on a fresh copy of the frame.
    const double chain = SecondsPerCall([&] {
        // Resets image to the frame on each call so the chain always starts from the same input;
        // the copy is part of the chain's time.
        std::memcpy(image.Bits(), frame.Bits(), frame.SizeInBytes());
        BrightenChannels(image, 20, 20, 20);
        PixelateBlocks(image, 4, 4);
        StretchChannelContrast(image, 30, 30, 30);
        ScaleSaturation(image, 40 + 256);
        DiagonalBlur(image, 3);
        SharpenDiagonal(image, 2);
        EmbossDiagonal(image, 1);
        AddPixelNoise(image, 40, false);
        ScaleSaturation(image, 128 - 4 * 5);
        BrightenChannels(image, 10, 0, 0);
        BrightenChannels(image, 0, -10, 0);
        BrightenChannels(image, 0, 0, 5);
    });
    std::printf("%-34s %8.3f ms per frame (%.0f frames/s)\n", "Twelve-effect chain", chain * 1e3, 1.0 / chain);
    return 0;
}
