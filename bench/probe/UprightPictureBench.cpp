// What turning a picture upright adds to each picture the crop and effect
// dialogs show (two every 50 ms tick while previewing): a phone's 1920x1080
// picture turned by quarters, against the plain copy an unturned one costs.
#include <chrono>
#include <cstdio>

#include "platform/core/BitmapTurn.h"

using namespace tessaro;

namespace {

template <typename Work>
double MicrosecondsPerPicture(Work work, int rounds)
{
    work();  // first use allocates
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        work();
    std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / rounds;
}

}  // namespace

int main()
{
    TBitmap picture(1920, 1080);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.SetPixel(x, y, static_cast<TColor>(x * 31 + y * 17));
    constexpr int kRounds = 100;
    TBitmap shown;
    std::printf("copy 1920x1080:           %8.1f us/picture\n",
                MicrosecondsPerPicture([&] { shown.Assign(picture); }, kRounds));
    for (int degrees : {90, 180, 270})
        std::printf("turn 1920x1080 by %3d:    %8.1f us/picture\n", degrees,
                    MicrosecondsPerPicture([&] { TurnClockwise(picture, degrees, shown); }, kRounds));
    return shown.Width() > 0 ? 0 : 1;
}
