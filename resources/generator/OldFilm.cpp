// Writes the Old Film overlay: a short looping video of worn film texture,
// near white with grain, specks and a few scratches, so multiplying a frame
// by it darkens only where the film is worn. Raw 4:2:0 pictures in a
// YUV4MPEG2 stream (every picture stands alone); a fixed seed makes the file
// the same on every build.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kFrames = 32;
// Video-range luma for about 240 of 255 after conversion to RGB.
constexpr int kPaper = 222;

// xorshift64*: the same numbers on every compiler and library.
class Dice {
public:
    explicit Dice(uint64_t seed) : state_(seed) {}
    uint32_t Next()
    {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<uint32_t>((state_ * 0x2545F4914F6CDD1DULL) >> 32);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

private:
    uint64_t state_;
};

uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 16 ? 16 : v > 235 ? 235 : v); }

struct Scratch {
    double x, drift;
    int darkness, life;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    out << "YUV4MPEG2 W" << kWidth << " H" << kHeight << " F25:1 Ip A1:1 C420jpeg\n";
    Dice dice(0x0A1DF11Du);
    std::vector<Scratch> scratches = {{37.0, 0.4, 70, 20}, {118.0, -0.3, 55, 12}};
    std::vector<uint8_t> luma(kWidth * kHeight);
    const std::vector<uint8_t> chroma((kWidth / 2) * (kHeight / 2), 128);
    for (int f = 0; f < kFrames; ++f) {
        // Grain, and a gentle darkening towards the corners like an old print.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int dx = x - kWidth / 2, dy = y - kHeight / 2;
                const int vignette = (dx * dx + dy * dy) * 12 / (kWidth * kWidth / 4 + kHeight * kHeight / 4);
                luma[y * kWidth + x] = Clamp(kPaper - vignette + dice.Below(13) - 6);
            }
        // Specks: small dark dots, a few per picture.
        for (int s = 2 + dice.Below(4); s > 0; --s) {
            const int cx = dice.Below(kWidth), cy = dice.Below(kHeight), r = 1 + dice.Below(2);
            const int level = 60 + dice.Below(90);
            for (int y = cy - r; y <= cy + r; ++y)
                for (int x = cx - r; x <= cx + r; ++x)
                    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                        luma[y * kWidth + x] = Clamp(level);
        }
        // Scratches: thin vertical lines drifting sideways, broken here and there.
        for (Scratch& s : scratches) {
            const int column = static_cast<int>(s.x);
            if (column >= 0 && column < kWidth)
                for (int y = 0; y < kHeight; ++y)
                    if (dice.Below(5) != 0)
                        luma[y * kWidth + column] = Clamp(luma[y * kWidth + column] - s.darkness);
            s.x += s.drift;
            if (--s.life <= 0)
                s = {static_cast<double>(dice.Below(kWidth)), (dice.Below(9) - 4) / 10.0, 40 + dice.Below(40),
                     8 + dice.Below(20)};
        }
        out << "FRAME\n";
        out.write(reinterpret_cast<const char*>(luma.data()), static_cast<std::streamsize>(luma.size()));
        out.write(reinterpret_cast<const char*>(chroma.data()), static_cast<std::streamsize>(chroma.size()));
        out.write(reinterpret_cast<const char*>(chroma.data()), static_cast<std::streamsize>(chroma.size()));
    }
    return out ? 0 : 1;
}
