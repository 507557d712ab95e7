// TGA reading and writing, judged by hand-made files, ImageMagick, PIL and netpbm.
#include "image_file_test_util.h"
#include "test_support.h"

#include "pixelgrove/image_factory.h"
#include "pixelgrove/load_tga.h"
#include "pixelgrove/pal_image.h"
#include "pixelgrove/template_image.h"

#include "oss_factory.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace imageFileTest;
using pixelgroveTest::DebugCapture;
using pixelgroveTest::TempDir;

namespace {

// Header values for hand-made files; the defaults describe a 1 by 1, uncompressed, 24-bit
// true-colour image (type 2) with no identification field, no colour map and descriptor 0, which
// the loader reads as bottom-up rows.
struct TgaFields {
    int idLength = 0;
    int colourMapType = 0;
    int imageType = 2;
    int colourMapLength = 0;
    int entryBits = 0;
    int width = 1;
    int height = 1;
    int depth = 24;
    int descriptor = 0;
};

// Writes the 18-byte TGA header in field order, with the colour map's first index and the x and y
// origins fixed at 0, then appends idLength bytes of 0xEE as the identification field; the caller
// appends any colour map and pixel bytes.
Bytes tgaHeader(const TgaFields& f)
{
    Bytes out;
    put8(out, f.idLength);
    put8(out, f.colourMapType);
    put8(out, f.imageType);
    put16(out, 0);
    put16(out, f.colourMapLength);
    put8(out, f.entryBits);
    put16(out, 0);
    put16(out, 0);
    put16(out, f.width);
    put16(out, f.height);
    put8(out, f.depth);
    put8(out, f.descriptor);
    out.resize(out.size() + std::size_t(f.idLength), 0xEE);
    return out;
}

// Copies the image's raw pixel buffer, whose length getRawData reports through size, so byte
// layouts can be compared with EXPECT_EQ.
Bytes rawData(Image* image)
{
    int size = 0;
    const auto* pixels = static_cast<const std::uint8_t*>(image->getRawData(&size));
    return Bytes(pixels, pixels + size);
}

// Returns the channel layout text, such as "B8G8R8", that getFormat produces from the buffer.
std::string formatOf(const Image* image)
{
    char buffer[256];
    return image->getFormat(buffer);
}

// Each test gets its own temporary directory, and SetUp calls ossInit before the test body loads
// or saves anything.
class TgaTest : public ::testing::Test {
protected:
    void SetUp() override { ossInit(); }

    // Writes the bytes to a file in the temporary directory and loads it through loadImage; a null
    // result means the file was refused.
    ImagePtr loadBytes(const Bytes& bytes, const char* name = "file.tga")
    {
        const std::string path = dir.file(name);
        writeBytes(path, bytes);
        return loadImage(path);
    }

    TempDir dir;
};

TEST_F(TgaTest, RowOrderFollowsDescriptorBit5)
{
    // Bit 5 of the descriptor (0x20) marks top-down rows; with 0 the first stored row is the
    // bottom one, so the two 6-byte rows come out swapped.
    for (const int descriptor : {0, 0x20}) {
        TgaFields f;
        f.width = 2;
        f.height = 2;
        f.descriptor = descriptor;
        Bytes file = tgaHeader(f);
        append(file, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        const ImagePtr image = loadBytes(file);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->type(), IMAGE_RGBA24);
        // The loader keeps the file's blue-green-red byte order and reports it as the format
        // instead of reordering the bytes.
        EXPECT_EQ(formatOf(image.get()), "B8G8R8");
        const Bytes expected = descriptor ? Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}
                                          : Bytes{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
        EXPECT_EQ(rawData(image.get()), expected) << "descriptor " << descriptor;
    }
}

// Packets of every length, raw and run, in one row and crossing rows.
TEST_F(TgaTest, RunLengthPacketsOfAllLengths)
{
    // In each packet's header byte the low seven bits hold the pixel count minus one and 0x80
    // marks a run; for each length 1 to 128 the loop writes a raw packet of that many varied
    // pixels, then a run of the same length repeating the complement of the last one.
    Bytes encoded;
    Bytes expected;
    std::uint32_t value = 1;
    for (int length = 1; length <= 128; ++length) {
        put8(encoded, length - 1);
        for (int i = 0; i < length; ++i) {
            // A linear congruential step gives varied 32-bit pixels, so a misplaced byte shows in
            // the comparison.
            value = value * 69069u + 1u;
            put32(encoded, value);
            put32(expected, value);
        }
        put8(encoded, 128 + length - 1);
        put32(encoded, ~value);
        for (int i = 0; i < length; ++i)
            put32(expected, ~value);
    }
    // 2 × (1 + ... + 128) = 16512 pixels, decoded as one row or as 128 rows of 129, where packets
    // straddle row ends.
    const int pixels = int(expected.size() / 4);
    for (const int width : {pixels, 129}) {
        TgaFields f;
        f.imageType = 10;
        f.depth = 32;
        f.width = width;
        f.height = pixels / width;
        // Top-down, so decoded pixels land in file order and expected needs no row reversal.
        f.descriptor = 0x20;
        Bytes file = tgaHeader(f);
        append(file, encoded);
        const ImagePtr image = loadBytes(file);
        ASSERT_TRUE(image);
        EXPECT_EQ(formatOf(image.get()), "B8G8R8A8");
        EXPECT_EQ(rawData(image.get()), expected) << "width " << width;
    }
}

TEST_F(TgaTest, ColourMapsOfEachEntrySize)
{
    struct Case {
        int bits;
        Bytes entry;
        Tallix::cVector4 colour;
    };
    // 1/255, which turns stored bytes into palette floats.
    const float k = 0.003921569f;
    const Case cases[] = {
        {15, {0x1F, 0x7C}, {248 * k, 0, 248 * k, 1}},       // red and blue at full 5 bits
        {16, {0xE0, 0x03}, {0, 248 * k, 0, 1}},              // green
        {24, {10, 20, 30}, {30 * k, 20 * k, 10 * k, 1}},
        {32, {10, 20, 30, 40}, {30 * k, 20 * k, 10 * k, 40 * k}},
    };
    // Each file holds a two-entry map of one entry size, the same entry twice, and a 2 by 1 image
    // of indices 1 and 0, and entry 1 must decode to the expected colour. For 15 and 16 bits the
    // little-endian word 0x7C1F holds 5-bit red 31 and blue 31, and 0x03E0 holds green 31; each 31
    // becomes 248, shifted left three places, and alpha stays 1. 24 and 32-bit entries are stored
    // blue first, so {10, 20, 30} reads as red 30, blue 10.
    for (const Case& c : cases) {
        TgaFields f;
        f.colourMapType = 1;
        f.imageType = 1;
        f.colourMapLength = 2;
        f.entryBits = c.bits;
        f.width = 2;
        f.depth = 8;
        Bytes file = tgaHeader(f);
        append(file, c.entry);
        append(file, c.entry);
        append(file, {1, 0});
        const ImagePtr image = loadBytes(file);
        ASSERT_TRUE(image) << c.bits;
        ASSERT_EQ(image->type(), IMAGE_PAL8);
        const Palette& palette = *image->asPalImage()->palette();
        ASSERT_EQ(palette.getCount(), 2);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(palette.colours[1][i], c.colour[i]) << c.bits << " channel " << i;
        // With a single row, the descriptor's row order cannot move the index.
        EXPECT_EQ(image->asPalImage()->getIndex(0, 0), 1);
    }
}

// Beyond 256 entries the rest of the map is skipped, and entries of a size
// we cannot interpret are skipped whole: the pixels still line up.
TEST_F(TgaTest, LongAndOddColourMapsAreSkippedExactly)
{
    struct Case {
        int length;
        int bits;
        int keptCount;
    };
    // 300 entries of 3 bytes keep 256 and skip the other 44 × 3 bytes; 8-bit and 40-bit entries
    // keep none but still skip 5 and 15 bytes.
    for (const Case c : {Case{300, 24, 256}, Case{5, 8, 0}, Case{3, 40, 0}}) {
        TgaFields f;
        f.colourMapType = 1;
        f.imageType = 1;
        f.colourMapLength = c.length;
        f.entryBits = c.bits;
        f.width = 3;
        f.depth = 8;
        Bytes file = tgaHeader(f);
        // Each entry takes (bits + 7) / 8 whole bytes; the pixel bytes 7, 8, 9 follow the map, so
        // reading them back shows the reader skipped the map's exact length.
        for (int i = 0; i < c.length * ((c.bits + 7) / 8); ++i)
            put8(file, i);
        append(file, {7, 8, 9});
        const ImagePtr image = loadBytes(file);
        ASSERT_TRUE(image) << c.length << "x" << c.bits;
        EXPECT_EQ(image->asPalImage()->palette()->getCount(), c.keptCount);
        EXPECT_EQ(rawData(image.get()), (Bytes{7, 8, 9}));
    }
}

TEST_F(TgaTest, IdentificationFieldAndUnusedMapAreSkipped)
{
    // A true-colour file (type 2) that still declares a four-entry 24-bit map: both the 200-byte
    // identification field and the 12 unused map bytes must be passed before the single pixel.
    TgaFields f;
    f.idLength = 200;
    f.colourMapType = 1;
    f.colourMapLength = 4;
    f.entryBits = 24;
    f.depth = 24;
    f.descriptor = 0x20;
    Bytes file = tgaHeader(f);
    file.resize(file.size() + 12, 0x55);
    append(file, {1, 2, 3});
    const ImagePtr image = loadBytes(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->type(), IMAGE_RGBA24);
    EXPECT_EQ(rawData(image.get()), (Bytes{1, 2, 3}));
}

// The reader says nothing; whoever loads the file reports it.
TEST_F(TgaTest, UnsupportedAndCorruptFilesAreRefusedSilently)
{
    // Each case is a header with no pixel data after it; loading must return null and write
    // nothing to the debug output that DebugCapture collects.
    struct Case {
        const char* what;
        TgaFields fields;
        std::size_t cut; // header bytes kept; 0 keeps all
    };
    // A colour map, when asked for, is one 24-bit entry, so each case turns on its type, depth or
    // size.
    auto fields = [](int type, int depth, int mapType, int width, int height) {
        TgaFields f;
        f.imageType = type;
        f.depth = depth;
        f.colourMapType = mapType;
        f.colourMapLength = mapType ? 1 : 0;
        f.entryBits = 24;
        f.width = width;
        f.height = height;
        return f;
    };
    // Type 15 sets the run-length bit 8 over base type 7; 16384 × 16384 pixels of 4 bytes make 1
    // GiB with no bytes behind them; the truncated case keeps 10 of the 18 header bytes.
    const Case cases[] = {
        {"no image data", fields(0, 24, 0, 1, 1), 0},
        {"type bit 2", fields(4, 24, 0, 1, 1), 0},
        {"type 7", fields(15, 8, 0, 1, 1), 0},
        {"true colour of 8 bits", fields(2, 8, 0, 1, 1), 0},
        {"colour-mapped without map", fields(1, 8, 0, 1, 1), 0},
        {"colour-mapped of 16 bits", fields(1, 16, 1, 1, 1), 0},
        {"grey with a map", fields(3, 8, 1, 1, 1), 0},
        {"grey of 16 bits", fields(3, 16, 0, 1, 1), 0},
        {"zero width", fields(2, 24, 0, 0, 5), 0},
        {"zero height", fields(2, 24, 0, 5, 0), 0},
        {"huge", fields(2, 32, 0, 65535, 65535), 0},
        {"header alone claims 1 GB", fields(2, 32, 0, 16384, 16384), 0},
        {"coded header alone claims 1 GB", fields(10, 32, 0, 16384, 16384), 0},
        {"truncated header", fields(2, 24, 0, 1, 1), 10},
    };
    for (const Case& c : cases) {
        Bytes file = tgaHeader(c.fields);
        if (c.cut)
            file.resize(c.cut);
        DebugCapture capture;
        EXPECT_FALSE(loadBytes(file)) << c.what;
        EXPECT_EQ(capture.text(), "") << c.what;
    }
}

// Only the fixed header must be whole: a file cut in its identification
// field or colour map loads, with what is missing read as zero.
TEST_F(TgaTest, FilesCutAfterTheHeaderLoad)
{
    // PIL writes a 4 by 3 palettised image whose palette entry i is (3i, 3i+1, 3i+2) mod 256, so
    // entry 1 has red 3.
    const std::string pil = "import sys\nfrom PIL import Image\n"
                            "im=Image.new('P',(4,3))\nim.putpalette([i % 256 for i in range(768)])\n"
                            "im.putdata([i * 7 for i in range(12)])\nim.save(sys.argv[1])\n";
    const std::string made = dir.file("pil.tga");
    ASSERT_EQ(runTool({VESK_PYTHON, "-c", pil, made}), 0);
    Bytes mapped = readBytes(made);
    // Byte 1 is the colour-map type; this makes sure the cut below falls in a file that has a map.
    ASSERT_EQ(mapped[1], 1) << "PIL wrote a colour map";
    // Keeps the header and the 30 bytes after it; the test expects every pixel index of the result
    // to read 0.
    mapped.resize(18 + 30);

    TgaFields f;
    f.idLength = 200;
    f.width = 2;
    f.height = 2;
    // tgaHeader already appended 200 identification bytes; shrinking to 68 bytes cuts the file 50
    // bytes into that field, before any pixel.
    Bytes identified = tgaHeader(f);
    identified.resize(18 + 50, 0x11);

    for (const Bytes& file : {mapped, identified}) {
        DebugCapture capture;
        const ImagePtr image = loadBytes(file);
        // On failure, prints whatever the loader wrote to the debug output.
        ASSERT_TRUE(image) << capture.text();
        for (const std::uint8_t byte : rawData(image.get()))
            EXPECT_EQ(byte, 0);
    }
    // Reloads the cut PIL file to check the palette entries that lie before the cut.
    const ImagePtr image = loadBytes(mapped);
    ASSERT_TRUE(image);
    PalImage* const palettised = image->asPalImage();
    ASSERT_TRUE(palettised);
    EXPECT_NEAR(palettised->palette()->colours[1][0], 3 / 255.0f, 1e-6f) << "entries that arrived are kept";
}

// Whatever the file lacks stays zero, plain or coded.
TEST_F(TgaTest, TruncatedPixelsAreZero)
{
    // 4 by 4 at 24 bits is 48 bytes; each file supplies only 15, five pixels of 0xAB, and
    // everything after must be zero.
    for (const int type : {2, 10}) {
        TgaFields f;
        f.imageType = type;
        f.width = 4;
        f.height = 4;
        f.depth = 24;
        f.descriptor = 0x20;
        Bytes file = tgaHeader(f);
        if (type == 2) {
            file.resize(file.size() + 15, 0xAB);
        } else {
            // 0x84 is a run of 5 pixels of AB AB AB; the following 0x00 opens a raw packet of one
            // pixel whose bytes are missing.
            append(file, {0x84, 0xAB, 0xAB, 0xAB, 0x00});
        }
        const ImagePtr image = loadBytes(file);
        ASSERT_TRUE(image);
        const Bytes data = rawData(image.get());
        for (std::size_t i = 0; i < data.size(); ++i)
            ASSERT_EQ(data[i], i < 15 ? 0xAB : 0) << "type " << type << " byte " << i;
    }
}

// A large image loads only when the bytes left could encode a quarter of
// it at the best ratio: all raw pixels, or run packets of 128.
TEST_F(TgaTest, CutLargeFilesLoadWhileTheyHoldAQuarterOfTheirPixels)
{
    struct Case {
        int type;
        std::size_t dataBytes;
        bool loads;
    };
    const int side = 512; // 262144 pixels, four times the allowance for small images
    // Raw: 512 × 512 × 3 / 4 = 196608 bytes, 65536 pixels, exactly a quarter. Coded: 0xFF is a run
    // of 128 pixels in 4 bytes, so 512 packets make 65536 pixels from 2048 bytes.
    const Case cases[] = {
        {2, side * side * 3 / 4, true},      // raw, a quarter present
        {2, side * side * 3 / 4 - 3, false}, // one pixel less
        {10, 512 * 4, true},                 // 512 run packets of 128 pixels
        {10, 511 * 4, false},
    };
    for (const Case& c : cases) {
        TgaFields f;
        f.imageType = c.type;
        f.width = side;
        f.height = side;
        f.depth = 24;
        f.descriptor = 0x20;
        Bytes file = tgaHeader(f);
        const Bytes packet = {0xFF, 1, 2, 3};
        // Raw files are filled with 0xAB; coded files repeat the 4-byte run packet of colour 1, 2,
        // 3.
        for (std::size_t i = 0; i < c.dataBytes; ++i)
            file.push_back(c.type == 2 ? 0xAB : packet[i % 4]);
        const ImagePtr image = loadBytes(file);
        EXPECT_EQ(bool(image), c.loads) << c.type << " " << c.dataBytes;
        if (!image)
            continue;
        // Either way the first quarter of the rows arrived.
        const std::size_t filled = std::size_t(side) * side * 3 / 4;
        const Bytes data = rawData(image.get());
        EXPECT_EQ(data[filled - 1], c.type == 2 ? 0xAB : 3) << c.type;
        EXPECT_EQ(data[filled], 0) << "the missing rows are zero";
    }
}

TEST_F(TgaTest, PalettisedImagesSaveAndLoadBack)
{
    // A 5 by 3 indexed image with three entries, two of them outside the 0 to 1 range, and indices
    // cycling as (x + y) mod 3.
    ImagePtr source(createImage(IMAGE_PAL8, 5, 3, nullptr, nullptr, 0));
    Palette& palette = *source->asPalImage()->palette();
    palette.setCount(3);
    palette.colours[0] = {0.1f, 0.2f, 0.3f, 1.0f};
    palette.colours[1] = {1.0f, 0.5f, 0.0f, 0.25f};
    palette.colours[2] = {1.5f, -1.0f, 0.999f, 0.0f};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            source->asPalImage()->setIndex(x, y, (x + y) % 3);
    const std::string path = dir.file("pal.tga");
    ASSERT_TRUE(source->save(path.c_str()));
    const ImagePtr loaded = loadImage(path);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->type(), IMAGE_PAL8);
    EXPECT_EQ(rawData(loaded.get()), rawData(source.get()));
    const Palette& back = *loaded->asPalImage()->palette();
    ASSERT_EQ(back.getCount(), 3);
    // The test expects each channel times 255, truncated and clamped to 0..255: 0.3 gives 76 from
    // 76.5, 0.25 gives 63, 0.999 gives 254, 1.5 gives 255 and -1 gives 0.
    const int bytes[3][4] = {{25, 51, 76, 255}, {255, 127, 0, 63}, {255, 0, 254, 0}};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(byteFromFloat(back.colours[i][c]), bytes[i][c]) << i << "," << c;
}

TEST_F(TgaTest, TrueColourIsWrittenAs32BitsBottomUp)
{
    // Stored as R8G8B8, with no alpha channel.
    ImagePtr source(createImage(IMAGE_RGBA24, 2, 2, "R8G8B8", nullptr, 0));
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::memcpy(source->getRawData(nullptr), pixels.data(), pixels.size());
    const std::string path = dir.file("rgb.tga");
    ASSERT_TRUE(source->save(path.c_str()));
    const Bytes file = readBytes(path);
    // 18 header bytes plus four pixels of 4 bytes; byte 2 is image type 2, byte 16 the depth of
    // 32, and byte 17 the descriptor, 0 meaning bottom-up rows.
    ASSERT_EQ(file.size(), 18u + 16u);
    EXPECT_EQ(file[2], 2);
    EXPECT_EQ(file[16], 32);
    EXPECT_EQ(file[17], 0);
    // Bottom row first, as blue, green, red, alpha 255.
    EXPECT_EQ(Bytes(file.begin() + 18, file.end()),
              (Bytes{9, 8, 7, 255, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255}));
}

TEST_F(TgaTest, OversizedImagesAreNotWritten)
{
    // Width and height are 16-bit header fields, so 65536 in either cannot be stored; saving must
    // fail and readBytes must find nothing in big.tga.
    for (const auto& [w, h] : {std::pair{65536, 1}, std::pair{1, 65536}}) {
        ImagePtr image(createImage(IMAGE_RGBA8, w, h, "L8", nullptr, 0));
        ASSERT_TRUE(image);
        EXPECT_FALSE(image->save(dir.file("big.tga").c_str()));
        EXPECT_TRUE(readBytes(dir.file("big.tga")).empty());
    }
}

// Files written by ImageMagick, PIL and netpbm load to the pixels they were
// made from and to the tools' own dumps.
TEST_F(TgaTest, ToolFilesLoadToTheirPixels)
{
    const int w = 37;
    const int h = 11;
    struct Case {
        const char* what;
        std::vector<std::string> command; // SRC and OUT stand for the files
        bool opaque;
        bool grey;
        int colours;
        int imageType;
    };
    // imageType is the type byte each tool is expected to write: 2 true colour, 3 grey, 1
    // colour-mapped, 10 run-length true colour; opaque, grey and colours shape the source pattern
    // for that format.
    const Case cases[] = {
        {"IM 32 bits", {"convert-im6.q16", "SRC", "-orient", "TopLeft", "OUT"}, false, false, 0, 2},
        {"IM 24 bits", {"convert-im6.q16", "SRC", "-alpha", "off", "-orient", "TopLeft", "OUT"}, true, false, 0, 2},
        {"IM grey", {"convert-im6.q16", "SRC", "-colorspace", "Gray", "-type", "Grayscale", "-orient", "TopLeft", "OUT"}, true, true, 0, 3},
        {"IM palette", {"convert-im6.q16", "SRC", "-type", "Palette", "-orient", "TopLeft", "OUT"}, true, false, 40, 1},
        {"IM RLE", {"convert-im6.q16", "SRC", "-compress", "RLE", "-orient", "TopLeft", "OUT"}, false, false, 0, 10},
        {"PIL RLE",
         {VESK_PYTHON, "-c",
          "import sys\nfrom PIL import Image\nw,h=37,11\nd=open(sys.argv[1],'rb').read()\n"
          "Image.frombytes('RGBA',(w,h),d).save(sys.argv[2],compression='tga_rle')",
          "SRC_RAW", "OUT"},
         false, false, 0, 10},
        {"pamtotga", {"sh-pamtotga"}, true, false, 0, 10},
        {"pamtotga -norle", {"sh-pamtotga", "-norle"}, true, false, 0, 2},
    };
    for (const Case& c : cases) {
        Bytes source = patternRGBA(w, h, c.opaque, c.colours);
        // Copies red into green and blue so the pixels are already grey before the grey
        // conversion.
        if (c.grey)
            for (std::size_t i = 0; i < source.size(); i += 4)
                source[i + 1] = source[i + 2] = source[i];
        const std::string raw = writeRawRGBA(dir.path(), source);
        const std::string out = dir.file("tool.tga");
        // Removes the previous case's output so a tool that writes nothing cannot pass with an old
        // file.
        unlink(out.c_str());
        std::vector<std::string> command = c.command;
        // pamtotga reads a PPM made by ImageMagick and writes the TGA to standard output, which is
        // captured and saved; words after the marker are passed on as its options.
        if (command[0] == "sh-pamtotga") {
            const std::string ppm = dir.file("source.ppm");
            ASSERT_EQ(runTool({"convert-im6.q16", "-size", "37x11", "-depth", "8", "rgba:" + raw, "ppm:" + ppm}), 0);
            std::string tga;
            std::vector<std::string> pamtotga = {"pamtotga", "-rgb", ppm};
            pamtotga.insert(pamtotga.end(), command.begin() + 1, command.end());
            ASSERT_EQ(runTool(pamtotga, &tga), 0);
            writeBytes(out, Bytes(tga.begin(), tga.end()));
        } else {
            // Replaces the placeholders: SRC becomes an ImageMagick rgba: input, SRC_RAW the bare
            // raw path for the Python script, OUT the output file.
            for (std::string& word : command) {
                if (word == "SRC")
                    word = "rgba:" + raw;
                if (word == "SRC_RAW")
                    word = raw;
                if (word == "OUT")
                    word = out;
            }
            if (command[0] == "convert-im6.q16")
                command.insert(command.begin() + 1, {"-size", "37x11", "-depth", "8"});
            ASSERT_EQ(runTool(command), 0) << c.what;
        }
        const Bytes file = readBytes(out);
        ASSERT_GT(file.size(), 18u) << c.what;
        // Byte 2 of the header is the image type the tool chose.
        EXPECT_EQ(file[2], c.imageType) << c.what;
        const ImagePtr image = loadImage(out);
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(rgbaOf(image.get()), source) << c.what;
        // The decoded pixels must match both the source and ImageMagick's own decoding of the same
        // file.
        EXPECT_EQ(rgbaOf(image.get()), magickRGBA(out)) << c.what;
    }
}

// tgatoppm judges orientation apart from ImageMagick.
TEST_F(TgaTest, TgatoppmAgreesOnBottomUpFiles)
{
    // save writes true colour bottom-up, as the test above checks, so tgatoppm's top-down output
    // must put the rows back in source order.
    ImagePtr source(createImage(IMAGE_RGBA24, 3, 2, "R8G8B8", nullptr, 0));
    const Bytes pixels = {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::memcpy(source->getRawData(nullptr), pixels.data(), pixels.size());
    const std::string path = dir.file("judge.tga");
    ASSERT_TRUE(source->save(path.c_str()));
    std::string ppm;
    ASSERT_EQ(runTool({"tgatoppm", path}, &ppm), 0);
    ASSERT_GE(ppm.size(), pixels.size());
    // The binary PPM raster is the last 18 bytes of the output, after its text header.
    EXPECT_EQ(Bytes(ppm.end() - std::ptrdiff_t(pixels.size()), ppm.end()), pixels);
}

// Our files open in ImageMagick at the right size with no differing pixel.
TEST_F(TgaTest, SavedFilesCompareEqualInImageMagick)
{
    const int w = 19;
    const int h = 7;
    const Bytes rgba = patternRGBA(w, h, false);
    ImagePtr rgbaImage(createImage(IMAGE_RGBA32, w, h, "R8G8B8A8", nullptr, 0));
    std::memcpy(rgbaImage->getRawData(nullptr), rgba.data(), rgba.size());

    // Each float pixel is its byte plus 0.5 over 255, the middle of that byte's range, so
    // converting back gives the same byte whether the conversion rounds or truncates.
    ImagePtr floatImage(createImage(IMAGE_FLOAT, w, h, nullptr, nullptr, 0));
    ImagePtr palImage(createImage(IMAGE_PAL8, w, h, nullptr, nullptr, 0));
    Palette& palette = *palImage->asPalImage()->palette();
    // Sixteen entries with red i × 16 and green 255 − i as bytes; blue 0.5 is expected as 127 and
    // alpha as 255 in palRGBA.
    palette.setCount(16);
    for (int i = 0; i < 16; ++i)
        palette.colours[i] = {i * 16 * 0.003921569f, (255 - i) * 0.003921569f, 0.5f, 1.0f};
    Bytes palRGBA;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &rgba[std::size_t(y * w + x) * 4];
            floatImage->asPixelImage()->setPixel(
                x, y, {(p[0] + 0.5f) / 255.0f, (p[1] + 0.5f) / 255.0f, (p[2] + 0.5f) / 255.0f, (p[3] + 0.5f) / 255.0f});
            // Index (3x + y) mod 16 varies along both axes.
            const int index = (x * 3 + y) % 16;
            palImage->asPalImage()->setIndex(x, y, index);
            put8(palRGBA, byteFromFloat(palette.colours[index][0]));
            put8(palRGBA, byteFromFloat(palette.colours[index][1]));
            put8(palRGBA, 127);
            put8(palRGBA, 255);
        }
    }
    struct Case {
        const char* name;
        Image* image;
        const Bytes* pixels;
    };
    for (const Case& c : {Case{"rgba", rgbaImage.get(), &rgba}, Case{"float", floatImage.get(), &rgba},
                          Case{"pal", palImage.get(), &palRGBA}}) {
        const std::string path = dir.file(std::string(c.name) + ".tga");
        ASSERT_TRUE(c.image->save(path.c_str())) << c.name;
        std::string size;
        // identify prints the width and height the saved file claims.
        ASSERT_EQ(runTool({"identify-im6.q16", "-format", "%w %h", path}, &size), 0);
        EXPECT_EQ(size, "19 7") << c.name;
        const std::string reference = dir.file("reference.png");
        // The reference PNG is built from the expected pixels, not from the saved file.
        writeRawRGBA(dir.path(), *c.pixels);
        ASSERT_EQ(runTool({"convert-im6.q16", "-size", "19x7", "-depth", "8", "rgba:" + dir.file("source.rgba"),
                           reference}),
                  0);
        // ImageMagick 6.9 leaves colour-mapped rows in stored order until
        // -auto-orient; compare exits with 0 when no pixel differs.
        const std::string oriented = dir.file("oriented.miff");
        ASSERT_EQ(runTool({"convert-im6.q16", path, "-auto-orient", oriented}), 0);
        EXPECT_EQ(runTool({"compare-im6.q16", "-metric", "AE", oriented, reference, "null:"}), 0) << c.name;
        // The raw RGBA ImageMagick decodes straight from the saved file, with no reorientation,
        // must also equal the expected bytes.
        EXPECT_EQ(magickRGBA(path), *c.pixels) << c.name;
    }
}

} // namespace
