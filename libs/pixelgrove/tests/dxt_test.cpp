/*
 * Tests the DXT block encoder and decoder and the DXT image type built on them. Small helpers
 * encode or decode one 16-pixel block and read its two 5:6:5 endpoints. The tests cover
 * single-colour and transparent blocks, alpha palettes and the decoder's mode rules. They also
 * check that the fast colour search agrees bit for bit with the literal search in dxt_reference.h,
 * and that whole-image copies equal block-by-block encoding.
 */
#include "pixelgrove/dxt_codec.h"
#include "pixelgrove/dxtn_image.h"
#include "pixelgrove/image_factory.h"
#include "pixelgrove/template_image.h"

#include "dxt_reference.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

namespace {

using Block16 = std::array<IntColor, 16>;
using Bytes = std::vector<std::uint8_t>;

Bytes encode(const Block16& pixels, int alphaMode)
{
    // DXT1 blocks are 8 bytes; the explicit and interpolated alpha modes add an 8-byte alpha
    // block.
    Bytes block(alphaMode == DXT_ALPHA_NONE ? 8 : 16);
    encodeDXTBlock(pixels.data(), 16, block.data(), alphaMode);
    return block;
}

Block16 decode(const Bytes& block, int alphaMode)
{
    Block16 pixels;
    decodeDXTBlock(pixels.data(), 16, block.data(), alphaMode);
    return pixels;
}

Block16 uniform(IntColor c)
{
    Block16 pixels;
    pixels.fill(c);
    return pixels;
}

// Endpoints are little-endian 16-bit values. Pass at = 8 to skip the alpha block of a 16-byte
// block.
int colour0(const Bytes& block, int at = 0) { return block[at] | block[at + 1] << 8; }
int colour1(const Bytes& block, int at = 0) { return block[at + 2] | block[at + 3] << 8; }

TEST(PixelgroveDXTEncodeTest, SingleColourBlocks)
{
    const Bytes grey = encode(uniform({100, 100, 100, 255}), DXT_ALPHA_NONE);
    // Grey 100 packs to 12<<11 | 25<<5 | 12 = 25388. Equal endpoints are split, leaving 25387 as
    // the second endpoint in four-colour order.
    const int v = (100 >> 3) << 11 | (100 >> 2) << 5 | (100 >> 3);
    EXPECT_EQ(colour0(grey), v);
    EXPECT_EQ(colour1(grey), v - 1);
    const Bytes black = encode(uniform({0, 0, 0, 255}), DXT_ALPHA_EXPLICIT);
    // Black packs to 0 twice, so the first endpoint is raised to 1 rather than the second lowered.
    EXPECT_EQ(colour0(black, 8), 1);
    EXPECT_EQ(colour1(black, 8), 0);
}

TEST(PixelgroveDXTEncodeTest, TransparentDXT1BlockUsesIndexThree)
{
    // Alpha 100 is below 128, so together with pixel 5 every pixel is transparent. The block must
    // use three-colour order (colour0 <= colour1) with index 3 everywhere, which decodes as
    // transparent black.
    Block16 pixels = uniform({200, 10, 30, 100});
    pixels[5] = {0, 255, 0, 0};
    const Bytes block = encode(pixels, DXT_ALPHA_NONE);
    EXPECT_LE(colour0(block), colour1(block));
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(block[i], 0xFF);
    for (const IntColor& c : decode(block, DXT_ALPHA_NONE))
        EXPECT_EQ(c, (IntColor{0, 0, 0, 0}));
}

TEST(PixelgroveDXTEncodeTest, AlphaBlocks)
{
    struct Case {
        std::vector<int> alphas; // repeated over the block
        int alpha0, alpha1;
        std::array<int, 8> levels;
    };
    // 100 < 200 selects six levels, with 0 and 255 fixed last and 100 + 100 * k / 5 between. 50 >
    // 10 selects eight levels, from (6*50 + 10) / 7 = 44 down to (50 + 6*10) / 7 = 15, truncated.
    // A flat 128 is split into 129 and 128 so the mode stays readable.
    const Case cases[] = {
        {{0, 255, 100, 200}, 100, 200, {100, 200, 120, 140, 160, 180, 0, 255}},
        {{128}, 129, 128, {129, 128, 128, 128, 128, 128, 128, 128}},
        {{0, 255}, 0, 1, {0, 1, 0, 0, 0, 0, 0, 255}},
        {{10, 50}, 50, 10, {50, 10, 44, 38, 32, 27, 21, 15}},
    };
    for (const Case& test : cases) {
        Block16 pixels;
        for (int i = 0; i < 16; ++i)
            pixels[i] = {1, 2, 3, std::uint8_t(test.alphas[i % test.alphas.size()])};
        const Bytes block = encode(pixels, DXT_ALPHA_INTERPOLATED);
        EXPECT_EQ(block[0], test.alpha0);
        EXPECT_EQ(block[1], test.alpha1);
        int levels[8];
        buildDXT5AlphaPalette(block[0], block[1], levels);
        EXPECT_EQ(std::vector<int>(levels, levels + 8), std::vector<int>(test.levels.begin(), test.levels.end()));
        const Block16 decoded = decode(block, DXT_ALPHA_INTERPOLATED);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(decoded[i].a, levels[nearestDXT5AlphaLevel(levels, pixels[i].a)]);
    }
    // All 128: every pixel takes index 7, the first exact match from the top.
    const Bytes flat = encode(uniform({1, 2, 3, 128}), DXT_ALPHA_INTERPOLATED);
    // Six bytes of ones are sixteen 3-bit indices of 7.
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(flat[i], Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})[i - 2]);

    // Explicit alpha keeps the top 4 bits.
    Block16 pixels = uniform({1, 2, 3, 255});
    // 17 and 16 both keep 1 in their top four bits and decode to 1 * 17 = 17, just as 15 * 17
    // gives 255.
    pixels[1].a = 17;
    pixels[2].a = 16;
    const Block16 decoded = decode(encode(pixels, DXT_ALPHA_EXPLICIT), DXT_ALPHA_EXPLICIT);
    EXPECT_EQ(decoded[0].a, 255);
    EXPECT_EQ(decoded[1].a, 17);
    EXPECT_EQ(decoded[2].a, 17);
}

TEST(PixelgroveDXTDecodeTest, EqualEndpointsInDXT1AreThreeColourMode)
{
    const int c = 31 << 11; // pure red
    // The index byte 0b11100100 gives pixels 0 to 3 the indices 0, 1, 2 and 3, two bits each from
    // the low end.
    const Bytes block = {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(c >> 8),
                         0b11100100, 0, 0, 0};
    const Block16 dxt1 = decode(block, DXT_ALPHA_NONE);
    // Equal endpoints fail colour0 > colour1, so DXT1 decodes three colours: the midpoint of two
    // reds is red, and index 3 is transparent black.
    EXPECT_EQ(dxt1[0], (IntColor{255, 0, 0, 255}));
    EXPECT_EQ(dxt1[2], (IntColor{255, 0, 0, 255}));
    EXPECT_EQ(dxt1[3], (IntColor{0, 0, 0, 0}));
    // With an alpha block the same colours decode in four-colour mode.
    Bytes dxt3(8, 0xFF);
    dxt3.insert(dxt3.end(), block.begin(), block.end());
    EXPECT_EQ(decode(dxt3, DXT_ALPHA_EXPLICIT)[3], (IntColor{255, 0, 0, 255}));
    // Endpoint expansion truncates: 16/31 -> 131, 1/63 -> 4.
    const int e = 16 << 11 | 1 << 5;
    // Zero indices select colour0, which is above colour1 = 0, so pixel 0 shows the expanded first
    // endpoint.
    const Block16 expanded = decode({std::uint8_t(e), std::uint8_t(e >> 8), 0, 0, 0, 0, 0, 0}, DXT_ALPHA_NONE);
    EXPECT_EQ(expanded[0], (IntColor{131, 4, 0, 255}));
}

// The fast search, in both its forms, gives exactly the bytes of the literal
// search.
TEST(PixelgroveDXTEncodeTest, MatchesTheLiteralSearchBitForBit)
{
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 3000; ++round) {
        Block16 pixels;
        // Six block kinds rotate so that noise, repeats, gradients, near-uniform colours, 5:6:5
        // ties and transparency all reach both searches.
        const int kind = round % 6;
        IntColor palette[4];
        for (IntColor& c : palette)
            c = {std::uint8_t(byte(random)), std::uint8_t(byte(random)), std::uint8_t(byte(random)),
                 std::uint8_t(byte(random))};
        for (int i = 0; i < 16; ++i) {
            IntColor& c = pixels[i];
            switch (kind) {
            case 0: // noise
                c = {std::uint8_t(byte(random)), std::uint8_t(byte(random)), std::uint8_t(byte(random)),
                     std::uint8_t(byte(random))};
                break;
            case 1: // a few colours, repeated
                c = palette[byte(random) % 3];
                break;
            case 2: // a gradient between two colours
                for (int k = 0; k < 3; ++k)
                    (&c.r)[k] = std::uint8_t(((&palette[0].r)[k] * (15 - i) + (&palette[1].r)[k] * i) / 15);
                c.a = 255;
                break;
            case 3: // small noise around one colour
                for (int k = 0; k < 4; ++k)
                    (&c.r)[k] = std::uint8_t(std::clamp((&palette[0].r)[k] + byte(random) % 9 - 4, 0, 255));
                break;
            case 4: // one colour with ties in 5:6:5
                // OR-ing into the low 3 red and low 2 green bits changes the pixels but not their
                // 5:6:5 value, so every pair has equal endpoints.
                c = {std::uint8_t(palette[0].r | (i & 7)), std::uint8_t(palette[0].g | (i & 3)), palette[0].b, 255};
                break;
            default: // dark and transparent mixtures
                // Values below 8 red, 4 green and 8 blue all pack to 5:6:5 zero. Every third
                // pixel, from pixel 0, gets a random alpha, which may switch DXT1 to three-colour
                // mode.
                c = {std::uint8_t(byte(random) & 7), std::uint8_t(byte(random) & 3), std::uint8_t(byte(random) & 7),
                     std::uint8_t(i % 3 ? 255 : byte(random))};
                break;
            }
        }
        for (const bool dxt1 : {true, false}) {
            std::uint8_t want[8];
            pixelgroveTest::referenceColourBlock(pixels.data(), dxt1, want);
            for (const bool wide : {false, true}) {
                // The wide form is skipped when selecting it returns false; the narrow form always
                // runs.
                if (!selectDXTSearchLanes(wide) && wide)
                    continue;
                std::uint8_t got[8];
                // A non-DXT1 mode rules out three-colour order, matching dxt1 == false in the
                // reference.
                encodeDXTColourBlock(pixels.data(), 16, got, dxt1 ? DXT_ALPHA_NONE : DXT_ALPHA_INTERPOLATED);
                ASSERT_EQ(Bytes(got, got + 8), Bytes(want, want + 8))
                    << "round " << round << " dxt1 " << dxt1 << " wide " << wide;
            }
        }
    }
    // Leaves the wide lanes selected for the tests that run afterwards.
    selectDXTSearchLanes(true);
}

TEST(PixelgroveDXTImageTest, EdgeBlocksOfOddSizesAreThreeColour)
{
    std::unique_ptr<Image> source(createImage(IMAGE_INT, 5, 5, nullptr, nullptr, 0));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            source->asPixelImage()->setPixel(x, y, {0.8f, 0.4f, 0.2f, 1.0f});
    std::unique_ptr<Image> dxt(createImage(IMAGE_DXT1, 5, 5, nullptr, nullptr, 0));
    copyImage(source.get(), dxt.get(), 0, 0, 0, 0, -1, -1);
    auto* image = static_cast<ImageDXT*>(dxt.get());
    const std::uint8_t* inner = image->blockAt(0, 0);
    // The full inner block is in four-colour order. The three partial blocks on the right and
    // bottom edges are expected in three-colour order, although every source pixel is opaque.
    EXPECT_GT(inner[0] | inner[1] << 8, inner[2] | inner[3] << 8);
    for (const auto& at : {std::pair{4, 0}, std::pair{0, 4}, std::pair{4, 4}}) {
        const std::uint8_t* edge = image->blockAt(at.first, at.second);
        EXPECT_LE(edge[0] | edge[1] << 8, edge[2] | edge[3] << 8);
    }
    std::unique_ptr<Image> back(createImage(IMAGE_INT, 5, 5, nullptr, nullptr, 0));
    copyImage(dxt.get(), back.get(), 0, 0, 0, 0, -1, -1);
    // Pixel (4,4) lies in a partial block, yet it still decodes near 0.8 red and fully opaque.
    const Tallix::cVector4 c = back->asPixelImage()->getPixel(4, 4);
    EXPECT_NEAR(c.x, 0.8f, 0.02f);
    EXPECT_EQ(c.w, 1.0f);
}

// Large images are compressed over threads; the result is the same as block
// by block.
TEST(PixelgroveDXTImageTest, ThreadedCompressionEqualsBlockByBlock)
{
    const int size = 128;
    std::unique_ptr<Image> source(createImage(IMAGE_INT, size, size, nullptr, nullptr, 0));
    std::mt19937 random(5);
    std::uniform_int_distribution<int> byte(0, 255);
    auto* ints = static_cast<IntImage*>(source.get());
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            *ints->pixelAddress(x, y) = {std::uint8_t((x * 2 + byte(random) % 16) & 255), std::uint8_t(y * 2),
                                         std::uint8_t(byte(random)), std::uint8_t(x + y)};
    for (const int type : {IMAGE_DXT1, IMAGE_DXT5}) {
        std::unique_ptr<Image> dxt(createImage(type, size, size, nullptr, nullptr, 0));
        copyImage(source.get(), dxt.get(), 0, 0, 0, 0, -1, -1);
        auto* image = static_cast<ImageDXT*>(dxt.get());
        for (int y = 0; y < size; y += 4) {
            for (int x = 0; x < size; x += 4) {
                Bytes want(image->blockSize());
                // Each reference block is encoded straight from the source pixels at its corner,
                // using the source pitch to step between rows.
                encodeDXTBlock(ints->pixelAddress(x, y), ints->surface().pitch(), want.data(), image->alphaMode());
                ASSERT_EQ(Bytes(image->blockAt(x, y), image->blockAt(x, y) + image->blockSize()), want) << x << ',' << y;
            }
        }
    }
}

} // namespace
