// libsquish's decompressor as an independent judge of our decoder.
#include "pixelgrove/dxt_codec.h"

#include <squish.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {

// Decodes random bytes in each of the three block layouts with both decoders. Colour channels may
// differ by one, but alpha must match exactly.
TEST(PixelgroveDXTDecodeTest, AgreesWithLibsquishOnRandomBlocks)
{
    std::mt19937 random(99);
    std::uniform_int_distribution<int> byte(0, 255);
    struct Mode {
        int alphaMode;
        int flags;
        int size;
    };
    // DXT1 blocks are 8 bytes; DXT3 and DXT5 put an 8-byte alpha block before the colour block, 16
    // bytes in all.
    for (const Mode mode : {Mode{DXT_ALPHA_NONE, squish::kDxt1, 8}, Mode{DXT_ALPHA_EXPLICIT, squish::kDxt3, 16},
                            Mode{DXT_ALPHA_INTERPOLATED, squish::kDxt5, 16}}) {
        for (int round = 0; round < 4000; ++round) {
            std::uint8_t block[16];
            for (int i = 0; i < mode.size; ++i)
                block[i] = std::uint8_t(byte(random));
            IntColor ours[16];
            decodeDXTBlock(ours, 16, block, mode.alphaMode);
            squish::u8 theirs[64];
            // Libsquish writes four bytes per pixel (red, green, blue, alpha), hence the 4 * p
            // offsets.
            squish::Decompress(theirs, block, mode.flags);
            for (int p = 0; p < 16; ++p) {
                // Endpoint expansion differs by rounding: x * 255 / 31 truncated
                // against bit replication.
                EXPECT_LE(std::abs(ours[p].r - theirs[4 * p]), 1);
                EXPECT_LE(std::abs(ours[p].g - theirs[4 * p + 1]), 1);
                EXPECT_LE(std::abs(ours[p].b - theirs[4 * p + 2]), 1);
                ASSERT_EQ(ours[p].a, theirs[4 * p + 3]) << "mode " << mode.alphaMode << " pixel " << p;
            }
        }
    }
}

} // namespace
