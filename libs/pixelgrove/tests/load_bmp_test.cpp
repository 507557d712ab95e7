// BMP reading, judged by hand-made files, ImageMagick, PIL and netpbm.
#include "image_file_test_util.h"
#include "test_support.h"

#include "pixelgrove/load_bmp.h"
#include "pixelgrove/pal_image.h"

#include "oss_wrapper.h"

#include "oss_factory.h"

#include <gtest/gtest.h>

using namespace imageFileTest;
using pixelgroveTest::DebugCapture;
using pixelgroveTest::TempDir;

namespace {

// Header values for bmpFile; the defaults describe a 1x1, 24-bit, uncompressed file with the
// 40-byte info header.
struct BmpFields {
    int infoSize = 40;
    int width = 1;
    int height = 1;
    int bits = 24;
    int compression = 0;
    int paletteEntries = 0;
    int extraOffset = 0; // added to the data offset
};

// Headers and a palette whose entry i is (i, 2i, 3i) in blue, green, red.
Bytes bmpFile(const BmpFields& f, const Bytes& pixels)
{
    // A 12-byte core header uses 3-byte palette entries and any other size uses 4. The fourth byte
    // is 0x77, and the palette tests still expect alpha 1.0.
    const int entrySize = f.infoSize == 12 ? 3 : 4;
    // The data offset is the 14-byte file header, the info header, the palette, then extraOffset
    // bytes of gap; the defaults give 14 + 40 = 54.
    const int offset = 14 + f.infoSize + f.paletteEntries * entrySize + f.extraOffset;
    Bytes out;
    // 0x4D42 written little-endian is the "BM" signature; the file size and reserved fields are
    // left zero.
    put16(out, 0x4D42);
    put32(out, 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, std::uint32_t(offset));
    put32(out, std::uint32_t(f.infoSize));
    // The core header has 16-bit width and height fields, so only the low 16 bits of these values
    // are written.
    if (f.infoSize == 12) {
        put16(out, f.width);
        put16(out, f.height);
        put16(out, 1);
        put16(out, f.bits);
    } else {
        put32(out, std::uint32_t(f.width));
        put32(out, std::uint32_t(f.height));
        put16(out, 1);
        put16(out, f.bits);
        // Compression is followed by five 32-bit fields left zero, and an info size above 40 is
        // padded with zeros up to its length.
        put32(out, std::uint32_t(f.compression));
        for (int i = 0; i < 5; ++i)
            put32(out, 0);
        out.resize(out.size() + std::size_t(f.infoSize - 40), 0);
    }
    // Entry i is blue i, green 2i, red 3i; with up to 300 entries these exceed a byte, and the
    // tests compare them modulo 256.
    for (int i = 0; i < f.paletteEntries; ++i) {
        put8(out, i);
        put8(out, 2 * i);
        put8(out, 3 * i);
        if (entrySize == 4)
            put8(out, 0x77);
    }
    // The gap between the palette and the pixels that extraOffset asks for.
    out.resize(out.size() + std::size_t(f.extraOffset), 0);
    append(out, pixels);
    return out;
}

// Copies the image's own storage as getRawData reports it, so the tests see the stored byte order
// and row order with nothing converted.
Bytes rawData(Image* image)
{
    int size = 0;
    const auto* pixels = static_cast<const std::uint8_t*>(image->getRawData(&size));
    return Bytes(pixels, pixels + size);
}

class BmpTest : public ::testing::Test {
protected:
    void SetUp() override { ossInit(); }

    ImagePtr loadBytes(const Bytes& bytes)
    {
        const std::string path = dir.file("file.bmp");
        writeBytes(path, bytes);
        return loadImage(path);
    }

    TempDir dir;
};

TEST_F(BmpTest, RowsArePaddedAndStoredBottomUp)
{
    BmpFields f;
    f.width = 3;
    f.height = 2;
    // Three 3-byte pixels make a 9-byte row, padded with three 0x0F bytes to 12. The file's first
    // row is the bottom one, so the image begins with 11..19, drops the padding and keeps the
    // file's byte order, B8G8R8.
    const Bytes file = bmpFile(f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xF, 0xF, 0xF, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0xF, 0xF, 0xF});
    const ImagePtr image = loadBytes(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->type(), IMAGE_RGBA24);
    char format[256];
    EXPECT_STREQ(image->getFormat(format), "B8G8R8");
    EXPECT_EQ(rawData(image.get()), (Bytes{11, 12, 13, 14, 15, 16, 17, 18, 19, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// A negative height stores the top row first.
TEST_F(BmpTest, NegativeHeightIsTopDown)
{
    BmpFields f;
    f.width = 1;
    f.height = -2;
    f.bits = 32;
    // One 32-bit pixel a row; with a negative height the rows keep their file order and the stored
    // height is 2.
    const ImagePtr image = loadBytes(bmpFile(f, {1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(rawData(image.get()), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(BmpTest, PalettisedDepthsUnpackWholeWords)
{
    struct Case {
        int bits;
        int width;
        int entries;
        Bytes pixels;
        Bytes indices;
    };
    Bytes indices33(33, 0);
    indices33[0] = 1;
    indices33[32] = 1;
    // Every depth expands to one index byte a pixel. At 1 bit, 33 pixels need 5 bytes padded to 8,
    // so pixel 32 is the top bit of the second word. At 4 bits the high nibble is the left pixel:
    // 0x01 gives 0 then 1, and 0xF0 gives pixel 8 the index 15.
    const Case cases[] = {
        // 33 pixels: the last comes from the top bit of the second word.
        {1, 33, 2, {0x80, 0, 0, 0, 0x80, 0, 0, 0}, indices33},
        {4, 9, 16, {0x01, 0x23, 0x45, 0x67, 0xF0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 15}},
        {8, 5, 256, {9, 8, 7, 6, 255, 0, 0, 0}, {9, 8, 7, 6, 255}},
    };
    for (const Case& c : cases) {
        BmpFields f;
        f.width = c.width;
        f.bits = c.bits;
        f.paletteEntries = c.entries;
        const ImagePtr image = loadBytes(bmpFile(f, c.pixels));
        ASSERT_TRUE(image) << c.bits;
        ASSERT_EQ(image->type(), IMAGE_PAL8);
        EXPECT_EQ(rawData(image.get()), c.indices) << c.bits;
        const Palette& palette = *image->asPalImage()->palette();
        ASSERT_EQ(palette.getCount(), c.entries);
        // Channel 0 (red) of the last entry came from the third byte, 3*last, and channel 2 (blue)
        // from the first byte; the fourth byte does not become alpha.
        const int last = c.entries - 1;
        EXPECT_EQ(byteFromFloat(palette.colours[last][0]), (3 * last) & 255);
        EXPECT_EQ(byteFromFloat(palette.colours[last][2]), last & 255);
        EXPECT_EQ(palette.colours[last][3], 1.0f);
    }
}

TEST_F(BmpTest, PaletteLayouts)
{
    struct Case {
        const char* what;
        BmpFields fields;
        int keptCount;
    };
    // 14 + 12 + 256 * 3 gives the 794-byte offset.
    BmpFields core;
    core.infoSize = 12;
    core.bits = 8;
    core.paletteEntries = 256; // data offset 794
    // More entries than 8 bits can index: 256 are kept, yet the pixel is still read at the offset
    // past all 300.
    BmpFields large;
    large.bits = 8;
    large.paletteEntries = 300;
    // A 24-bit file carrying a 3-entry palette and 2 gap bytes: the palette is skipped and the
    // pixel is read at the header's offset, giving 200, 201, 202.
    BmpFields trueColourWithPalette;
    trueColourWithPalette.paletteEntries = 3;
    trueColourWithPalette.extraOffset = 2;
    for (const Case& c : {Case{"12-byte header", core, 256}, Case{"300 entries", large, 256},
                          Case{"24 bits with a palette", trueColourWithPalette, -1}}) {
        // For the 8-bit cases only the first byte is the index and the rest is row padding.
        const Bytes pixels = {200, 201, 202, 0};
        const ImagePtr image = loadBytes(bmpFile(c.fields, pixels));
        ASSERT_TRUE(image) << c.what;
        if (c.keptCount < 0) {
            EXPECT_EQ(rawData(image.get()), (Bytes{200, 201, 202})) << c.what;
            continue;
        }
        EXPECT_EQ(image->asPalImage()->palette()->getCount(), c.keptCount) << c.what;
        EXPECT_EQ(rawData(image.get()), (Bytes{200})) << c.what;
        EXPECT_EQ(byteFromFloat(image->asPalImage()->palette()->colours[255][2]), 255) << c.what;
    }
}

// The reader says nothing; whoever loads the file reports it.
TEST_F(BmpTest, RefusedFilesGiveNullSilently)
{
    struct Case {
        const char* what;
        Bytes file;
    };
    BmpFields rle;
    rle.bits = 8;
    rle.compression = 1;
    BmpFields v5;
    v5.infoSize = 124;
    BmpFields zeroWidth;
    zeroWidth.width = 0;
    BmpFields huge;
    huge.width = 100000;
    huge.height = 100000;
    BmpFields mostNegative;
    mostNegative.height = int(0x80000000u);
    BmpFields claims;
    // 16384 squared pixels at 3 bytes is 768 MiB with 3 bytes present. At 1 bit a row is 2048
    // bytes, 32 MiB in all, and the file holds a fifth of that.
    claims.width = 16384;
    claims.height = 16384;
    BmpFields claimsBits = claims;
    claimsBits.bits = 1;
    // A wrong first byte breaks the signature; 30 bytes end inside the info header.
    Bytes badMagic = bmpFile(BmpFields{}, {1, 2, 3, 0});
    badMagic[0] = 'X';
    Bytes truncated = bmpFile(BmpFields{}, {});
    truncated.resize(30);
    const Case cases[] = {
        {"RLE8", bmpFile(rle, {})},       {"124-byte header", bmpFile(v5, {})},
        {"zero width", bmpFile(zeroWidth, {})}, {"huge", bmpFile(huge, {})},
        {"height -2^31", bmpFile(mostNegative, {})}, {"magic", badMagic},
        {"truncated header", truncated},
        {"headers alone claim 768 MB", bmpFile(claims, {1, 2, 3})},
        // 1 bit a pixel: 8 MB of rows, of which a quarter is not there.
        {"1-bit rows cut to a fifth", bmpFile(claimsBits, Bytes(16384 * 16384 / 8 / 5, 0x55))},
    };
    // Each refused file must also leave the debug output empty.
    for (const Case& c : cases) {
        DebugCapture capture;
        EXPECT_FALSE(loadBytes(c.file)) << c.what;
        EXPECT_EQ(capture.text(), "") << c.what;
    }
}

TEST_F(BmpTest, TruncatedPixelsAreZero)
{
    BmpFields f;
    f.width = 2;
    f.height = 3;
    // Rows of 2 pixels are 6 bytes padded to 8. The 10 bytes fill the bottom row and 2 bytes of
    // the middle row. The top row, stored last, is all zero, the middle row is 9, 9 and then
    // zeros, and the bottom row is 1..6.
    const ImagePtr image = loadBytes(bmpFile(f, {1, 2, 3, 4, 5, 6, 0, 0, 9, 9}));
    ASSERT_TRUE(image);
    EXPECT_EQ(rawData(image.get()), (Bytes{0, 0, 0, 0, 0, 0, 9, 9, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6}));
}

// PIL's files cut in their last row's fill bytes keep every pixel; cut in
// the palette they still load, with the missing entries zero.
TEST_F(BmpTest, CutFilesKeepTheBytesTheyHold)
{
    // The script builds a 5x3 RGB image from bytes 1..45, optionally quantises it to 8 colours,
    // saves a BMP and dumps PIL's RGBA conversion.
    const std::string pil = "import sys\nfrom PIL import Image\nmode,out,dump=sys.argv[1:4]\n"
                            "im=Image.frombytes('RGB',(5,3),bytes(range(1,46)))\n"
                            "im=im.quantize(8) if mode=='P' else im\n"
                            "im.save(out)\nopen(dump,'wb').write(im.convert('RGBA').tobytes())\n";
    struct Case {
        const char* mode;
        std::size_t cut; // bytes taken off the end
    };
    // A 24-bit row is 15 bytes padded to 16 and an 8-bit row is 5 padded to 8. The last stored row
    // is the top one, so cutting 1 or 3 bytes removes only its fill.
    for (const Case& c : {Case{"RGB", 1}, Case{"P", 1}, Case{"P", 3}}) {
        const std::string out = dir.file("pil.bmp");
        const std::string dump = dir.file("pil.rgba");
        ASSERT_EQ(runTool({VESK_PYTHON, "-c", pil, c.mode, out, dump}), 0) << c.mode;
        Bytes file = readBytes(out);
        file.resize(file.size() - c.cut);
        const ImagePtr image = loadBytes(file);
        ASSERT_TRUE(image) << c.mode << " " << c.cut;
        EXPECT_EQ(rgbaOf(image.get()), readBytes(dump)) << c.mode << " " << c.cut;
    }

    // Cut two bytes into palette entry 10: 54 bytes of headers, 10 whole entries, then entry 10's
    // blue and green. Entry 9's red is 3 * 9 = 27, and entry 10's red and all of entry 11 are
    // zero.
    BmpFields f;
    f.bits = 8;
    f.paletteEntries = 256;
    Bytes file = bmpFile(f, {7, 0, 0, 0});
    file.resize(54 + 4 * 10 + 2);
    const ImagePtr image = loadBytes(file);
    ASSERT_TRUE(image);
    const Palette& palette = *image->asPalImage()->palette();
    EXPECT_NEAR(palette.colours[9][0], 27 / 255.0f, 1e-6f);
    EXPECT_NEAR(palette.colours[10][2], 10 / 255.0f, 1e-6f) << "the two bytes of entry 10 that arrived";
    EXPECT_EQ(palette.colours[10][0], 0.0f);
    EXPECT_EQ(palette.colours[11][2], 0.0f);
    // The pixel lies past the end of the cut file, so its index reads as 0.
    EXPECT_EQ(rawData(image.get()), Bytes{0});
}

TEST_F(BmpTest, ReadFileHeaderChecksTheMagic)
{
    const std::string path = dir.file("header.bmp");
    writeBytes(path, bmpFile(BmpFields{}, {}));
    ossInit();
    Loader loader(path.c_str());
    BmpFileHeader header;
    // readBmpFileHeader reads the 14-byte file header. It returns 0 with the signature and the
    // 54-byte data offset, and -1 for a loader on a missing file.
    EXPECT_EQ(readBmpFileHeader(loader, header), 0);
    EXPECT_EQ(header.magic, 0x4D42);
    EXPECT_EQ(header.dataOffset, 54u);
    Loader wrong(dir.file("missing.bmp").c_str());
    EXPECT_EQ(readBmpFileHeader(wrong, header), -1);
}

// Files written by ImageMagick, PIL and netpbm load to the pixels they were
// made from and agree with the tools' own dumps.
TEST_F(BmpTest, ToolFilesLoadToTheirPixels)
{
    // A 37-pixel row is not a multiple of 4 bytes at 4, 8 or 24 bits, so each file has row
    // padding.
    const int w = 37;
    const int h = 11;
    // The script reads the raw RGBA source and converts it to the requested mode, thresholding
    // grey at 127 for mode 1. It saves a BMP and dumps what PIL reads back from that file.
    const std::string pil =
        "import sys\nfrom PIL import Image\nsrc,mode,out,dump=sys.argv[1:5]\n"
        "im=Image.frombytes('RGBA',(37,11),open(src,'rb').read())\n"
        "im=im.convert(mode) if mode!='1' else im.convert('L').point(lambda v:255*(v>127)).convert('1')\n"
        "im.save(out)\nopen(dump,'wb').write(Image.open(out).convert('RGBA').tobytes())\n";
    struct Case {
        const char* what;
        std::vector<std::string> command; // SRC, SRCPPM, OUT and DUMP stand for files
        bool opaque;
        int colours;
        int bits;
        bool toolDumpIsJudge; // else the source pixels are
    };
    // colours caps the pattern's distinct colours, so 12 and 9 fit a 4-bit palette and 100 and 70
    // fit 8 bits. PIL's 1, L and P conversions alter the pixels, so the tool's dump is the judge
    // for those.
    const Case cases[] = {
        {"BMP3 24", {"convert-im6.q16", "SRC", "-alpha", "off", "BMP3:OUT"}, true, 0, 24, false},
        {"BMP3 32", {"convert-im6.q16", "SRC", "-define", "bmp3:alpha=true", "BMP3:OUT"}, false, 0, 32, false},
        {"BMP2 24", {"convert-im6.q16", "SRC", "-alpha", "off", "BMP2:OUT"}, true, 0, 24, false},
        {"BMP3 4-bit", {"convert-im6.q16", "SRC", "-alpha", "off", "-type", "Palette", "-compress", "None", "BMP3:OUT"},
         true, 12, 4, false},
        {"BMP3 8-bit", {"convert-im6.q16", "SRC", "-alpha", "off", "-type", "Palette", "-compress", "None", "BMP3:OUT"},
         true, 100, 8, false},
        {"PIL 1", {VESK_PYTHON, "-c", pil, "SRCRAW", "1", "OUT", "DUMP"}, true, 0, 1, true},
        {"PIL L", {VESK_PYTHON, "-c", pil, "SRCRAW", "L", "OUT", "DUMP"}, true, 0, 8, true},
        {"PIL P", {VESK_PYTHON, "-c", pil, "SRCRAW", "P", "OUT", "DUMP"}, true, 0, 8, true},
        {"PIL RGB", {VESK_PYTHON, "-c", pil, "SRCRAW", "RGB", "OUT", "DUMP"}, true, 0, 24, false},
        {"PIL RGBA", {VESK_PYTHON, "-c", pil, "SRCRAW", "RGBA", "OUT", "DUMP"}, false, 0, 32, false},
        {"ppmtobmp 4", {"ppmtobmp", "-bpp=4", "SRCPPM"}, true, 9, 4, false},
        {"ppmtobmp 8", {"ppmtobmp", "-bpp=8", "SRCPPM"}, true, 70, 8, false},
        {"ppmtobmp 24", {"ppmtobmp", "-bpp=24", "SRCPPM"}, true, 0, 24, false},
    };
    for (const Case& c : cases) {
        // The same source is written raw and also converted to a PPM for ppmtobmp.
        const Bytes source = patternRGBA(w, h, c.opaque, c.colours);
        const std::string raw = writeRawRGBA(dir.path(), source);
        const std::string ppm = dir.file("source.ppm");
        ASSERT_EQ(runTool({"convert-im6.q16", "-size", "37x11", "-depth", "8", "rgba:" + raw, "ppm:" + ppm}), 0);
        const std::string out = dir.file("tool.bmp");
        const std::string dump = dir.file("dump.rgba");
        // Deleting the previous case's output means a tool that writes nothing fails the size
        // check rather than passing on old bytes.
        unlink(out.c_str());
        std::vector<std::string> command = c.command;
        // OUT can be part of a word such as BMP3:OUT, so only those three letters are replaced.
        for (std::string& word : command) {
            if (word == "SRC")
                word = "rgba:" + raw;
            else if (word == "SRCRAW")
                word = raw;
            else if (word == "SRCPPM")
                word = ppm;
            else if (word == "DUMP")
                word = dump;
            else if (word.find("OUT") != std::string::npos)
                word.replace(word.find("OUT"), 3, out);
        }
        // ImageMagick needs the size and depth to read the raw source.
        if (command[0] == "convert-im6.q16")
            command.insert(command.begin() + 1, {"-size", "37x11", "-depth", "8"});
        std::string written;
        ASSERT_EQ(runTool(command, &written), 0) << c.what;
        // ppmtobmp writes the BMP to standard output, so the captured text becomes the file.
        if (command[0] == "ppmtobmp")
            writeBytes(out, Bytes(written.begin(), written.end()));
        const Bytes file = readBytes(out);
        ASSERT_GT(file.size(), 30u) << c.what;
        // Byte 14 is the low byte of the info header size. Bits per pixel sits at 24 after a core
        // header (14 + 4 + 2 + 2 + 2) and at 28 after larger ones (14 + 4 + 4 + 4 + 2).
        EXPECT_EQ(file[file[14] == 12 ? 24 : 28], c.bits) << c.what;
        const ImagePtr image = loadImage(out);
        ASSERT_TRUE(image) << c.what;
        const Bytes ours = rgbaOf(image.get());
        EXPECT_EQ(ours, c.toolDumpIsJudge ? readBytes(dump) : source) << c.what;
        // ImageMagick's dump is compared only for the opaque cases.
        if (c.opaque) {
            EXPECT_EQ(ours, magickRGBA(out)) << c.what;
        }
    }
}

TEST_F(BmpTest, ImageMagickDefaultHeaderIsRefused)
{
    const std::string raw = writeRawRGBA(dir.path(), patternRGBA(4, 4, false));
    const std::string out = dir.file("v5.bmp");
    // Without a BMP3 or BMP2 prefix ImageMagick writes its default header, and the loader refuses
    // that file.
    ASSERT_EQ(runTool({"convert-im6.q16", "-size", "4x4", "-depth", "8", "rgba:" + raw, out}), 0);
    EXPECT_FALSE(loadImage(out));
}

} // namespace
