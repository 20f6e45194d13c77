// Picture effects that change a working image in place: tone tables per
// channel, saturation, noise, the diagonal blur and five-point filter, mosaic.
// Each entry point dispatches on the image's depth; only 24-bit images have a
// worker, other depths are left unchanged. No state is kept between calls
// apart from the thread's random generator, so any thread may run them on an
// image of its own.
#pragma once

#include "platform/core/FastDIB.h"

#include <array>
#include <cstdint>

namespace tessaro {

// Maps an old channel value to a new one.
using TChannelTable = std::array<uint8_t, 256>;

struct TSaturationTables {
    // Indexed by the sum of a pixel's three channels (0..765 used).
    std::array<int32_t, 768> Gray{};
    // Indexed by a channel value.
    std::array<uint16_t, 256> Alpha{};
};

// Fills entries i0..i1 with a 16.16 fixed-point ramp from y0 towards y1 + 1;
// nothing when i1 <= i0. Values are held to 0..255.
void FillRamp(TChannelTable& table, int i0, int y0, int i1, int y1);
// Amount -255..255 (limited to 255 at the top).
void BrightnessTable(int amount, TChannelTable& table);
void ContrastTable(int amount, TChannelTable& table);

// Red, green, blue: the tables apply to bytes 2, 1 and 0 of a 24-bit pixel.
void ApplyChannelTables(TFastDIB& image, const TChannelTable& red, const TChannelTable& green,
                        const TChannelTable& blue);
void BrightenChannels(TFastDIB& image, int red, int green, int blue);
void StretchChannelContrast(TFastDIB& image, int red, int green, int blue);

// Amount 0 is grey, 256 keeps the colours (every channel rises by one).
void SaturationTables(int amount, TSaturationTables& tables);
void ApplySaturationTables(TFastDIB& image, const TSaturationTables& tables);
void ScaleSaturation(TFastDIB& image, int amount);

// Adds Random(amplitude) - amplitude / 2 to every byte, or one such offset to
// the three bytes of each pixel when mono. The amplitude is taken modulo 256.
void AddPixelNoise(TFastDIB& image, int amplitude, bool mono);

// Averages the four diagonal neighbours at distance r, in place in storage
// order, so neighbours already visited contribute their new value.
void BlurPass(TFastDIB& image, int r);
// BlurPass at distances 1, 2, ..., strength.
void DiagonalBlur(TFastDIB& image, int strength);

// Weighted sum of the pixel and its diagonal neighbours at distance r, divided
// by the sum of the weights (1 when that is 0), in place in storage order.
// w1, w2 weigh the previous storage row (lower in the picture), w3, w4 the next
// row; w1, w3 the left column, w2, w4 the right; w5 the pixel itself.
void FivePointFilter(TFastDIB& image, int r, int w1, int w2, int w3, int w4, int w5);
void SharpenDiagonal(TFastDIB& image, int r);
void EmbossDiagonal(TFastDIB& image, int r);

// Mosaic of blocks blockWidth x blockHeight from storage row 0, column 0; each
// block takes the colour of the pixel half a block to the right and above.
void PixelateBlocks(TFastDIB& image, int blockWidth, int blockHeight);

}  // namespace tessaro
