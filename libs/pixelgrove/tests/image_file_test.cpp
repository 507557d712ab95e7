// Loading and saving by extension, and the native PXGV format.
#include "image_file_test_util.h"
#include "test_support.h"

#include "pixelgrove/image_factory.h"
#include "pixelgrove/image_file.h"
#include "pixelgrove/pal_image.h"

#include "oss_factory.h"
#include "oss_wrapper.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>

using namespace imageFileTest;
using pixelgroveTest::DebugCapture;
using pixelgroveTest::TempDir;

namespace {

// Returns the image's raw bytes as getRawData reports them, or nothing when it gives a null
// pointer.
Bytes rawData(Image* image)
{
    int size = 0;
    const auto* pixels = static_cast<const std::uint8_t*>(image->getRawData(&size));
    return pixels ? Bytes(pixels, pixels + size) : Bytes{};
}

Bytes extraData(const Image* image)
{
    // getExtraData fills a buffer sized to the native format's limit and returns how many bytes it
    // wrote.
    Bytes extra(nativeExtraDataLimit);
    extra.resize(std::size_t(image->getExtraData(extra.data())));
    return extra;
}

long peakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux, ru_maxrss is the process's peak resident size in kilobytes, so it can only grow
    // between calls.
    return usage.ru_maxrss;
}

std::string formatOf(const Image* image)
{
    char buffer[256];
    return image->getFormat(buffer);
}

// An image of the type with every raw byte set and, when palettised, a palette.
ImagePtr filledImage(int type, int width, int height)
{
    // Format strings exist for types 5 to 9. Other types pass null, and a type of 10 or above
    // never indexes the table.
    const char* const formats[IMAGE_TYPE_COUNT] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                                   "A4B4G4R4", "A8", "B5G6R5", "B8G8R8", "A8R8G8B8"};
    ImagePtr image(createImage(type, width, height, type < 10 ? formats[type] : nullptr, nullptr, 0));
    if (!image)
        return image;
    int size = 0;
    auto* pixels = static_cast<std::uint8_t*>(image->getRawData(&size));
    // i * 7 + type makes every byte depend on its offset and on the type, so a shifted or mixed-up
    // copy shows.
    for (int i = 0; i < size; ++i)
        pixels[i] = std::uint8_t(i * 7 + type);
    if (PalImage* pal = image->asPalImage()) {
        // A count, one set colour and flags give the palette extra data that a round trip must
        // keep.
        pal->palette()->setCount(type == IMAGE_PAL4 ? 16 : 200);
        pal->palette()->colours[3] = {0.25f, 0.5f, 0.75f, 1.0f};
        pal->palette()->flags = 5;
    }
    return image;
}

class ImageFileTest : public ::testing::Test {
protected:
    // ossInit runs before each test, and each test gets its own TempDir.
    void SetUp() override { ossInit(); }
    TempDir dir;
};

TEST_F(ImageFileTest, ExtensionsAreFoundFromTheEnd)
{
    struct Case {
        const char* name;
        const char* extension;
    };
    // The extension is what follows the last dot of the final path part. Slash and backslash end a
    // folder name, so a dot inside one does not count, and a trailing dot gives an empty
    // extension.
    const Case cases[] = {
        {"Picture.TGA", "TGA"},       {"a.b/c.pxgv", "pxgv"}, {"c:\\data.old\\image", nullptr},
        {"dir.d/image", nullptr},     {"noext", nullptr},     {"trailing.", ""},
        {"graphics|tex/a.bmp", "bmp"}, {"", nullptr},
    };
    for (const Case& c : cases) {
        const char* const found = findImageFileExtension(c.name);
        if (!c.extension)
            EXPECT_EQ(found, nullptr) << c.name;
        else
            EXPECT_STREQ(found, c.extension) << c.name;
    }
}

TEST_F(ImageFileTest, LoadAndSaveChooseByExtension)
{
    ImagePtr image = filledImage(IMAGE_RGBA32, 3, 2);
    const std::string upper = dir.file("Picture.TGA");
    // An upper-case TGA extension still selects the TGA writer, and the reloaded image keeps its
    // RGBA32 type.
    ASSERT_TRUE(image->save(upper.c_str()));
    const ImagePtr loaded = loadImage(upper);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->type(), IMAGE_RGBA32);
    EXPECT_EQ(rgbaOf(loaded.get()), rgbaOf(image.get()));

    // Each refusal below, from an unknown extension to a missing folder or file, must fail without
    // writing debug output.
    DebugCapture capture;
    EXPECT_FALSE(image->save(dir.file("image.bmp").c_str()));
    EXPECT_FALSE(image->save(dir.file("noextension").c_str()));
    EXPECT_FALSE(image->save(dir.file("missing/folder/a.tga").c_str()));
    EXPECT_FALSE(loadImage(dir.file("absent.tga")));
    EXPECT_FALSE(loadImage(dir.file("image.png")));
    EXPECT_FALSE(loadImage("c:\\data.old\\image"));
    EXPECT_EQ(capture.text(), "");
}

// A failed write leaves no file behind and an earlier file untouched.
TEST_F(ImageFileTest, FailedSaveKeepsTheOldFile)
{
    const std::string path = dir.file("keep.tga");
    writeBytes(path, {1, 2, 3});
    // A width of 70000 does not fit the 16-bit width field of a TGA header. The save must fail and
    // leave the old three bytes untouched.
    ImagePtr huge(createImage(IMAGE_RGBA8, 70000, 1, "L8", nullptr, 0));
    EXPECT_FALSE(huge->save(path.c_str()));
    EXPECT_EQ(readBytes(path), (Bytes{1, 2, 3}));
}

TEST_F(ImageFileTest, NativeFilesRoundTripEveryType)
{
    // Each type from IMAGE_INT up is filled, saved as .pxgv and reloaded. Its type, size, format
    // string, extra data and raw bytes must all survive.
    for (int type = IMAGE_INT; type < IMAGE_TYPE_COUNT; ++type) {
        const ImagePtr image = filledImage(type, 8, 5);
        ASSERT_TRUE(image) << imageTypeNames[type];
        const std::string path = dir.file("image.pxgv");
        ASSERT_TRUE(image->save(path.c_str())) << imageTypeNames[type];
        const ImagePtr loaded = loadImage(path);
        ASSERT_TRUE(loaded) << imageTypeNames[type];
        EXPECT_EQ(loaded->type(), type);
        EXPECT_EQ(loaded->width, 8);
        EXPECT_EQ(loaded->height, 5);
        EXPECT_EQ(formatOf(loaded.get()), formatOf(image.get())) << imageTypeNames[type];
        EXPECT_EQ(extraData(loaded.get()), extraData(image.get())) << imageTypeNames[type];
        EXPECT_EQ(rawData(loaded.get()), rawData(image.get())) << imageTypeNames[type];
    }
}

TEST_F(ImageFileTest, NativeFileLayout)
{
    ImagePtr image = filledImage(IMAGE_RGBA24, 2, 1);
    const std::string path = dir.file("layout.pxgv");
    ASSERT_TRUE(image->save(path.c_str()));
    // The file holds the tag bytes, then little-endian 32-bit type, width, height and format
    // length, the format text, the extra length and the pixel length, then the pixels. Two B8G8R8
    // pixels make 6 bytes.
    Bytes expected = {'V', 'G', 'X', 'P'};
    put32(expected, IMAGE_RGBA24);
    put32(expected, 2);
    put32(expected, 1);
    put32(expected, 6);
    append(expected, {'B', '8', 'G', '8', 'R', '8'});
    put32(expected, 0);
    put32(expected, 6);
    append(expected, rawData(image.get()));
    EXPECT_EQ(readBytes(path), expected);
}

TEST_F(ImageFileTest, ImagesFollowEachOtherInOneStream)
{
    const ImagePtr first = filledImage(IMAGE_DXT1, 8, 8);
    const ImagePtr second = filledImage(IMAGE_PAL8, 3, 3);
    const std::string path = dir.file("two.bin");
    {
        // Both images share one Saver, which is closed before the Loader opens the file. loadRaw
        // then reads them back in order and leaves nothing over.
        Saver saver(path.c_str());
        ASSERT_TRUE(Image::saveRaw(first.get(), saver));
        ASSERT_TRUE(Image::saveRaw(second.get(), saver));
        saver.close();
    }
    Loader loader(path.c_str());
    const ImagePtr a(Image::loadRaw(loader));
    const ImagePtr b(Image::loadRaw(loader));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->type(), IMAGE_DXT1);
    EXPECT_EQ(b->type(), IMAGE_PAL8);
    EXPECT_EQ(rawData(b.get()), rawData(second.get()));
    EXPECT_TRUE(loader.atEnd());
}

TEST_F(ImageFileTest, CallerMemoryIsWrittenEmptyAndCannotBeRead)
{
    std::uint8_t memory[16] = {};
    ImagePtr image(createImage(IMAGE_RGBA32, 2, 2, nullptr, memory, 0));
    ASSERT_TRUE(image);
    const std::string path = dir.file("borrowed.pxgv");
    ASSERT_TRUE(image->save(path.c_str()));
    const Bytes file = readBytes(path);
    ASSERT_GE(file.size(), 4u);
    // An image over caller memory is saved with a pixel length of 0 in its last four bytes, and
    // such a file will not load.
    EXPECT_EQ(Bytes(file.end() - 4, file.end()), (Bytes{0, 0, 0, 0}));
    EXPECT_FALSE(loadImage(path));
}

// The native format stores any image the library can hold: a file loads
// whatever its size, as long as all its pixels are there.
TEST_F(ImageFileTest, NativeFilesOfAnySizeLoad)
{
    // Each case is above 65535 in one dimension; none may be refused or logged.
    const struct {
        int type;
        int width;
        int height;
    } cases[] = {
        {IMAGE_RGBA8, 70000, 1},
        {IMAGE_PAL4, 1, 70001},
        {IMAGE_DXT1, 65537, 4},
    };
    for (const auto& c : cases) {
        const ImagePtr image = filledImage(c.type, c.width, c.height);
        ASSERT_TRUE(image) << c.width << "x" << c.height;
        const std::string path = dir.file("large.pxgv");
        ASSERT_TRUE(image->save(path.c_str()));
        DebugCapture capture;
        const ImagePtr loaded = loadImage(path);
        ASSERT_TRUE(loaded) << c.width << "x" << c.height;
        EXPECT_EQ(loaded->type(), c.type);
        EXPECT_EQ(loaded->width, c.width);
        EXPECT_EQ(loaded->height, c.height);
        EXPECT_EQ(rawData(loaded.get()), rawData(image.get()));
        EXPECT_EQ(capture.text(), "");
    }
}

// Every damaged field gives null.
TEST_F(ImageFileTest, DamagedNativeFilesAreRefused)
{
    const ImagePtr pal = filledImage(IMAGE_PAL8, 4, 4);
    const std::string good = dir.file("good.pxgv");
    ASSERT_TRUE(pal->save(good.c_str()));
    const Bytes file = readBytes(good);
    // Offsets are: tag 0, type 4, width 8, height 12, format length 16, extra length 20. The extra
    // block, led by the palette count, starts at 24; PAL8 here has no format text.
    const std::size_t extraStart = 4 * 5 + 4; // tag, type, size, format length 0, extra length
    auto patched = [&](std::size_t at, std::uint32_t value) {
        Bytes copy = file;
        std::memcpy(&copy[at], &value, 4);
        return copy;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes shortPixels = file;
    shortPixels.pop_back();
    // The same palette image with its extra block left out.
    Bytes withoutPalette(file.begin(), file.begin() + std::ptrdiff_t(extraStart));
    withoutPalette.insert(withoutPalette.end(), file.begin() + std::ptrdiff_t(extraStart + Palette::extraDataSize),
                          file.end());
    // The extra length at offset 20 is zeroed so the header matches the shortened file.
    std::memset(&withoutPalette[20], 0, 4);
    Bytes pixelLength = file;
    // The pixel length follows the palette block. For this 4x4 PAL8 image it is 16, so 15 is one
    // short.
    const std::size_t pixelLengthAt = extraStart + Palette::extraDataSize;
    const Case cases[] = {
        {"tag", patched(0, 0x12345678)},
        {"type 0", patched(4, 0)},
        {"type 20", patched(4, 20)},
        {"zero width", patched(8, 0)},
        {"negative height", patched(12, 0xFFFFFFFF)},
        {"huge", patched(8, 1u << 20)},
        {"format length 256", patched(16, 256)},
        {"extra length 8193", patched(20, 8193)},
        {"extra length of the wrong size", patched(20, 16)},
        {"palette image without its extra block", withoutPalette},
        {"palette count 257", patched(extraStart, 257)},
        {"palette count -1", patched(extraStart, 0xFFFFFFFF)},
        {"pixel length one short", patched(pixelLengthAt, 15)},
        {"pixel data one byte short", shortPixels},
        {"ends before the pixel length", Bytes(file.begin(), file.begin() + std::ptrdiff_t(pixelLengthAt))},
        {"truncated header", Bytes(file.begin(), file.begin() + 10)},
    };
    // Each damaged file must give null without writing debug output.
    for (const Case& c : cases) {
        const std::string path = dir.file("bad.pxgv");
        writeBytes(path, c.bytes);
        DebugCapture capture;
        EXPECT_FALSE(loadImage(path)) << c.what;
        EXPECT_EQ(capture.text(), "") << c.what;
    }
    // A count of 256 is accepted, one below the refused 257.
    const Bytes ok = patched(extraStart, 256);
    writeBytes(dir.file("ok.pxgv"), ok);
    EXPECT_TRUE(loadImage(dir.file("ok.pxgv")));
}

// Found by fuzzing: a header alone claims most of a gigabyte. The readers
// refuse such a file before they allocate the image.
TEST_F(ImageFileTest, HeadersAloneDoNotSizeHugeImages)
{
    for (const char* seed : {"image_pxgv/pxgv-24-bytes-claims-776MB.pxgv", "image_tga/tga-28-bytes-claims-1GB.tga"}) {
        const long before = peakResidentKb();
        EXPECT_FALSE(loadImage(std::string(VESK_TESTDATA_DIR) + "/fuzz/" + seed)) << seed;
        // 64 * 1024 KB limits the growth of peak memory to 64 MB while such a header is read.
        EXPECT_LT(peakResidentKb() - before, 64 * 1024) << seed;
    }
    // An image without pixels would still have a row table as tall as it claims.
    Bytes empty = {'V', 'G', 'X', 'P'};
    // Width 0 and height (1 << 28) - 1, with empty format, extra and pixel parts. There are no
    // pixel bytes, but the height alone would need a large per-row table.
    for (const int field : {int(IMAGE_RGBA8), 0, (1 << 28) - 1, 0, 0, 0}) // type, size, lengths
        put32(empty, std::uint32_t(field));
    const std::string path = dir.file("empty.pxgv");
    writeBytes(path, empty);
    const long before = peakResidentKb();
    EXPECT_FALSE(loadImage(path));
    EXPECT_LT(peakResidentKb() - before, 64 * 1024);
}

} // namespace
