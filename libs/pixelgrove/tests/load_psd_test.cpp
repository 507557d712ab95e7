// PSD reading and PackBits, judged by hand-made files and ImageMagick.
#include "image_file_test_util.h"
#include "test_support.h"

#include "pixelgrove/load_psd.h"
#include "pixelgrove/pal_image.h"

#include "oss_factory.h"
#include "oss_wrapper.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace imageFileTest;
using pixelgroveTest::DebugCapture;
using pixelgroveTest::TempDir;

namespace {

// Defaults describe a 1x1, 3-channel, 8-bit RGB (mode 3), version 1 file with raw data and no
// colour mode data.
struct PsdFields {
    int channels = 3;
    int height = 1;
    int width = 1;
    int depth = 8;
    int mode = 3;
    int version = 1;
    Bytes modeData;
    int compression = 0;
};

// All fields are big-endian. Signature, version, 6 reserved bytes, channels, height, width, depth
// and mode make the 26-byte fixed header. Then come the colour mode data with its length, a 3-byte
// resource section, a 2-byte layer section, the compression word and the data.
Bytes psdFile(const PsdFields& f, const Bytes& data)
{
    Bytes out = {'8', 'B', 'P', 'S'};
    put16BE(out, f.version);
    out.resize(out.size() + 6, 0);
    put16BE(out, f.channels);
    put32BE(out, std::uint32_t(f.height));
    put32BE(out, std::uint32_t(f.width));
    put16BE(out, f.depth);
    put16BE(out, f.mode);
    put32BE(out, std::uint32_t(f.modeData.size()));
    append(out, f.modeData);
    put32BE(out, 3); // image resources
    append(out, {9, 9, 9});
    put32BE(out, 2); // layers and masks
    append(out, {9, 9});
    put16BE(out, f.compression);
    // RLE files carry a row byte-count table of two bytes per channel per row. Here it holds only
    // 0x42, and the tests still expect correctly decoded pixels.
    if (f.compression)
        out.resize(out.size() + std::size_t(f.channels * f.height * 2), 0x42);
    append(out, data);
    return out;
}

// The stored bytes as getRawData reports them, with no conversion.
Bytes rawData(Image* image)
{
    int size = 0;
    const auto* pixels = static_cast<const std::uint8_t*>(image->getRawData(&size));
    return Bytes(pixels, pixels + size);
}

std::string formatOf(const Image* image)
{
    char buffer[256];
    return image->getFormat(buffer);
}

// ossInit runs before each test; loadBytes overwrites file.psd with every case and loads it.
class PsdTest : public ::testing::Test {
protected:
    void SetUp() override { ossInit(); }

    ImagePtr loadBytes(const Bytes& bytes)
    {
        const std::string path = dir.file("file.psd");
        writeBytes(path, bytes);
        return loadImage(path);
    }

    TempDir dir;
};

TEST_F(PsdTest, PackBitsHeaders)
{
    struct Case {
        const char* what;
        Bytes stream;
        Bytes decoded;
    };
    Bytes literal128 = {127};
    Bytes expected128;
    for (int i = 0; i < 128; ++i) {
        literal128.push_back(std::uint8_t(i));
        expected128.push_back(std::uint8_t(i));
    }
    // A header n below 128 copies n + 1 literals and n above 128 repeats the next byte 257 - n
    // times, so 255 gives 2 and 254 gives 3. A header of 128 is skipped.
    const Case cases[] = {
        {"0 copies one literal", {0, 7}, {7}},
        {"127 copies 128", literal128, expected128},
        {"255 repeats twice", {255, 5}, {5, 5}},
        {"129 repeats 128 times", {129, 6}, Bytes(128, 6)},
        {"128 between packets is skipped", {0, 1, 128, 254, 2}, {1, 2, 2, 2}},
    };
    ossInit();
    for (const Case& c : cases) {
        const std::string path = dir.file("packbits");
        Bytes stream = c.stream;
        // After the decoded bytes exactly one byte must remain, both when reading byte by byte and
        // in one bulk read.
        stream.push_back(0xEE); // a byte the decoder must not reach
        writeBytes(path, stream);
        for (const bool bulk : {false, true}) {
            // Each pass opens a new Loader, so both start at the beginning of the stream.
            Loader loader(path.c_str());
            PackBitsReader reader(loader.stream());
            Bytes got(c.decoded.size());
            if (bulk)
                reader.read(got.data(), int(got.size()));
            else
                for (std::uint8_t& b : got)
                    b = reader.readByte();
            EXPECT_EQ(got, c.decoded) << c.what << (bulk ? " (bulk)" : "");
            EXPECT_EQ(loader->bytesLeft(), 1) << c.what;
        }
    }
}

TEST_F(PsdTest, ChannelsInterleaveIntoTheirFormats)
{
    struct Case {
        const char* what;
        PsdFields fields;
        Bytes data;
        int type;
        const char* format;
        Bytes pixels;
    };
    auto fields = [](int mode, int channels, int depth, int width) {
        PsdFields f;
        f.mode = mode;
        f.channels = channels;
        f.depth = depth;
        f.width = width;
        return f;
    };
    // Channels are planar in the file and interleaved in the image. At width 2, RGBA 8 holds reds
    // 1,2, greens 3,4 and so on, so pixel 0 is 1,3,5,7. 16-bit samples are big-endian in the file
    // and stored low byte first. RGB 16 pads each 64-bit pixel with a zero sample.
    const Case cases[] = {
        {"RGBA 8", fields(3, 4, 8, 2), {1, 2, 3, 4, 5, 6, 7, 8}, IMAGE_RGBA32, "R8G8B8A8", {1, 3, 5, 7, 2, 4, 6, 8}},
        {"RGB 8", fields(3, 3, 8, 1), {1, 2, 3}, IMAGE_RGBA24, "R8G8B8", {1, 2, 3}},
        {"grey 8", fields(1, 1, 8, 2), {9, 10}, IMAGE_RGBA8, "L8", {9, 10}},
        {"grey 16", fields(1, 1, 16, 2), {0x12, 0x34, 0xAB, 0xCD}, IMAGE_RGBA16, "L16", {0x34, 0x12, 0xCD, 0xAB}},
        {"RGB 16", fields(3, 3, 16, 1), {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, IMAGE_RGBA64, "R16G16B16",
         {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0, 0}},
        {"RGBA 16", fields(3, 4, 16, 1), {1, 2, 3, 4, 5, 6, 7, 8}, IMAGE_RGBA64, "R16G16B16A16",
         {2, 1, 4, 3, 6, 5, 8, 7}},
    };
    for (const Case& c : cases) {
        const ImagePtr image = loadBytes(psdFile(c.fields, c.data));
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->type(), c.type) << c.what;
        EXPECT_EQ(formatOf(image.get()), c.format) << c.what;
        EXPECT_EQ(rawData(image.get()), c.pixels) << c.what;
    }
}

TEST_F(PsdTest, CompressedChannelsUseOneDecoderEach)
{
    PsdFields f;
    f.channels = 3;
    f.width = 3;
    f.height = 2;
    f.compression = 1;
    // Red: one run of 6; green: literals; blue: a run of 3 then 128 then a run.
    const Bytes data = {251, 10, 5, 1, 2, 3, 4, 5, 6, 254, 7, 128, 254, 8};
    const ImagePtr image = loadBytes(psdFile(f, data));
    ASSERT_TRUE(image);
    EXPECT_EQ(rawData(image.get()), (Bytes{10, 1, 7, 10, 2, 7, 10, 3, 7, 10, 4, 8, 10, 5, 8, 10, 6, 8}));
}

TEST_F(PsdTest, IndexedPalettes)
{
    PsdFields f;
    f.mode = 2;
    f.channels = 1;
    f.width = 2;
    // Mode 2 colour data is 256 reds, 256 greens and then 256 blues, each offset by 50 per
    // channel, so entry 200 is 200, 250 and (200 + 100) & 255 = 44.
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 256; ++i)
            put8(f.modeData, (i + channel * 50) & 255);
    ImagePtr image = loadBytes(psdFile(f, {3, 200}));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->type(), IMAGE_PAL8);
    EXPECT_EQ(rawData(image.get()), (Bytes{3, 200}));
    const Palette& palette = *image->asPalImage()->palette();
    ASSERT_EQ(palette.getCount(), 256);
    EXPECT_EQ(byteFromFloat(palette.colours[200][0]), 200);
    EXPECT_EQ(byteFromFloat(palette.colours[200][1]), 250);
    EXPECT_EQ(byteFromFloat(palette.colours[200][2]), 44);
    EXPECT_EQ(palette.colours[200][3], 1.0f);

    // Only 10 bytes of colour mode data leave the palette empty, but the indices still load.
    f.modeData.resize(10);
    image = loadBytes(psdFile(f, {3, 200}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->asPalImage()->palette()->getCount(), 0);
    EXPECT_EQ(rawData(image.get()), (Bytes{3, 200}));
}

// The reader says nothing; whoever loads the file reports it.
TEST_F(PsdTest, RefusedFilesGiveNullSilently)
{
    struct Case {
        const char* what;
        Bytes file;
    };
    auto with = [](auto change) {
        PsdFields f;
        change(f);
        return psdFile(f, {1, 2, 3});
    };
    Bytes badSignature = with([](PsdFields&) {});
    badSignature[3] = 'X';
    Bytes truncated = with([](PsdFields&) {});
    truncated.resize(20);
    // 16384 squared pixels of four 16-bit samples is 2^31 bytes, and three 8-bit samples is 768
    // MiB; both files are only headers.
    const Case cases[] = {
        {"CMYK", with([](PsdFields& f) { f.mode = 4; f.channels = 4; })},
        {"grey with alpha", with([](PsdFields& f) { f.mode = 1; f.channels = 2; })},
        {"indexed 16 bits", with([](PsdFields& f) { f.mode = 2; f.channels = 1; f.depth = 16; })},
        {"RGB 5 channels", with([](PsdFields& f) { f.channels = 5; })},
        {"RGB 32 bits", with([](PsdFields& f) { f.depth = 32; })},
        {"version 2", with([](PsdFields& f) { f.version = 2; })},
        {"signature", badSignature},
        {"zero width", with([](PsdFields& f) { f.width = 0; })},
        {"huge", with([](PsdFields& f) { f.width = 300000; f.height = 300000; })},
        {"huge rows", with([](PsdFields& f) { f.height = -1; f.compression = 1; })},
        {"header alone claims 3 GB", with([](PsdFields& f) { f.width = 16384; f.height = 16384; f.depth = 16; f.channels = 4; })},
        {"packed header alone claims 768 MB",
         with([](PsdFields& f) { f.width = 16384; f.height = 16384; f.compression = 1; })},
        {"truncated header", truncated},
    };
    for (const Case& c : cases) {
        DebugCapture capture;
        EXPECT_FALSE(loadBytes(c.file)) << c.what;
        EXPECT_EQ(capture.text(), "") << c.what;
    }
}

TEST_F(PsdTest, TruncatedPixelsAreZero)
{
    for (const int compression : {0, 1}) {
        PsdFields f;
        f.width = 2;
        f.height = 2;
        f.compression = compression;
        // One channel arrives in full, as four raw 9s or as 253 repeating 9 four times. The other
        // two channels are missing, so green and blue read 0.
        const Bytes data = compression ? Bytes{253, 9} : Bytes{9, 9, 9, 9};
        const ImagePtr image = loadBytes(psdFile(f, data));
        ASSERT_TRUE(image);
        EXPECT_EQ(rawData(image.get()), (Bytes{9, 0, 0, 9, 0, 0, 9, 0, 0, 9, 0, 0})) << compression;
    }
}

// Past the fixed header a cut file loads: every sample that arrived is kept,
// what is missing is zero, and a section that claims more than the file
// holds is read as far as the file goes.
TEST_F(PsdTest, CutFilesKeepTheSamplesTheyHold)
{
    PsdFields f;
    f.width = 3;
    f.height = 2;
    const Bytes full = psdFile(f, {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26});
    // Cutting 2 bytes off the raw planar data loses the last two blue samples, which become 0.
    const Bytes expected = {1, 11, 21, 2, 12, 22, 3, 13, 23, 4, 14, 24, 5, 15, 0, 6, 16, 0};
    const ImagePtr raw = loadBytes(Bytes(full.begin(), full.end() - 2));
    ASSERT_TRUE(raw);
    EXPECT_EQ(rawData(raw.get()), expected);

    f.compression = 1;
    // Per channel one literal run of six samples; the last one is cut.
    const ImagePtr packed = loadBytes(psdFile(f, {5, 1, 2, 3, 4, 5, 6, 5, 11, 12, 13, 14, 15, 16, 5, 21, 22, 23, 24}));
    ASSERT_TRUE(packed);
    EXPECT_EQ(rawData(packed.get()), expected);

    PsdFields indexed;
    indexed.mode = 2;
    indexed.channels = 1;
    // An indexed file with a full 768-byte palette of 0x80 and one index of 7. Each cut ends after
    // the fixed header and before any pixel data.
    indexed.modeData.assign(768, 0x80);
    const Bytes palettised = psdFile(indexed, {7});
    // A default file cut after the resource length, which is set to 0x7FFFFFF0, so that section
    // claims far more than the file holds.
    Bytes resources = psdFile(PsdFields{}, {});
    resources.resize(26 + 4 + 4);
    const std::uint8_t huge[4] = {0x7f, 0xff, 0xff, 0xf0};
    std::memcpy(&resources[30], huge, 4);
    const Bytes cuts[] = {
        Bytes(palettised.begin(), palettised.begin() + 26 + 4 + 100), // in the colour mode data
        Bytes(palettised.begin(), palettised.begin() + 26 + 4 + 768 + 2), // in the resources
        Bytes(palettised.begin(), palettised.begin() + 26 + 4 + 768 + 7 + 3), // in the layers
        resources,
    };
    // Every cut file still loads, and all its bytes are zero because no pixel data arrived.
    for (const Bytes& file : cuts) {
        DebugCapture capture;
        const ImagePtr image = loadBytes(file);
        ASSERT_TRUE(image) << file.size() << " " << capture.text();
        for (const std::uint8_t byte : rawData(image.get()))
            EXPECT_EQ(byte, 0);
    }
}

TEST_F(PsdTest, ImageMagickCmykIsRefused)
{
    const std::string raw = writeRawRGBA(dir.path(), patternRGBA(5, 4, true));
    const std::string out = dir.file("cmyk.psd");
    // With the CMYK colour space the file has mode 4, which the hand-made case above also refuses.
    ASSERT_EQ(runTool({"convert-im6.q16", "-size", "5x4", "-depth", "8", "rgba:" + raw, "-alpha", "off", "-colorspace",
                       "CMYK", out}),
              0);
    EXPECT_FALSE(loadImage(out));
}

// ImageMagick's PSDs load to the pixels they were made from and to its dump.
TEST_F(PsdTest, ImageMagickFilesLoadToTheirPixels)
{
    const int w = 37;
    const int h = 11;
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bool opaque;
        bool grey;
        int type;
    };
    const Case cases[] = {
        {"RGB raw", {"-alpha", "off", "-compress", "None"}, true, false, IMAGE_RGBA24},
        {"RGB RLE", {"-alpha", "off", "-compress", "RLE"}, true, false, IMAGE_RGBA24},
        {"RGBA RLE", {"-compress", "RLE"}, false, false, IMAGE_RGBA32},
        {"grey raw", {"-alpha", "off", "-colorspace", "Gray", "-compress", "None"}, true, true, IMAGE_RGBA8},
        {"grey RLE", {"-alpha", "off", "-colorspace", "Gray", "-compress", "RLE"}, true, true, IMAGE_RGBA8},
    };
    for (const Case& c : cases) {
        // For the grey cases red is copied into green and blue, so converting to Gray is expected
        // to keep each value and load back as equal channels.
        Bytes source = patternRGBA(w, h, c.opaque);
        if (c.grey)
            for (std::size_t i = 0; i < source.size(); i += 4)
                source[i + 1] = source[i + 2] = source[i];
        const std::string raw = writeRawRGBA(dir.path(), source);
        const std::string out = dir.file("tool.psd");
        std::vector<std::string> command = {"convert-im6.q16", "-size", "37x11", "-depth", "8", "rgba:" + raw};
        command.insert(command.end(), c.options.begin(), c.options.end());
        command.push_back(out);
        ASSERT_EQ(runTool(command), 0) << c.what;
        const ImagePtr image = loadImage(out);
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->type(), c.type) << c.what;
        EXPECT_EQ(rgbaOf(image.get()), source) << c.what;
        // ImageMagick reads the colour of translucent composite pixels back
        // changed, so its dump judges only opaque files.
        if (c.opaque) {
            EXPECT_EQ(rgbaOf(image.get()), magickRGBA(out)) << c.what;
        }
    }
}

// 16-bit samples come through exactly, judged against ImageMagick's dump.
TEST_F(PsdTest, ImageMagick16BitFilesKeepTheirSamples)
{
    const int w = 13;
    const int h = 5;
    struct Case {
        const char* what;
        int channels;
        const char* map;
        const char* compress;
    };
    for (const Case& c : {Case{"RGB 16", 3, "rgb", "None"}, Case{"RGB 16 RLE", 3, "rgb", "RLE"},
                          Case{"RGBA 16", 4, "rgba", "None"}, Case{"grey 16", 1, "gray", "RLE"}}) {
        Bytes source;
        std::uint32_t seed = 99;
        // The high 16 bits of each step of a linear congruential sequence, with every fifth sample
        // fixed at 0x1234. The samples are written little-endian, matching -endian LSB.
        for (int i = 0; i < w * h * c.channels; ++i) {
            seed = seed * 1664525u + 1013904223u;
            put16(source, int(i % 5 == 0 ? 0x1234 : seed >> 16));
        }
        const std::string raw = dir.file("source16");
        writeBytes(raw, source);
        const std::string out = dir.file("tool16.psd");
        std::vector<std::string> command = {"convert-im6.q16", "-size", "13x5", "-depth", "16", "-endian", "LSB",
                                            std::string(c.map) + ":" + raw};
        if (c.channels == 1)
            command.insert(command.end(), {"-colorspace", "Gray"});
        command.insert(command.end(), {"-compress", c.compress, out});
        ASSERT_EQ(runTool(command), 0) << c.what;
        const std::string dump = dir.file("dump16");
        // The file's first image is dumped in the same layout. For 3 and 1 channels it must equal
        // the source before the loader is judged; the 4-channel dump is not compared.
        ASSERT_EQ(runTool({"convert-im6.q16", out + "[0]", "-depth", "16", "-endian", "LSB", std::string(c.map) + ":" + dump}),
                  0);
        if (c.channels != 4) {
            ASSERT_EQ(readBytes(dump), source) << c.what;
        }
        const ImagePtr image = loadImage(out);
        ASSERT_TRUE(image) << c.what;
        const Bytes pixels = rawData(image.get());
        // RGB 16 loads into 8-byte pixels with a padding sample, so only the first channels * 2
        // bytes of each pixel are collected. They are low byte first, like the source.
        const std::size_t pixelSize = c.channels == 3 ? 8 : std::size_t(c.channels) * 2;
        Bytes samples;
        for (std::size_t p = 0; p < pixels.size(); p += pixelSize)
            samples.insert(samples.end(), pixels.begin() + std::ptrdiff_t(p),
                           pixels.begin() + std::ptrdiff_t(p) + c.channels * 2);
        EXPECT_EQ(samples, source) << c.what;
    }
}

} // namespace
