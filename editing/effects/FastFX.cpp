// Tone, saturation and noise: per-pixel table lookups.
#include "editing/effects/FastFX.h"

#include "editing/effects/RowKernel.h"

#include "platform/core/Random.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace tessaro {

namespace {

inline uint8_t ClampByte(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Beyond this range the 16-bit scale table would wrap; below it there is no scale.
inline int LimitedSaturation(int amount)
{
    return std::clamp(amount, 0, 65535);
}

void MapPixels(uint8_t* p, int pixels, const TChannelTable& red, const TChannelTable& green,
               const TChannelTable& blue)
{
    for (int x = 0; x < pixels; ++x, p += 3) {
        // Read the pixel before writing it: a byte store may alias the tables.
        const uint8_t b = p[0], g = p[1], r = p[2];
        p[0] = blue[b];
        p[1] = green[g];
        p[2] = red[r];
    }
}

void ApplyChannelTables24Portable(TFastDIB& image, const TChannelTable& red, const TChannelTable& green,
                                  const TChannelTable& blue)
{
    for (int y = 0; y < image.Height(); ++y)
        MapPixels(image.Row(y), image.Width(), red, green, blue);
}

#if defined(__x86_64__) && defined(__GNUC__)
// With AVX-512 VBMI a 256-entry table is two two-source byte permutes (one
// for each half of the table) and a select by the index's top bit. Bytes of
// the three channels take turns, so 192 bytes (three vectors) hold every
// channel at each place of the pattern; each vector is looked up in all three
// tables and the lanes take the channel of their place.
#define TESSARO_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

TESSARO_VBMI inline __m512i LookUp(__m512i index, const __m512i quarter[4])
{
    const __m512i low = _mm512_permutex2var_epi8(quarter[0], index, quarter[1]);
    const __m512i high = _mm512_permutex2var_epi8(quarter[2], index, quarter[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

TESSARO_VBMI void ApplyChannelTables24Vbmi(
    TFastDIB& image, const TChannelTable& red, const TChannelTable& green, const TChannelTable& blue)
{
    const TChannelTable* tables[3] = {&blue, &green, &red};  // byte 0, 1, 2 of a pixel
    __m512i quarter[3][4];
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 4; ++i)
            quarter[k][i] = _mm512_loadu_si512(tables[k]->data() + 64 * i);
    // Lane j of vector v holds byte (64 v + j) mod 3 of its pixel.
    __mmask64 channel[3][3] = {};
    for (int v = 0; v < 3; ++v)
        for (int j = 0; j < 64; ++j)
            channel[v][(64 * v + j) % 3] |= __mmask64{1} << j;
    const int bytes = image.Width() * 3;
    for (int y = 0; y < image.Height(); ++y) {
        uint8_t* row = image.Row(y);
        int i = 0;
        for (; i + 192 <= bytes; i += 192)
            for (int v = 0; v < 3; ++v) {
                uint8_t* p = row + i + 64 * v;
                const __m512i index = _mm512_loadu_si512(p);
                __m512i out = LookUp(index, quarter[0]);
                out = _mm512_mask_mov_epi8(out, channel[v][1], LookUp(index, quarter[1]));
                out = _mm512_mask_mov_epi8(out, channel[v][2], LookUp(index, quarter[2]));
                _mm512_storeu_si512(p, out);
            }
        // 192 is a whole number of pixels: the rest starts at a pixel.
        MapPixels(row + i, (bytes - i) / 3, red, green, blue);
    }
}

bool HasVbmi()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
}
#endif

void ApplyChannelTables24(TFastDIB& image, const TChannelTable& red, const TChannelTable& green,
                          const TChannelTable& blue)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasVbmi()) {
        ApplyChannelTables24Vbmi(image, red, green, blue);
        return;
    }
#endif
    ApplyChannelTables24Portable(image, red, green, blue);
}

// Each byte becomes Alpha[c] + Gray[sum], held to 0..255. When the tables were
// made by SaturationTables for the amount (scale >= 0), both terms are worked
// out from their rules (Alpha[c] = (c + 1) x scale shr 8, Gray[s] = s div 3 +
// 1 - Alpha[s div 3]), so whole pixels run in vector lanes; the products stay
// below 2^24.
TESSARO_ROW_KERNEL void SaturatePixels(uint8_t* __restrict p, int pixels, int scale)
{
    for (int x = 0; x < pixels; ++x) {
        const int b = p[3 * x], g = p[3 * x + 1], r = p[3 * x + 2];
        const int third = (b + g + r) / 3 + 1;
        const int grey = third - ((third * scale) >> 8);
        p[3 * x] = ClampByte((((b + 1) * scale) >> 8) + grey);
        p[3 * x + 1] = ClampByte((((g + 1) * scale) >> 8) + grey);
        p[3 * x + 2] = ClampByte((((r + 1) * scale) >> 8) + grey);
    }
}

// Tables of any other making are looked up.
void LookUpSaturation(uint8_t* p, int pixels, const TSaturationTables& tables)
{
    const int32_t* gray = tables.Gray.data();
    const uint16_t* alpha = tables.Alpha.data();
    for (int x = 0; x < pixels; ++x, p += 3) {
        const uint8_t b = p[0], g = p[1], r = p[2];
        const int shift = gray[b + g + r];
        const int nb = alpha[b] + shift, ng = alpha[g] + shift, nr = alpha[r] + shift;
        p[0] = ClampByte(nb);
        p[1] = ClampByte(ng);
        p[2] = ClampByte(nr);
    }
}

void ApplySaturationTables24(TFastDIB& image, const TSaturationTables& tables, int scale)
{
    for (int y = 0; y < image.Height(); ++y) {
        if (scale >= 0)
            SaturatePixels(image.Row(y), image.Width(), scale);
        else
            LookUpSaturation(image.Row(y), image.Width(), tables);
    }
}

// Fills offsets Random(n) - half for a fixed n of 1..255. Each 16-bit piece
// of the generator's output gives one value by multiply-shift; a piece whose
// low product falls under 65536 mod n would favour the low values, so it is
// drawn again. The pieces are cut in bulk and the rare redraw is found per
// group, which keeps the common path in vector lanes.
class TOffsetSource {
public:
    static constexpr int kCapacity = 1024;

    TOffsetSource(TRandomGenerator& generator, int n)
        : generator_(generator), n_(static_cast<uint32_t>(n)), threshold_(65536u % n_), half_(n >> 1),
          n16_(static_cast<uint16_t>(n)), threshold16_(static_cast<uint16_t>(threshold_)),
          half16_(static_cast<int16_t>(half_))
    {
    }

    TESSARO_ROW_KERNEL void Fill(int16_t* out, int count)
    {
        for (int i = 0; i < count; i += 4) {
            const uint64_t bits = generator_.Next64();
            std::memcpy(pieces_ + i, &bits, sizeof bits);
        }
        constexpr int kGroup = 64;
        for (int g = 0; g < count; g += kGroup) {
            const int end = std::min(g + kGroup, count);
            uint16_t redraw = 0;
            for (int i = g; i < end; ++i) {
                const uint16_t high = static_cast<uint16_t>((static_cast<uint32_t>(pieces_[i]) * n16_) >> 16);
                const uint16_t low = static_cast<uint16_t>(pieces_[i] * n16_);
                out[i] = static_cast<int16_t>(high - half16_);
                redraw |= static_cast<uint16_t>(low < threshold16_);
            }
            if (redraw)
                for (int i = g; i < end; ++i)
                    if (((pieces_[i] * n_) & 0xFFFF) < threshold_)
                        out[i] = Redraw();
        }
    }

private:
    int16_t Redraw()
    {
        uint32_t m;
        do
            m = (generator_.Next32() >> 16) * n_;
        while ((m & 0xFFFF) < threshold_);
        return static_cast<int16_t>(static_cast<int>(m >> 16) - half_);
    }

    TRandomGenerator& generator_;
    uint32_t n_;
    uint32_t threshold_;
    int half_;
    // The same in 16 bits, so the multiplies stay in 16-bit lanes.
    uint16_t n16_;
    uint16_t threshold16_;
    int16_t half16_;
    // Room for a whole last draw past the count.
    alignas(16) uint16_t pieces_[kCapacity + 4];
};

// Adds the offsets to count bytes, held to 0..255; vectorises.
TESSARO_ROW_KERNEL void AddOffsets(uint8_t* p, const int16_t* d, int count)
{
    for (int i = 0; i < count; ++i)
        p[i] = static_cast<uint8_t>(std::clamp<int16_t>(static_cast<int16_t>(p[i] + d[i]), 0, 255));
}

void AddPixelNoise24(TFastDIB& image, int amplitude, bool mono)
{
    // Random(0) is 0 and the half is 0: nothing would change.
    if (amplitude == 0)
        return;
    TOffsetSource offsets(ThreadRandom(), amplitude);
    const int rowBytes = image.Width() * 3;
    // A chunk of a row at a time: drawing stays scalar, adding vectorises.
    constexpr int kChunk = TOffsetSource::kCapacity / 3 * 3;
    int16_t d[kChunk];
    int16_t perPixel[kChunk / 3];
    for (int y = 0; y < image.Height(); ++y) {
        uint8_t* p = image.Row(y);
        for (int i0 = 0; i0 < rowBytes; i0 += kChunk) {
            const int n = std::min(kChunk, rowBytes - i0);
            if (mono) {
                // One offset per pixel, the same for its three bytes.
                offsets.Fill(perPixel, n / 3);
                for (int x = 0; x < n / 3; ++x)
                    d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = perPixel[x];
            } else {
                offsets.Fill(d, n);
            }
            AddOffsets(p + i0, d, n);
        }
    }
}

}  // namespace

void FillRamp(TChannelTable& table, int i0, int y0, int i1, int y1)
{
    const int n = i1 - i0;
    if (n <= 0)
        return;
    const int64_t step = (static_cast<int64_t>(y1) - y0 + 1) * 65536 / n;
    int64_t acc = static_cast<int64_t>(y0) * 65536;
    for (int i = i0; i <= i1; ++i, acc += step) {
        if (i < 0 || i > 255)
            continue;
        table[static_cast<size_t>(i)] = static_cast<uint8_t>(std::clamp<int64_t>(acc >> 16, 0, 255));
    }
}

void BrightnessTable(int amount, TChannelTable& table)
{
    if (amount < 0) {
        FillRamp(table, 0, 0, 255, 255 + amount);
    } else {
        amount = std::min(amount, 255);
        FillRamp(table, 0, amount, 255, 255);
    }
}

void ContrastTable(int amount, TChannelTable& table)
{
    if (amount < 0) {
        FillRamp(table, 0, -amount, 255, 255 + amount);
        return;
    }
    amount = std::min(amount, 255);
    std::fill(table.begin(), table.begin() + amount, uint8_t{0});
    FillRamp(table, amount, 0, 255 - amount, 255);
    // Written last, so the top wins where the ranges meet.
    std::fill(table.begin() + (256 - amount), table.end(), uint8_t{255});
}

void ApplyChannelTables(TFastDIB& image, const TChannelTable& red, const TChannelTable& green,
                        const TChannelTable& blue)
{
    if (image.Bpp() != 24)
        return;
    // Copies: a caller may pass one table three times, or a table it changes.
    const TChannelTable r = red, g = green, b = blue;
    ApplyChannelTables24(image, r, g, b);
}

void BrightenChannels(TFastDIB& image, int red, int green, int blue)
{
    TChannelTable r{}, g{}, b{};
    BrightnessTable(red, r);
    BrightnessTable(green, g);
    BrightnessTable(blue, b);
    ApplyChannelTables(image, r, g, b);
}

void StretchChannelContrast(TFastDIB& image, int red, int green, int blue)
{
    TChannelTable r{}, g{}, b{};
    ContrastTable(red, r);
    ContrastTable(green, g);
    ContrastTable(blue, b);
    ApplyChannelTables(image, r, g, b);
}

void SaturationTables(int amount, TSaturationTables& tables)
{
    amount = LimitedSaturation(amount);
    for (int i = 0; i < 256; ++i)
        tables.Alpha[static_cast<size_t>(i)] = static_cast<uint16_t>(((i + 1) * amount) >> 8);
    for (int s = 0; s < 768; ++s)
        tables.Gray[static_cast<size_t>(s)] = (s / 3 + 1) - tables.Alpha[static_cast<size_t>(s / 3)];
}

void ApplySaturationTables(TFastDIB& image, const TSaturationTables& tables)
{
    if (image.Bpp() != 24)
        return;
    ApplySaturationTables24(image, tables, -1);
}

void ScaleSaturation(TFastDIB& image, int amount)
{
    if (image.Bpp() != 24)
        return;
    TSaturationTables tables;
    SaturationTables(amount, tables);
    ApplySaturationTables24(image, tables, LimitedSaturation(amount));
}

void AddPixelNoise(TFastDIB& image, int amplitude, bool mono)
{
    if (image.Bpp() != 24)
        return;
    AddPixelNoise24(image, amplitude & 255, mono);
}

}  // namespace tessaro
