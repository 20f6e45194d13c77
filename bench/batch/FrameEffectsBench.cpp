// The frame pipeline with all twelve effects on (Old Film with its scratch
// lines and the shipped overlay) at 1280 x 720: time per frame, and per part.
// Each figure keeps one context from frame to frame, as a task's hook does.
#include <chrono>
#include <cstdio>
#include <functional>

#include "TestMedia.h"
#include "editing/pipeline/FrameEffects.h"
#include "engine/loader/FFmpegLoader.h"
#include "media/probe/AVProbe.h"
#include "platform/core/Random.h"

using namespace tessaro;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

double MsPerCall(const std::function<void()>& call)
{
    using Clock = std::chrono::steady_clock;
    call();
    int calls = 0;
    const Clock::time_point start = Clock::now();
    double elapsed = 0;
    do {
        call();
        ++calls;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < 1.0);
    return elapsed * 1e3 / calls;
}

}  // namespace

int main()
{
    FFmpegLoader().SetLibraryPath(test::LibAVPath());
    if (!FFmpegLoader().LoadSet(ProbeLibraries)) {
        std::fprintf(stderr, "bench_frame_effects: %s\n", FFmpegLoader().LastErrMsg().c_str());
        return 1;
    }
    TAVProbe probe;
    if (!probe.LoadFile(test::BinPath() + "/data/oldfilm.dat")) {
        std::fprintf(stderr, "bench_frame_effects: %s\n", probe.LastErrMsg().c_str());
        return 1;
    }
    TProbeOverlaySource overlay(&probe);
    OldFilmLines = std::make_unique<TOldFilmLineList>();
    RandSeed(3);
    // As the effect dialog leaves them for Old Film 20: 20 div 5 + 1 lines.
    for (int i = 0; i < 5; ++i)
        OldFilmLines->emplace_back(new TOLDLine(Random(kWidth), 10 + Random(90), (Random(10) - 5) / 5.0, 0));

    TBitmap frame(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            frame.SetPixel(x, y, static_cast<TColor>((x & 0xFF) | ((y & 0xFF) << 8) | (((x + y) & 0xFF) << 16)));
    TTree task;
    task.HasEffect = task.EffectWholeFrame = true;
    task.Brightness = 20, task.Mosaic = 4, task.Contrast = 30, task.Saturation = 40, task.Blur = 2;
    task.Sharpen = 2, task.Emboss = 1, task.Noise = 40, task.OldFilm = 20, task.Red = 10, task.Green = -10;
    task.Blue = 5;

    std::printf("bench_frame_effects: %d x %d frame\n", kWidth, kHeight);
    TBitmap work = frame;
    TFrameEffectsContext context(&overlay);
    const double all = MsPerCall([&] {
        work = frame;
        ApplyFrameEffects(work, task, context);
    });
    std::printf("  all twelve effects with Old Film %8.2f ms per frame (%.1f frames/s)\n", all, 1e3 / all);
    TTree plain = task;
    plain.OldFilm = 0;
    TFrameEffectsContext plainContext;
    const double chain = MsPerCall([&] {
        work = frame;
        ApplyFrameEffects(work, plain, plainContext);
    });
    std::printf("  the eleven others alone          %8.2f ms per frame\n", chain);
    TBitmap region = frame;
    const double oldFilm = MsPerCall([&] {
        region = frame;
        ApplyOldFilm(region, *OldFilmLines, context);
    });
    std::printf("  Old Film alone                   %8.2f ms per frame\n", oldFilm);
    // Its overlay picture: two pictures of the shipped video decoded and the
    // second converted to a bitmap.
    TBitmap picture;
    const double fetch = MsPerCall([&] { FetchOverlayPicture(overlay, picture); });
    std::printf("  of which the overlay fetch       %8.2f ms per frame (%d x %d)\n", fetch, picture.Width(),
                picture.Height());
    OldFilmLines.reset();
    return 0;
}
