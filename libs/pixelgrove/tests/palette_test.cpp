/*
 * Checks indexed-colour support: how a Palette picks the entry nearest a colour under its flags,
 * the fixed byte block in which a palette image stores its count, colours and flags, and how a
 * Palettizer turns added images into a palette by splitting colour groups. A Palettizer accepts
 * images only until makePalette is called, after which reset is needed; a returned palette
 * survives later calls while the caller holds its own reference. colourDistance reads global flags
 * set by setColourDistanceFlags, and the tests that change them set them back to 7.
 */
#include "pixelgrove/image_factory.h"
#include "pixelgrove/pal_image.h"
#include "pixelgrove/palettizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using ImagePointer = std::unique_ptr<Image>;

// One nearest-entry case: palette flags, entries, the colour looked up and the index expected.
struct PaletteCase {
    const char* name;
    int flags;
    std::vector<Tallix::cVector4> entries;
    Tallix::cVector4 colour;
    int nearest;
};

TEST(PixelgrovePaletteTest, NearestEntry)
{
    // Flags 7 turn on all the rules exercised here, 6 drops bit 1 and 0 compares unweighted
    // distances; an empty palette gives 0, and in the tie case (0.1, 0.1, 0) is 0.01 + 0.01 from
    // both entry 3 and entry 7.
    const PaletteCase cases[] = {
        {"empty palette", 7, {}, {0.5f, 0.5f, 0.5f, 1.0f}, 0},
        {"opaque never takes a translucent entry", 7, {{0.5f, 0.5f, 0.5f, 0.99f}, {0.0f, 0.0f, 0.0f, 1.0f}},
         {0.5f, 0.5f, 0.5f, 1.0f}, 1},
        {"without rule 1 it does", 6, {{0.5f, 0.5f, 0.5f, 0.99f}, {0.0f, 0.0f, 0.0f, 1.0f}}, {0.5f, 0.5f, 0.5f, 1.0f}, 0},
        {"transparent takes the first transparent entry", 7,
         {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}}, {0.0f, 0.0f, 0.0f, 0.0f}, 1},
        {"transparent with no transparent entry", 7, {{1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
         {0.0f, 0.0f, 0.0f, 0.0f}, 0},
        // Weight 8 on colour: 8 x 0.09 = 0.72 against 0.25 + 0.36 for the alpha.
        {"half alpha weights colour by 8", 7, {{0.3f, 0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
         {0.0f, 0.0f, 0.0f, 0.5f}, 1},
        {"unweighted the colour term is small", 0,
         {{0.3f, 0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}}, {0.0f, 0.0f, 0.0f, 0.5f}, 0},
        {"ties keep the lower index", 0,
         {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0.2f, 0, 0, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0.2f, 0, 1}},
         {0.1f, 0.1f, 0.0f, 1.0f}, 3},
        {"exact match", 7, {{0, 0, 0, 1}, {0.25f, 0.5f, 0.75f, 1}, {0.25f, 0.5f, 0.75f, 1}}, {0.25f, 0.5f, 0.75f, 1}, 1},
    };
    for (const PaletteCase& test : cases) {
        Palette palette;
        palette.flags = test.flags;
        palette.setCount(int(test.entries.size()));
        for (size_t i = 0; i < test.entries.size(); ++i)
            palette.colours[i] = test.entries[i];
        EXPECT_EQ(palette.nearest(test.colour), test.nearest) << test.name;
    }
}

TEST(PixelgrovePaletteTest, ExtraDataBlock)
{
    // The block is 4104 bytes: a 4-byte count, 256 entries of four 4-byte floats (4096 bytes) and
    // 4-byte flags at offset 4100; a fresh palette has count 0 and flags 7.
    ImagePointer image(createImage(IMAGE_PAL8, 1, 1, nullptr, nullptr, 0));
    // Eight spare bytes of 0xEE show nothing is written past 4104.
    std::vector<unsigned char> block(Palette::extraDataSize + 8, 0xEE);
    ASSERT_EQ(image->getExtraData(block.data()), 4104);
    std::vector<unsigned char> fresh(4104, 0);
    fresh[4100] = 7;
    EXPECT_EQ(std::vector<unsigned char>(block.begin(), block.begin() + 4104), fresh);
    EXPECT_EQ(block[4104], 0xEE);

    Palette* palette = image->asPalImage()->palette();
    palette->setCount(2);
    palette->colours[1] = {0.5f, -1.0f, 2.0f, 1.0f};
    palette->flags = 3;
    image->getExtraData(block.data());
    EXPECT_EQ(block[0], 2);
    float green;
    // Entry 1 starts at 4 + 16, and green is its second float.
    std::memcpy(&green, &block[4 + 16 + 4], 4);
    EXPECT_EQ(green, -1.0f);
    EXPECT_EQ(block[4100], 3);

    ImagePointer copy(createImage(IMAGE_PAL4, 1, 1, nullptr, nullptr, 0));
    // A PAL4 image takes the same 4104-byte block and restores count, flags and colours.
    ASSERT_EQ(copy->setExtraData(block.data()), 4104);
    const Palette* read = copy->asPalImage()->palette();
    EXPECT_EQ(read->getCount(), 2);
    EXPECT_EQ(read->flags, 3);
    EXPECT_EQ(read->colours[1].z, 2.0f);

    // A stored count beyond 256 is clamped: no palette holds more.
    block[0] = 0xE8;
    block[1] = 0x03;
    copy->setExtraData(block.data());
    EXPECT_EQ(copy->asPalImage()->palette()->getCount(), 256);
    // Setting the high bit of the top byte makes the count negative, which reads back as 0.
    block[3] = 0x80; // negative
    copy->setExtraData(block.data());
    EXPECT_EQ(copy->asPalImage()->palette()->getCount(), 0);
}

// Builds a one-row float image with one pixel per colour.
ImagePointer imageOf(const std::vector<Tallix::cVector4>& pixels)
{
    ImagePointer image(createImage(IMAGE_FLOAT, int(pixels.size()), 1, nullptr, nullptr, 0));
    for (size_t i = 0; i < pixels.size(); ++i)
        image->asPixelImage()->setPixel(int(i), 0, pixels[i]);
    return image;
}

// Turns 0..255 channel bytes into the 0..1 floats that images and palettes hold.
Tallix::cVector4 bytes(int r, int g, int b, int a) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

// Exact float comparison: palettizer output must reproduce byte / 255 values exactly.
void expectEntry(const Palette* palette, int i, const Tallix::cVector4& want)
{
    const Tallix::cVector4& got = palette->colours[i];
    EXPECT_EQ(got.x, want.x) << i;
    EXPECT_EQ(got.y, want.y) << i;
    EXPECT_EQ(got.z, want.z) << i;
    EXPECT_EQ(got.w, want.w) << i;
}

TEST(PixelgrovePalettizerTest, OneColourNeedsNoSplit)
{
    Palettizer palettizer;
    const ImagePointer image = imageOf(std::vector<Tallix::cVector4>(10, bytes(10, 20, 30, 255)));
    ASSERT_TRUE(palettizer.addImage(image.get()));
    const Palette* palette = palettizer.makePalette(16, 7);
    // makePalette pads to the requested count with zero entries and stores the flags it was given.
    EXPECT_EQ(palette->getCount(), 16);
    EXPECT_EQ(palette->flags, 7);
    expectEntry(palette, 0, bytes(10, 20, 30, 255));
    for (int i = 1; i < 16; ++i)
        expectEntry(palette, i, {0, 0, 0, 0});
}

TEST(PixelgrovePalettizerTest, MeanTruncatesAndTheSplitMovesTheLeavesAbove)
{
    std::vector<Tallix::cVector4> pixels(100, bytes(11, 0, 0, 255));
    pixels.push_back(bytes(10, 0, 0, 255));
    Palettizer palettizer;
    palettizer.addImage(imageOf(pixels).get());
    const Palette* one = palettizer.makePalette(1, 0);
    expectEntry(one, 0, bytes(10, 0, 0, 255)); // (11 x 100 + 10) / 101 truncated
    // makePalette can run again on the same images with a new count; two entries separate 10 and
    // 11, the lower value first.
    const Palette* two = palettizer.makePalette(2, 0);
    expectEntry(two, 0, bytes(10, 0, 0, 255));
    expectEntry(two, 1, bytes(11, 0, 0, 255));
    // More colours than there are: the rest is zero.
    const Palette* many = palettizer.makePalette(300, 0);
    // Requests beyond 256 give 256 entries.
    EXPECT_EQ(many->getCount(), 256);
    expectEntry(many, 2, {0, 0, 0, 0});
}

TEST(PixelgrovePalettizerTest, TransparentAndOpaqueAreSeparatedFirst)
{
    // With flags 7, alpha 170 against alpha 0 costs at least 1e16, which is why the transparent
    // pixel gets its own entry below.
    EXPECT_GE(([] {
                  setColourDistanceFlags(7);
                  return colourDistance({{0, 0, 0, 170}}, {{0, 0, 0, 0}});
              })(),
              1e16f);
    Palettizer palettizer;
    palettizer.addImage(imageOf({bytes(255, 0, 0, 255), bytes(0, 0, 0, 0), bytes(0, 0, 255, 255)}).get());
    const Palette* palette = palettizer.makePalette(2, 7);
    expectEntry(palette, 0, bytes(0, 0, 0, 0));
    // The opaque red and blue share entry 1, their mean 127.5 truncated to 127.
    expectEntry(palette, 1, bytes(127, 0, 127, 255));
    EXPECT_EQ(colourDistanceFlags(), 7);
    // The palette is used through its own nearest-colour rules.
    EXPECT_EQ(palette->nearest(bytes(200, 0, 0, 255)), 1);
}

TEST(PixelgrovePalettizerTest, ColourDistance)
{
    setColourDistanceFlags(0);
    // The colour difference goes through the linear sRGB-to-XYZ matrix: a red difference of 10
    // gives 4.12453, 2.12671 and 0.19334, which are squared, summed and weighted by 16, plus 10.
    EXPECT_FLOAT_EQ(colourDistance({{10, 0, 0, 255}}, {{0, 0, 0, 245}}),
                    10.0f + 16.0f * (4.12453f * 4.12453f + 2.12671f * 2.12671f + 0.19334f * 0.19334f));
    setColourDistanceFlags(4);
    EXPECT_EQ(colourDistance({{10, 0, 0, 255}}, {{0, 0, 0, 0}}), 0.0f);
    // With flag 4 a pair with alpha 0 costs nothing; the next line uses the blue column of the
    // same matrix for a blue difference of 1.
    EXPECT_FLOAT_EQ(colourDistance({{0, 0, 1, 2}}, {{0, 0, 0, 1}}),
                    1.0f + 16.0f * (0.180423f * 0.180423f + 0.072169f * 0.072169f + 0.950227f * 0.950227f) * 2.0f);
    setColourDistanceFlags(1);
    // Flag 1 makes an opaque against non-opaque pair cost 1e16, even for a one-step alpha
    // difference.
    EXPECT_EQ(colourDistance({{0, 0, 0, 254}}, {{0, 0, 0, 255}}), 1e16f);
    // Restores the flags the other tests expect.
    setColourDistanceFlags(7);
}

TEST(PixelgrovePalettizerTest, LifecycleAndEmptyInput)
{
    Palettizer palettizer;
    // With no images makePalette still returns a palette, with no entries.
    EXPECT_EQ(palettizer.makePalette(16, 7)->getCount(), 0);
    palettizer.reset();
    EXPECT_EQ(palettizer.palette(), nullptr);
    const ImagePointer image = imageOf({bytes(1, 2, 3, 255), bytes(4, 5, 6, 255)});
    EXPECT_TRUE(palettizer.addImage(image.get()));
    Palette* kept = palettizer.makePalette(2, 7);
    kept->addRef(); // a user's own reference survives the next palette
    EXPECT_FALSE(palettizer.addImage(image.get())); // reset first
    // The next palette replaces the palettizer's own, while the kept one still has its 2 entries.
    EXPECT_EQ(palettizer.makePalette(1, 7)->getCount(), 1);
    EXPECT_EQ(kept->getCount(), 2);
    // Balances the addRef above.
    kept->release();
    ImagePointer dxt(createImage(IMAGE_DXT1, 4, 4, nullptr, nullptr, 0));
    palettizer.reset();
    // A DXT1 image is refused by addImage.
    EXPECT_FALSE(palettizer.addImage(dxt.get()));
}

TEST(PixelgrovePalettizerTest, ManyColoursQuantiseToNearbyEntries)
{
    // A 64 by 64 integer image with red x × 4, green y × 4 and blue 128: 4096 colours for 256
    // entries.
    ImagePointer image(createImage(IMAGE_INT, 64, 64, nullptr, nullptr, 0));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image->asPixelImage()->setPixel(x, y, bytes(x * 4, y * 4, 128, 255));
    Palettizer palettizer;
    palettizer.addImage(image.get());
    Palette* palette = palettizer.makePalette(256, 7);
    ImagePointer indexed(createImage(IMAGE_PAL8, 64, 64, nullptr, nullptr, 0));
    *indexed->asPalImage()->palette() = *palette;
    // The palette was copied into the target first, so copyImage converts to indices of that
    // palette.
    copyImage(image.get(), indexed.get(), 0, 0, 0, 0, -1, -1);
    double worst = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const Tallix::cVector4 a = image->asPixelImage()->getPixel(x, y);
            const Tallix::cVector4 b = indexed->asPixelImage()->getPixel(x, y);
            worst = std::max({worst, double(std::fabs(a.x - b.x)), double(std::fabs(a.y - b.y))});
        }
    }
    // 0.06 is about 15 of 255 steps in red or green.
    EXPECT_LT(worst, 0.06);
}

} // namespace
