/*
 * Checks the image factory and the pixel classes in memory. createImage builds each type with its
 * default format, pitch and zero-filled storage, refuses bad types, sizes and pitches, and wraps
 * caller memory without owning it. Later tests write pixels through the typed interfaces (packed
 * values, palette indices, float channel slots) and read the raw bytes back. The last tests check
 * reference counting with a shared palette and the DXT block layout. make wraps every result in a
 * unique_ptr, so each image is released at scope end, and formatOf copies getFormat's buffer into
 * a string for comparison.
 */
#include "pixelgrove/dxtn_image.h"
#include "pixelgrove/float_template_image.h"
#include "pixelgrove/image_factory.h"
#include "pixelgrove/pal_image.h"
#include "pixelgrove/rgba_image.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

using ImagePointer = std::unique_ptr<Image>;

// Passes the optional format, caller pixel memory and pitch straight to createImage; a null result
// becomes an empty pointer, which the refusal tests check with EXPECT_FALSE.
ImagePointer make(int type, int width, int height, const char* format = nullptr, void* pixels = nullptr, int pitch = 0)
{
    return ImagePointer(createImage(type, width, height, format, pixels, pitch));
}

// getFormat writes into the caller's buffer and returns it, so the string is built before the
// buffer goes out of scope.
std::string formatOf(const Image& image)
{
    char buffer[256];
    return image.getFormat(buffer);
}

// The name table is indexed by type number and ends with a null entry at 20, one past DXT5. Zero,
// negatives and INT_MIN are not powers of two.
TEST(PixelgroveImageTypeTest, NamesAndPowersOfTwo)
{
    EXPECT_STREQ(imageTypeNames[0], "NONE");
    EXPECT_STREQ(imageTypeNames[4], "PAL8");
    EXPECT_STREQ(imageTypeNames[13], "FLOAT16_4");
    EXPECT_STREQ(imageTypeNames[19], "DXT5");
    EXPECT_EQ(imageTypeNames[20], nullptr);

    EXPECT_FALSE(isPowerOfTwo(0));
    EXPECT_TRUE(isPowerOfTwo(1));
    EXPECT_FALSE(isPowerOfTwo(-4));
    EXPECT_FALSE(isPowerOfTwo(12));
    EXPECT_TRUE(isPowerOfTwo(1 << 30));
    EXPECT_FALSE(isPowerOfTwo(INT_MIN));
}

// Every type: its class, default format, default pitch and zero-filled memory.
TEST(PixelgroveCreateImageTest, EveryTypeWithDefaults)
{
    // pitch is compared only for the block types. A 5-pixel row spans two 4x4 blocks, so DXT1's
    // 8-byte blocks give 16 and DXT3/DXT5's 16-byte blocks give 32, and one block row covers all 3
    // rows.
    struct Case {
        int type;
        const char* format;
        int pitch; // for width 5
        int bytes; // for 5 x 3
    };
    // Bytes are pitch times height. For the 4-bit types a 5-pixel row rounds up to 3 bytes, giving
    // 9; IMAGE_FLOAT uses 16 bytes a pixel.
    const Case cases[] = {
        {IMAGE_INT, "", 20, 60},           {IMAGE_FLOAT, "", 80, 240},         {IMAGE_PAL4, "", 3, 9},
        {IMAGE_PAL8, "", 5, 15},           {IMAGE_RGBA4, "A4", 3, 9},          {IMAGE_RGBA8, "A8", 5, 15},
        {IMAGE_RGBA16, "R5G6B5", 10, 30},  {IMAGE_RGBA24, "R8G8B8", 15, 45},   {IMAGE_RGBA32, "R8G8B8A8", 20, 60},
        {IMAGE_RGBA64, "R16G16B16A16", 40, 120}, {IMAGE_FLOAT16_1, "R", 10, 30}, {IMAGE_FLOAT16_2, "RG", 20, 60},
        {IMAGE_FLOAT16_4, "RGBA", 40, 120}, {IMAGE_FLOAT32_1, "R", 20, 60},    {IMAGE_FLOAT32_2, "RG", 40, 120},
        {IMAGE_FLOAT32_4, "RGBA", 80, 240}, {IMAGE_DXT1, "", 16, 16},          {IMAGE_DXT3, "", 32, 32},
        {IMAGE_DXT5, "", 32, 32},
    };
    for (const Case& test : cases) {
        const ImagePointer image = make(test.type, 5, 3);
        ASSERT_TRUE(image) << test.type;
        EXPECT_EQ(image->type(), test.type);
        EXPECT_EQ(image->width, 5);
        EXPECT_EQ(image->height, 3);
        EXPECT_EQ(image->refCount, 0);
        EXPECT_EQ(formatOf(*image), test.format) << test.type;
        int size = -1;
        const auto* raw = static_cast<const unsigned char*>(image->getRawData(&size));
        ASSERT_EQ(size, test.bytes) << test.type;
        EXPECT_EQ(std::vector<unsigned char>(raw, raw + size), std::vector<unsigned char>(size, 0)) << test.type;
        // These checks rely on the order of the type numbers: up to IMAGE_FLOAT32_4 is a pixel
        // image, RGBA4 to RGBA64 are RGBA images, and only the DXT types have no pixel interface.
        EXPECT_EQ(image->asPixelImage() != nullptr, test.type <= IMAGE_FLOAT32_4);
        EXPECT_EQ(image->asRGBAImage() != nullptr, test.type >= IMAGE_RGBA4 && test.type <= IMAGE_RGBA64);
        EXPECT_EQ(image->asPalImage() != nullptr, test.type == IMAGE_PAL4 || test.type == IMAGE_PAL8);
        // pitch() is reached only through ImageDXT, so only the block types compare it.
        if (test.type >= IMAGE_DXT1) {
            EXPECT_EQ(static_cast<ImageDXT*>(image.get())->pitch(), test.pitch);
        }
    }
}

TEST(PixelgroveCreateImageTest, FormatNamesAndRefusals)
{
    // An empty format string falls back to the default, like a null one; an R5G6B5 row of 4 pixels
    // is 8 bytes.
    const ImagePointer rgb565 = make(IMAGE_RGBA16, 4, 4, "");
    EXPECT_EQ(formatOf(*rgb565), "R5G6B5");
    EXPECT_EQ(static_cast<RGBA16Image*>(rgb565.get())->surface().pitch(), 8);
    EXPECT_EQ(formatOf(*make(IMAGE_RGBA16, 4, 4, "B5G6R5")), "B5G6R5");
    // Lower-case letters are accepted and reported in upper case.
    EXPECT_EQ(formatOf(*make(IMAGE_FLOAT16_2, 4, 4, "gr")), "GR");

    // Unknown letters, or more letters than a float type has channels, still give an image with an
    // empty format and write a debug message, which the capture collects.
    pixelgroveTest::DebugCapture capture;
    const ImagePointer badName = make(IMAGE_RGBA32, 2, 2, "Q8Q8");
    ASSERT_TRUE(badName);
    EXPECT_EQ(formatOf(*badName), "");
    const ImagePointer tooManyLetters = make(IMAGE_FLOAT32_1, 2, 2, "RG");
    ASSERT_TRUE(tooManyLetters);
    EXPECT_EQ(formatOf(*tooManyLetters), "");
    EXPECT_NE(capture.text(), "");

    // Type numbers outside 1 to 19 are refused, as are negative sizes.
    EXPECT_FALSE(make(0, 4, 4));
    EXPECT_FALSE(make(20, 4, 4));
    EXPECT_FALSE(make(-1, 4, 4));
    EXPECT_FALSE(make(IMAGE_INT, -1, 4));
    EXPECT_FALSE(make(IMAGE_INT, 4, -1));
    // Four INT pixels need 16 bytes a row, so pitch 15 is refused; DXT1 at width 8 needs two
    // 8-byte blocks, so a pitch of 8 is too small.
    EXPECT_FALSE(make(IMAGE_INT, 4, 4, nullptr, nullptr, 15)); // narrower than a row
    EXPECT_FALSE(make(IMAGE_DXT1, 8, 4, nullptr, nullptr, 8));
    // 2^20 squared float pixels at 16 bytes each is 2^44 bytes. The RGBA4 case has one-byte rows
    // but INT_MAX of them.
    EXPECT_FALSE(make(IMAGE_FLOAT, 1 << 20, 1 << 20)); // beyond 2 GB
    EXPECT_FALSE(make(IMAGE_RGBA4, 1, INT_MAX));       // the row table alone
    // A zero by zero image is allowed.
    EXPECT_TRUE(make(IMAGE_INT, 0, 0));
}

TEST(PixelgroveCreateImageTest, CallerMemoryAndPitch)
{
    // Filling with 0xAB shows which bytes the image writes; pitch 24 leaves 4 bytes of padding
    // after each 20-byte row.
    std::vector<unsigned char> memory(3 * 24, 0xAB);
    const ImagePointer image = make(IMAGE_INT, 5, 3, nullptr, memory.data(), 24);
    ASSERT_TRUE(image);
    int size = -1;
    // An image over caller memory reports no raw data of its own and a size of 0.
    EXPECT_EQ(image->getRawData(&size), nullptr);
    EXPECT_EQ(size, 0);
    auto* pixels = static_cast<IntImage*>(image.get());
    // Pixel (1,2) starts at row 2, byte 4. Red 1.0 is stored as 255 and green 0.0 as 0, the first
    // two bytes of the pixel.
    pixels->setPixel(1, 2, {1.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(memory[2 * 24 + 4], 255);
    EXPECT_EQ(memory[2 * 24 + 5], 0);
    EXPECT_EQ(memory[2 * 24 + 20], 0xAB); // the padding stays the caller's

    // createImageLike takes the type and format of a temporary 1x1 image but new dimensions; the
    // temporary lives until the end of the statement.
    const ImagePointer like = ImagePointer(createImageLike(make(IMAGE_RGBA16, 1, 1, "B4G4R4A4").get(), 3, 2, nullptr, 0));
    EXPECT_EQ(like->type(), IMAGE_RGBA16);
    EXPECT_EQ(formatOf(*like), "B4G4R4A4");
    EXPECT_EQ(like->width, 3);
}

TEST(PixelgrovePixelAccessTest, FourBitPixelsKeepTheOtherNibble)
{
    for (const int type : {IMAGE_PAL4, IMAGE_RGBA4}) {
        const ImagePointer image = make(type, 3, 2, type == IMAGE_RGBA4 ? "R4" : nullptr);
        int size = 0;
        auto* raw = static_cast<unsigned char*>(image->getRawData(&size));
        EXPECT_EQ(size, 4);
        if (type == IMAGE_PAL4) {
            auto* pal = image->asPalImage();
            pal->setIndex(0, 1, 5);
            pal->setIndex(1, 1, 0x1C); // keeps the low 4 bits
            EXPECT_EQ(pal->getIndex(0, 1), 5);
            EXPECT_EQ(pal->getIndex(1, 1), 0xC);
        } else {
            auto* rgba = image->asRGBAImage();
            rgba->setPacked(0, 1, 5);
            rgba->setPacked(1, 1, 0x1C);
            EXPECT_EQ(rgba->getPacked(0, 1), 5u);
            EXPECT_EQ(rgba->getPacked(1, 1), 0xCu);
        }
        // Width 3 packs into 2 bytes a row, so row 1 starts at byte 2. Pixel 0 takes the low
        // nibble and pixel 1 the high one, so 5 and then 0x1C (kept as 0xC) give 0xC5. Byte 3,
        // which holds pixel 2, stays zero.
        EXPECT_EQ(raw[2], 0xC5);
        EXPECT_EQ(raw[3], 0);
    }
}

TEST(PixelgrovePixelAccessTest, PackedRawValuesAreTruncatedToTheStorage)
{
    const ImagePointer image = make(IMAGE_RGBA24, 2, 1);
    auto* rgba = image->asRGBAImage();
    // Only the low 24 bits of 0xAABBCCDDEE are kept. They are stored low byte first, so pixel 1
    // runs from byte 3 (0xEE) to byte 5 (0xCC).
    rgba->setPacked(1, 0, 0xAABBCCDDEEull);
    EXPECT_EQ(rgba->getPacked(1, 0), 0xCCDDEEu);
    const auto* raw = static_cast<const unsigned char*>(image->getRawData(nullptr));
    EXPECT_EQ(raw[3], 0xEE);
    EXPECT_EQ(raw[5], 0xCC);
    // Under the default R8G8B8 format the first byte is red, and alpha reads as 1 because nothing
    // stores it.
    const Tallix::cVector4 c = rgba->getPixel(1, 0);
    EXPECT_EQ(c.x, 0xEE / 255.0f);
    EXPECT_EQ(c.z, 0xCC / 255.0f);
    EXPECT_EQ(c.w, 1.0f);
}

TEST(PixelgrovePixelAccessTest, FloatTemplateChannelsMapToSlots)
{
    // Format G puts the single half-float in the green slot, so 0.5 is stored as 0x3800. getPixel
    // returns 1 for the channels that have no storage.
    const ImagePointer green = make(IMAGE_FLOAT16_1, 1, 1, "G");
    auto* g = green->asPixelImage();
    g->setPixel(0, 0, {0.25f, 0.5f, 0.75f, 1.0f});
    const Tallix::cVector4 read = g->getPixel(0, 0);
    EXPECT_EQ(read.x, 1.0f);
    EXPECT_EQ(read.y, 0.5f);
    EXPECT_EQ(read.z, 1.0f);
    EXPECT_EQ(read.w, 1.0f);
    EXPECT_EQ(*static_cast<const std::uint16_t*>(green->getRawData(nullptr)), 0x3800);

    // A slot no channel maps to is written as 0.
    const ImagePointer partial = make(IMAGE_FLOAT32_4, 1, 1, "RGBA");
    // setFormat on an existing image changes the slot mapping. With BR, slot 0 takes blue 0.75 and
    // slot 1 takes red 0.25.
    partial->setFormat("BR");
    EXPECT_EQ(formatOf(*partial), "BR");
    partial->asPixelImage()->setPixel(0, 0, {0.25f, 0.5f, 0.75f, 1.0f});
    const auto* floats = static_cast<const float*>(partial->getRawData(nullptr));
    EXPECT_EQ(floats[0], 0.75f);
    EXPECT_EQ(floats[1], 0.25f);
    EXPECT_EQ(floats[2], 0.0f);
    EXPECT_EQ(floats[3], 0.0f);

    // More letters than the pixel has slots: refused, nothing is read or written.
    pixelgroveTest::DebugCapture capture;
    // RGBA on a two-slot image is refused at setFormat and leaves the format empty. setPixel then
    // stores nothing, and getPixel gives 1 in all four channels, a sum of 4.
    const ImagePointer narrow = make(IMAGE_FLOAT32_2, 1, 1);
    narrow->setFormat("RGBA");
    EXPECT_EQ(formatOf(*narrow), "");
    EXPECT_NE(capture.text(), "");
    narrow->asPixelImage()->setPixel(0, 0, {0.25f, 0.5f, 0.75f, 0.5f});
    const Tallix::cVector4 ones = narrow->asPixelImage()->getPixel(0, 0);
    EXPECT_EQ(ones.x + ones.y + ones.z + ones.w, 4.0f);
}

// Each Pal8Image takes a reference on the palette, so two images give a count of 2. After one
// addRef, release returns 0 and deletes the first image, which hands back its palette reference.
// The survivor maps (0.9, 0, 0, 1) to entry 1, the red one.
TEST(PixelgroveImageLifetimeTest, ReferenceCountDeletesAtZeroAndPalettesAreShared)
{
    auto* palette = CORE_NEW Palette();
    palette->setCount(2);
    palette->colours[1] = {1.0f, 0.0f, 0.0f, 1.0f};
    Image* first = CORE_NEW Pal8Image(2, 2, palette, nullptr, 0);
    Image* second = CORE_NEW Pal8Image(2, 2, palette, nullptr, 0);
    EXPECT_EQ(palette->refCount, 2);
    first->addRef();
    EXPECT_EQ(first->release(), 0); // deleted
    EXPECT_EQ(palette->refCount, 1);
    second->asPixelImage()->setPixel(1, 1, {0.9f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(second->asPalImage()->getIndex(1, 1), 1);
    second->release(); // a never-counted image is deleted by one release
}

TEST(PixelgroveImageTest, DXTLayout)
{
    // A 5x5 DXT1 image is 2x2 blocks of 8 bytes: pitch 16 and 32 bytes in all. Pixel (4,4) is in
    // block column 1 of block row 1, at 16 + 8 = 24, and pixel (3,4) is in column 0 of that row,
    // at 16.
    const ImagePointer image = make(IMAGE_DXT1, 5, 5);
    auto* dxt = static_cast<ImageDXT*>(image.get());
    EXPECT_EQ(dxt->pitch(), 16);
    int size = 0;
    auto* raw = static_cast<unsigned char*>(image->getRawData(&size));
    EXPECT_EQ(size, 32);
    EXPECT_EQ(dxt->blockAt(4, 4), raw + 24);
    EXPECT_EQ(dxt->blockAt(3, 4), raw + 16);
    EXPECT_EQ(dxt->alphaMode(), 0);
    // DXT5 blocks are 16 bytes and report alpha mode 2; DXT1 reports 0.
    const ImagePointer dxt5 = make(IMAGE_DXT5, 5, 5);
    EXPECT_EQ(static_cast<ImageDXT*>(dxt5.get())->blockSize(), 16);
    EXPECT_EQ(static_cast<ImageDXT*>(dxt5.get())->alphaMode(), 2);
}

} // namespace
