// The preview frame's hand-off to the progress window, which the task's
// thread waits for: the window samples the frame into its box. Prints the
// median time of one hand-off at 720p, 1080p and 2160p beside what a copy
// of the whole frame takes (goal: the hand-off does not grow with the frame).
//
// "--scale S" runs at a display scale (QT_SCALE_FACTOR), where the box has
// S x S as many device pixels.
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "forms/Form_Convert.h"
#include "platform/core/Bitmap.h"
#include "platform/ui/Application.h"

using namespace tessaro;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 301;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A frame with some content, so that no row is like another.
TBitmap Frame(int width, int height)
{
    TBitmap frame(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = frame.ScanLine(y);
        for (int x = 0; x < 3 * width; ++x)
            row[x] = static_cast<uint8_t>(x * 7 + y * 3);
    }
    return frame;
}

template <typename Step>
double Median_ms(Step step)
{
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
        const Clock::time_point start = Clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // The drawing that follows, outside the task's wait.
        QCoreApplication::processEvents();
    }
    return Median(times);
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc)
            ::setenv("QT_SCALE_FACTOR", argv[++i], 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication app(argc, argv);
    TForm_Convert window;
    const QSize box = window.PreviewCanvas().size();
    std::printf("bench_preview_handoff: one frame into the %dx%d preview box (device pixels), median of %d\n",
                box.width(), box.height(), kRounds);
    const struct {
        const char* name;
        int width, height;
    } sizes[] = {{"720p", 1280, 720}, {"1080p", 1920, 1080}, {"2160p", 3840, 2160}};
    for (const auto& size : sizes) {
        const TBitmap frame = Frame(size.width, size.height);
        const double handOff = Median_ms([&] { window.TakePreviewFrame(frame); });
        TBitmap copy;
        const double copied = Median_ms([&] { copy.Assign(frame); });
        std::printf("  %-6s hand-off %7.3f ms   (a copy of the frame %7.3f ms)\n", size.name, handOff, copied);
    }
    std::fflush(stdout);
    return 0;
}
