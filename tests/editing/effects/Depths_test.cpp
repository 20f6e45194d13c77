/*
 * Runs every operation on 6x6 images of 8, 16 and 32 bits per pixel and checks that each one
 * leaves every byte as it was, padding included, since only 24-bit images are worked on.
 */
#include "editing/effects/FastBlend.h"
#include "editing/effects/FastFX.h"
#include "editing/effects/FastSize.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tessaro {
namespace {

// Only 24-bit images have workers; any other depth is left as it is.
TEST(EffectDepths, OtherDepthsAreLeftUnchanged)
{
    // Each entry pairs a label for the trace with a call. Stretch and multiply get partner images
    // of the same depth, so the depth under test is the only thing that is off.
    const std::vector<std::pair<const char*, std::function<void(TFastDIB&)>>> operations = {
        {"brighten", [](TFastDIB& d) { BrightenChannels(d, 50, 50, 50); }},
        {"contrast", [](TFastDIB& d) { StretchChannelContrast(d, 50, 50, 50); }},
        {"saturation", [](TFastDIB& d) { ScaleSaturation(d, 0); }},
        {"noise", [](TFastDIB& d) { AddPixelNoise(d, 200, false); }},
        {"blur", [](TFastDIB& d) { DiagonalBlur(d, 3); }},
        {"sharpen", [](TFastDIB& d) { SharpenDiagonal(d, 2); }},
        {"emboss", [](TFastDIB& d) { EmbossDiagonal(d, 2); }},
        {"mosaic", [](TFastDIB& d) { PixelateBlocks(d, 2, 2); }},
        {"stretch", [](TFastDIB& d) { BilinearStretch(TFastDIB(3, 3, d.Bpp()), d); }},
        {"multiply", [](TFastDIB& d) { MultiplyImages(d, TFastDIB(6, 6, d.Bpp()), TFastDIB(6, 6, d.Bpp())); }},
    };
    for (int bpp : {8, 16, 32})
        for (const auto& [name, run] : operations) {
            SCOPED_TRACE(testing::Message() << name << " at " << bpp);
            TFastDIB dib(6, 6, bpp);
            // Bytes are i x 37 truncated to eight bits, so neighbouring bytes differ by 37 and any
            // write shows up.
            for (size_t i = 0; i < dib.SizeInBytes(); ++i)
                dib.Bits()[i] = static_cast<uint8_t>(i * 37);
            const std::vector<uint8_t> before(dib.Bits(), dib.Bits() + dib.SizeInBytes());
            run(dib);
            EXPECT_EQ(std::vector<uint8_t>(dib.Bits(), dib.Bits() + dib.SizeInBytes()), before);
        }
}

}  // namespace
}  // namespace tessaro
