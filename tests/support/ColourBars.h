// The colour bars of the colour clips (MakeColourMedia.cpp writes them, the
// colour tests read them back): seven 75 % bars over the top two thirds, a
// mid-grey and a white patch below, in 8-bit RGB as an SDR display shows
// them. Places are fractions of the picture, so a scaled picture keeps them.
// Header-only, no media library.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace tessaro::test {

struct TBarColour {
    const char* Name;
    int R, G, B;
};

inline const std::array<TBarColour, 9>& ColourBarPatches()
{
    static const std::array<TBarColour, 9> patches = {{
        {"grey 75%", 191, 191, 191},
        {"yellow", 191, 191, 0},
        {"cyan", 0, 191, 191},
        {"green", 0, 191, 0},
        {"magenta", 191, 0, 191},
        {"red", 191, 0, 0},
        {"blue", 0, 0, 191},
        {"mid-grey", 128, 128, 128},
        {"white", 255, 255, 255},
    }};
    return patches;
}

// The patch that covers the point at (X, Y), fractions of the picture.
inline int ColourBarAt(double x, double y)
{
    if (y < 2.0 / 3)
        return std::min(6, static_cast<int>(x * 7));
    return x < 0.5 ? 7 : 8;
}

// Centre of patch I (fractions of the picture); a window of a fifth of a bar
// around it lies well inside the patch.
inline void ColourBarCentre(int i, double& x, double& y)
{
    if (i < 7) {
        x = (i + 0.5) / 7;
        y = 1.0 / 3;
    } else {
        x = i == 7 ? 0.25 : 0.75;
        y = 5.0 / 6;
    }
}

// Y'CbCr of an 8-bit RGB colour with a matrix's red and blue weights, on an
// 8-bit scale in limited (16-235, 16-240) or full range.
inline void RgbToYcbcr(int r, int g, int b, double kr, double kb, bool fullRange, double& y, double& cb, double& cr)
{
    const double rf = r / 255.0, gf = g / 255.0, bf = b / 255.0;
    const double luma = kr * rf + (1 - kr - kb) * gf + kb * bf;
    const double u = (bf - luma) / (2 * (1 - kb));
    const double v = (rf - luma) / (2 * (1 - kr));
    if (fullRange) {
        y = 255 * luma;
        cb = 128 + 255 * u;
        cr = 128 + 255 * v;
    } else {
        y = 16 + 219 * luma;
        cb = 128 + 224 * u;
        cr = 128 + 224 * v;
    }
}

// The inverse, to 8-bit RGB (not clamped).
inline void YcbcrToRgb(double y, double cb, double cr, double kr, double kb, bool fullRange, double& r, double& g,
                       double& b)
{
    const double luma = fullRange ? y / 255 : (y - 16) / 219;
    const double u = fullRange ? (cb - 128) / 255 : (cb - 128) / 224;
    const double v = fullRange ? (cr - 128) / 255 : (cr - 128) / 224;
    const double rf = luma + 2 * (1 - kr) * v;
    const double bf = luma + 2 * (1 - kb) * u;
    const double gf = (luma - kr * rf - kb * bf) / (1 - kr - kb);
    r = 255 * rf;
    g = 255 * gf;
    b = 255 * bf;
}

constexpr double kKr601 = 0.299, kKb601 = 0.114;
constexpr double kKr709 = 0.2126, kKb709 = 0.0722;

}  // namespace tessaro::test
