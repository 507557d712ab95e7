/*
 * Tests copyImage and the copy members across image kinds: packed formats, INT, FLOAT, half
 * floats, palettes and DXT block compression. Most cases come from a table. Each row names the
 * source and destination types, formats and sizes, a rectangle, a step that prepares the source
 * and a check of the result. Helpers fill any image with a pattern, either directly or through a
 * FLOAT copy, and read any image back by copying it whole into FLOAT. Further tests cover palette
 * remapping, overlapping copies, rectangles that fall outside, and DXT rectangles off the 4-pixel
 * grid.
 */
#include "pixelgrove/dxtn_image.h"
#include "pixelgrove/image_factory.h"
#include "pixelgrove/pal_image.h"
#include "pixelgrove/rgba_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using ImagePointer = std::unique_ptr<Image>;

ImagePointer make(int type, int width, int height, const char* format = nullptr)
{
    // Returns null when createImage does, which the table asserts against.
    return ImagePointer(createImage(type, width, height, format, nullptr, 0));
}

// Copies the bytes out, so a later state can be compared with an earlier one.
std::vector<unsigned char> rawBytes(Image& image)
{
    int size = 0;
    const auto* raw = static_cast<const unsigned char*>(image.getRawData(&size));
    return {raw, raw + size};
}

// A smooth opaque pattern that differs in every pixel.
Tallix::cVector4 pattern(int x, int y)
{
    // Channels step by 16/255 along x and y and by 8/255 along the diagonal, so pixel (1, 2) gives
    // 19, 37 and 31 over 255; whole byte values survive an INT image unchanged.
    return {float(x * 16 + 3) / 255.0f, float(y * 16 + 5) / 255.0f, float((x + y) * 8 + 7) / 255.0f, 1.0f};
}

void fill(Image& image)
{
    // Images with per-pixel access are written directly; the others are filled by copying from a
    // filled FLOAT image.
    if (PixelImage* pixels = image.asPixelImage()) {
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                pixels->setPixel(x, y, pattern(x, y));
        return;
    }
    const ImagePointer source = make(IMAGE_FLOAT, image.width, image.height);
    fill(*source);
    // A width and height of -1 copy the whole image, which the negative-size table case also
    // relies on.
    copyImage(source.get(), &image, 0, 0, 0, 0, -1, -1);
}

Tallix::cVector4 pixelOf(Image& image, int x, int y)
{
    // Reading through a full FLOAT copy works for any type copyImage can convert, at the cost of
    // one whole copy per pixel looked up.
    const ImagePointer floats = make(IMAGE_FLOAT, image.width, image.height);
    copyImage(&image, floats.get(), 0, 0, 0, 0, -1, -1);
    return floats->asPixelImage()->getPixel(x, y);
}

void expectColour(const Tallix::cVector4& got, const Tallix::cVector4& want, float tolerance = 0.0f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
    EXPECT_NEAR(got.w, want.w, tolerance);
}

struct CopyCase {
    const char* name;
    int srcType;
    const char* srcFormat;
    int srcSize;
    int dstType;
    const char* dstFormat;
    int dstSize;
    int rect[6]; // srcX, srcY, dstX, dstY, width, height
    std::function<void(Image& src)> prepare;
    std::function<void(Image& src, Image& dst)> check;
};

TEST(PixelgroveCopyImageTest, Table)
{
    const CopyCase cases[] = {
        {"L8 into FLOAT reads the byte as grey", IMAGE_RGBA8, "L8", 2, IMAGE_FLOAT, nullptr, 2, {0, 0, 0, 0, 2, 2},
         [](Image& src) { src.asRGBAImage()->setPacked(1, 1, 200); },
         [](Image&, Image& dst) {
             // An L8 byte of 200 reads as 200/255 in all three colour channels; alpha is 1 because
             // L8 has none.
             const float x = 200.0f / 255.0f;
             expectColour(dst.asPixelImage()->getPixel(1, 1), {x, x, x, 1.0f});
         }},
        {"FLOAT into L8 truncates blue", IMAGE_FLOAT, nullptr, 1, IMAGE_RGBA8, "L8", 1, {0, 0, 0, 0, 1, 1},
         [](Image& src) { src.asPixelImage()->setPixel(0, 0, {0.2f, 0.4f, 0.6f, 1.0f}); },
         [](Image&, Image& dst) { EXPECT_EQ(dst.asRGBAImage()->getPacked(0, 0), 153u); }},
        {"B5G6R5 into B8G8R8A8 gains opaque alpha", IMAGE_RGBA16, "B5G6R5", 2, IMAGE_RGBA32, "B8G8R8A8", 2,
         {0, 0, 0, 0, 2, 2}, [](Image& src) { src.asRGBAImage()->setPacked(1, 0, 0xF800 | (32 << 5) | 31); },
         [](Image&, Image& dst) {
             // red 31 -> 255, green 32/63 -> 129, blue 31 -> 255, alpha absent -> 255
             EXPECT_EQ(dst.asRGBAImage()->getPacked(1, 0), 0xFF'FF'81'FFu);
             // Pixel (0, 0) started at zero, so it becomes black with alpha 255 in the top byte.
             EXPECT_EQ(dst.asRGBAImage()->getPacked(0, 0), 0xFF'00'00'00u);
         }},
        {"packed into half floats", IMAGE_RGBA32, "R8G8B8A8", 2, IMAGE_FLOAT16_4, "BGRA", 2, {1, 0, 0, 1, 1, 1},
         [](Image& src) { src.asRGBAImage()->setPacked(1, 0, 0x80FF0000); },
         [](Image&, Image& dst) {
             // Only source pixel (1, 0) is copied, to (0, 1) of a 2-wide image, so its four halves
             // start at index (1 * 2 + 0) * 4 = 8.
             const auto* halves = static_cast<const std::uint16_t*>(dst.getRawData(nullptr));
             EXPECT_EQ(halves[8], 0x3C00); // blue 1 in slot 0
             EXPECT_EQ(halves[9], 0x0000);
             EXPECT_EQ(halves[10], 0x0000);
             EXPECT_EQ(halves[11], 0x3804); // alpha 128/255
         }},
        {"INT into PAL8 through the palette", IMAGE_INT, nullptr, 2, IMAGE_PAL8, nullptr, 2, {0, 0, 0, 0, -1, -1},
         [](Image& src) {
             // The pattern is then overwritten at (1, 1) with pure blue.
             fill(src);
             src.asPixelImage()->setPixel(1, 1, {0.0f, 0.0f, 1.0f, 1.0f});
         },
         [](Image&, Image& dst) {
             // the new palette is empty: every pixel maps to index 0
             EXPECT_EQ(dst.asPalImage()->getIndex(1, 1), 0);
         }},
        {"whole image with a negative size", IMAGE_INT, nullptr, 3, IMAGE_RGBA24, "B8G8R8", 3, {0, 0, 0, 0, -1, -1},
         [](Image& src) { fill(src); },
         [](Image& src, Image& dst) {
             // A tolerance of 1e-6 covers float rounding between the INT source and B8G8R8
             // storage.
             for (int y = 0; y < 3; ++y)
                 for (int x = 0; x < 3; ++x)
                     expectColour(dst.asPixelImage()->getPixel(x, y), src.asPixelImage()->getPixel(x, y), 1e-6f);
         }},
        {"FLOAT 6 x 6 into DXT1 at (2, 2)", IMAGE_FLOAT, nullptr, 6, IMAGE_DXT1, nullptr, 8, {0, 0, 2, 2, 6, 6},
         [](Image& src) { fill(src); },
         [](Image& src, Image& dst) {
             // Source (3, 3) lands at (5, 5) in the 8 x 8 DXT1 image; block compression loses
             // detail, so each channel may be off by 0.1.
             expectColour(pixelOf(dst, 2 + 3, 2 + 3), src.asPixelImage()->getPixel(3, 3), 0.1f);
             // (0, 0) lies outside the pasted rectangle, so it must still read as opaque black.
             expectColour(pixelOf(dst, 0, 0), {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
         }},
        {"INT into DXT5 on the block grid", IMAGE_INT, nullptr, 8, IMAGE_DXT5, nullptr, 8, {4, 0, 0, 4, 4, 4},
         [](Image& src) { fill(src); },
         [](Image& src, Image& dst) {
             // Source columns 4 to 7 of rows 0 to 3 go to columns 0 to 3 of rows 4 to 7, so
             // destination (1, 5) holds source (5, 1).
             expectColour(pixelOf(dst, 1, 5), src.asPixelImage()->getPixel(5, 1), 0.05f);
             // untouched blocks stay zero
             const std::vector<unsigned char> raw = rawBytes(dst);
             // In an 8-wide DXT5 image, the first 32 bytes are the two 16-byte blocks of the top
             // block row, which this copy leaves alone.
             EXPECT_EQ(std::vector<unsigned char>(raw.begin(), raw.begin() + 32), std::vector<unsigned char>(32, 0));
         }},
        {"DXT3 into RGBA16 decompresses the whole image", IMAGE_DXT3, nullptr, 4, IMAGE_RGBA16, "B5G6R5", 4,
         {0, 0, 0, 0, -1, -1}, [](Image& src) { fill(src); },
         [](Image& src, Image& dst) { expectColour(dst.asPixelImage()->getPixel(2, 1), pixelOf(src, 2, 1), 1.0f / 31); }},
        {"DXT1 rectangle off the grid into PAL8", IMAGE_DXT1, nullptr, 8, IMAGE_PAL8, nullptr, 4, {2, 2, 1, 1, 3, 3},
         [](Image& src) { fill(src); },
         [](Image&, Image& dst) { EXPECT_EQ(dst.asPalImage()->getIndex(0, 0), 0); }},
        {"DXT1 into DXT5 over floats", IMAGE_DXT1, nullptr, 4, IMAGE_DXT5, nullptr, 4, {0, 0, 0, 0, 4, 4},
         [](Image& src) { fill(src); },
         [](Image& src, Image& dst) { expectColour(pixelOf(dst, 3, 3), pixelOf(src, 3, 3), 0.02f); }},
    };
    for (const CopyCase& test : cases) {
        // Tags every failure with the name of its case.
        SCOPED_TRACE(test.name);
        const ImagePointer src = make(test.srcType, test.srcSize, test.srcSize, test.srcFormat);
        const ImagePointer dst = make(test.dstType, test.dstSize, test.dstSize, test.dstFormat);
        // ASSERT ends the whole test on a failed creation, so the later steps never use a null
        // image.
        ASSERT_TRUE(src && dst);
        test.prepare(*src);
        const int* r = test.rect;
        copyImage(src.get(), dst.get(), r[0], r[1], r[2], r[3], r[4], r[5]);
        test.check(*src, *dst);
    }
}

TEST(PixelgroveCopyImageTest, PalettisedPixelsAreRemappedThroughColours)
{
    const ImagePointer src = make(IMAGE_PAL8, 2, 1);
    const ImagePointer dst = make(IMAGE_PAL4, 2, 1);
    Palette* from = src->asPalImage()->palette();
    from->setCount(2);
    from->colours[0] = {1.0f, 0.0f, 0.0f, 1.0f};
    from->colours[1] = {0.0f, 1.0f, 0.0f, 1.0f};
    Palette* to = dst->asPalImage()->palette();
    // The destination entries are close to the source colours but in a different order.
    to->setCount(3);
    to->colours[0] = {0.0f, 0.9f, 0.0f, 1.0f};
    to->colours[1] = {0.0f, 0.0f, 1.0f, 1.0f};
    to->colours[2] = {0.9f, 0.0f, 0.0f, 1.0f};
    src->asPalImage()->setIndex(0, 0, 0);
    src->asPalImage()->setIndex(1, 0, 1);
    copyImage(src.get(), dst.get(), 0, 0, 0, 0, -1, -1);
    // Red maps to entry 2 (0.9 red) and green to entry 0 (0.9 green): pixels are matched by
    // nearest colour, not by index number.
    EXPECT_EQ(dst->asPalImage()->getIndex(0, 0), 2);
    EXPECT_EQ(dst->asPalImage()->getIndex(1, 0), 0);
}

TEST(PixelgroveCopyImageTest, OverlappingCopyReadsPixelsAlreadyWritten)
{
    const ImagePointer image = make(IMAGE_INT, 4, 1);
    image->asPixelImage()->setPixel(0, 0, {1.0f, 0.0f, 0.0f, 1.0f});
    // Copying x 0..2 onto x 1..3 of one image reads each pixel after the step before wrote it, so
    // the red at x 0 spreads along the whole row.
    copyImage(image.get(), image.get(), 0, 0, 1, 0, 3, 1);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(image->asPixelImage()->getPixel(x, 0).x, 1.0f) << x;
}

TEST(PixelgroveCopyImageTest, RectanglesOutsideEitherImageCopyNothing)
{
    const ImagePointer src = make(IMAGE_INT, 4, 4);
    fill(*src);
    for (const int type : {IMAGE_INT, IMAGE_RGBA16, IMAGE_DXT1}) {
        const ImagePointer dst = make(type, 4, 4);
        const std::vector<unsigned char> before = rawBytes(*dst);
        // Each rectangle breaks one limit: destination x + width past the edge, negative source x,
        // destination y + height past the edge, source corner past the edge, and width 5 on a
        // 4-wide image.
        const int rects[][6] = {{0, 0, 1, 0, 4, 4}, {-1, 0, 0, 0, 2, 2}, {0, 0, 0, 3, 2, 2}, {3, 3, 0, 0, 2, 2},
                                {0, 0, 0, 0, 5, 1}};
        for (const auto& r : rects)
            copyImage(src.get(), dst.get(), r[0], r[1], r[2], r[3], r[4], r[5]);
        // Not one byte may change, even for rectangles that lie only partly outside.
        EXPECT_EQ(rawBytes(*dst), before) << type;
    }
}

TEST(PixelgroveCopyImageTest, DXTRefusesRectanglesOffTheGridButCopyImageRoutesThem)
{
    const ImagePointer dxt = make(IMAGE_DXT1, 8, 8);
    const ImagePointer ints = make(IMAGE_INT, 8, 8);
    fill(*ints);
    // Destination x 2 is not a multiple of 4, so the DXT member refuses; source y 2 in the next
    // line is refused the same way.
    EXPECT_FALSE(dxt->copyFrom(ints.get(), 0, 0, 2, 0, 4, 4));
    EXPECT_FALSE(dxt->copyTo(ints.get(), 0, 2, 0, 0, 4, 4));
    // (4, 4) with size 4 sits on the block grid, so this copy succeeds.
    EXPECT_TRUE(dxt->copyFrom(ints.get(), 0, 0, 4, 4, 4, 4));

    // The whole-image route: decompress, patch in float, compress again.
    const ImagePointer patch = make(IMAGE_FLOAT, 2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            patch->asPixelImage()->setPixel(x, y, {1.0f, 1.0f, 1.0f, 1.0f});
    const ImagePointer expected = make(IMAGE_FLOAT, 8, 8);
    // The expected result is built by hand: decompress the whole image to FLOAT, paste the patch
    // there, and compress again.
    copyImage(dxt.get(), expected.get(), 0, 0, 0, 0, -1, -1);
    copyImage(patch.get(), expected.get(), 0, 0, 5, 5, 2, 2);
    const ImagePointer expectedDXT = make(IMAGE_DXT1, 8, 8);
    copyImage(expected.get(), expectedDXT.get(), 0, 0, 0, 0, -1, -1);

    // The off-grid patch at (5, 5) must give exactly the bytes of that manual route.
    copyImage(patch.get(), dxt.get(), 0, 0, 5, 5, 2, 2);
    EXPECT_EQ(rawBytes(*dxt), rawBytes(*expectedDXT));
}

} // namespace
