// The channel tables on rows of every length against the mapping written out
// byte by byte: rows long enough for the wide path of the processor in hand
// and their tails, random tables and pictures.
#include "editing/effects/FastFX.h"
#include "EffectImages.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TChannelTable RandomTable()
{
    TChannelTable t{};
    for (auto& v : t)
        v = static_cast<uint8_t>(Random(256));
    return t;
}

TEST(ApplyChannelTables, MatchesTheMappingOnRowsOfAnyLength)
{
    RandSeed(17);
    for (int width : {1, 2, 63, 64, 65, 127, 128, 129, 333, 1280})
        for (int height : {1, 3}) {
            SCOPED_TRACE(testing::Message() << width << "x" << height);
            const TChannelTable red = RandomTable(), green = RandomTable(), blue = RandomTable();
            TFastDIB image(width, height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < image.Stride(); ++x)
                    image.Row(y)[x] = static_cast<uint8_t>(Random(256));
            TFastDIB expected = image;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    uint8_t* p = expected.Row(y) + x * 3;
                    p[0] = blue[p[0]];
                    p[1] = green[p[1]];
                    p[2] = red[p[2]];
                }
            ApplyChannelTables(image, red, green, blue);
            // The row padding is left alone too.
            EXPECT_TRUE(std::equal(image.Bits(), image.Bits() + image.SizeInBytes(), expected.Bits()));
        }
}

}  // namespace
}  // namespace tessaro
