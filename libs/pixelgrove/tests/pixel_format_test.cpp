/*
 * Unit tests for the packed and float pixel formats and the half-float conversions. Names are
 * parsed and printed back, and bad names must report through the core debug output and yield the
 * empty format. Single channels are checked for encoding and decoding at every width, and whole
 * colours are packed and unpacked. Each case creates its own DebugCapture, so the text it holds
 * belongs to that case alone. The half-float test writes every conversion to a temporary directory
 * and has a Python script compare the results with the struct module's 'e' format.
 */
#include "pixelgrove/pixel_format.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

using pixelgroveTest::DebugCapture;

// getName fills the caller's buffer, and building the std::string from the result copies the name
// out before the 256-byte buffer is released.
std::string nameOf(const PackedRGBA& format)
{
    char buffer[256];
    return format.getName(buffer);
}

TEST(PixelgrovePackedRGBATest, NamesParseAndPrintBack)
{
    struct Case {
        const char* name;
        const char* written;
    };
    // Each name is paired with its printed form. Case and blanks are ignored on input ("b5g6r5", "
    // r8 g8\tb8 a8 "). Trailing X8 padding is not printed back ("B8G8R8X8" gives "B8G8R8"), but
    // leading padding is ("X4A4"). The empty name prints as empty.
    const Case cases[] = {
        {"b5g6r5", "B5G6R5"},
        {"X4A4", "X4A4"},
        {"L8", "L8"},
        {"U8V8", "U8V8"},
        {"B8G8R8X8", "B8G8R8"},
        {"X8L8", "X8L8"},
        {"R8_bx2G8_BX2B8_bx2", "R8_bx2G8_bx2B8_bx2"},
        {" r8 g8\tb8 a8 ", "R8G8B8A8"},
        {"L4A4", "L4A4"},
        {"U5V5B6", "U5V5B6"},
        {"R64", "R64"},
        {"R10G10B10A2", "R10G10B10A2"},
        {"", ""},
    };
    for (const Case& test : cases) {
        DebugCapture capture;
        EXPECT_EQ(nameOf(PackedRGBA(test.name)), test.written) << test.name;
        // A valid name must print nothing through the debug output.
        EXPECT_EQ(capture.text(), "") << test.name;
    }
}

// Channels are laid out from the lowest bit in the order named, so each offset is the sum of the
// widths before it: in B5G6R5, blue takes bits 0 to 4, green 5 to 10 and red 11 to 15.
TEST(PixelgrovePackedRGBATest, LayoutOfBitsFromTheLowestUp)
{
    const PackedRGBA format("B5G6R5");
    EXPECT_EQ(format.channels[PackedRGBA::blue], PackedChannel(0, 5, false, false));
    EXPECT_EQ(format.channels[PackedRGBA::green], PackedChannel(5, 6, false, false));
    EXPECT_EQ(format.channels[PackedRGBA::red], PackedChannel(11, 5, false, false));
    EXPECT_FALSE(format.channels[PackedRGBA::alpha].present());
    // X bits take room but make no channel, so X4A4 puts alpha at offset 4.
    const PackedRGBA padded("X4A4");
    EXPECT_EQ(padded.channels[PackedRGBA::alpha], PackedChannel(4, 4, false, false));
    // L fills red, green and blue with the same bits, so all three share offset 8 and width 8.
    const PackedRGBA luminance("X8L8");
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(luminance.channels[c], PackedChannel(8, 8, false, false));
    // U and V give signed channels. The duplicate case U8R8 below shows that U takes the red slot,
    // and here V lands in green.
    EXPECT_TRUE(PackedRGBA("U8V8").channels[PackedRGBA::green].isSigned);
}

TEST(PixelgrovePackedRGBATest, BadNamesReportAndGiveTheEmptyFormat)
{
    struct Case {
        const char* name;
        const char* message;
    };
    // Each failure names the reason and the whole name. A zero width is reported both when a
    // letter has no number and when a blank splits it from its digits. A width over 64 is refused.
    // A channel written twice counts L as R, G and B and U as R. An unknown letter is printed in
    // upper case. A width too big for an int is reported as the largest int.
    const Case cases[] = {
        {"R0", "PackedRGBA() got dodgy 0 bit count in 'R0'\n"},
        {"R65", "PackedRGBA() got dodgy 65 bit count in 'R65'\n"},
        {"R8R8", "PackedRGBA() got duplicate R channel in 'R8R8'\n"},
        {"L8G8", "PackedRGBA() got duplicate G channel in 'L8G8'\n"},
        {"U8R8", "PackedRGBA() got duplicate R channel in 'U8R8'\n"},
        {"z8", "PackedRGBA() got unknown channel Z in 'z8'\n"},
        {"R", "PackedRGBA() got dodgy 0 bit count in 'R'\n"},
        {"R 8", "PackedRGBA() got dodgy 0 bit count in 'R 8'\n"},
        {"R99999999999999999999", "PackedRGBA() got dodgy 2147483647 bit count in 'R99999999999999999999'\n"},
    };
    for (const Case& test : cases) {
        DebugCapture capture;
        const PackedRGBA format(test.name);
        // Any error throws away every channel already read, not just the bad one.
        EXPECT_TRUE(format.isEmpty()) << test.name;
        EXPECT_EQ(capture.text(), test.message);
    }
}

// With no channels, unpack gives 1 in every component whatever the word, and pack writes no bits.
TEST(PixelgrovePackedRGBATest, EmptyFormatReadsOneAndStoresNothing)
{
    const PackedRGBA empty;
    const Tallix::cVector4 c = empty.unpack(0x1234);
    EXPECT_EQ(c.x + c.y + c.z + c.w, 4.0f);
    EXPECT_EQ(empty.pack({0.5f, 0.5f, 0.5f, 0.5f}), 0u);
}

// With the third flag set, -1..1 maps onto the full unsigned range. The fourth flag makes the
// field two's complement, scaled by its largest positive value.
TEST(PixelgrovePackedChannelTest, EncodesByTruncationAndClamping)
{
    struct Case {
        PackedChannel channel;
        float value;
        std::uint64_t stored;
    };
    // Values are clamped, scaled and truncated toward zero. For example, 0.5 in 8 bits is 127.5,
    // stored as 127, and 0.6 in 5 bits is 18.6, stored as 18. Signed -0.5 is -63.5, stored as -63,
    // and signed -2.0 clamps to -1, stored as -127 or 0x81. NaN stores 0. Offset 60 keeps only the
    // four bits below bit 64, and offset 64 stores nothing.
    const Case cases[] = {
        {{0, 8, false, false}, 0.5f, 127},
        {{0, 8, false, false}, 1.0f, 255},
        {{0, 8, false, false}, 2.0f, 255},
        {{0, 8, false, false}, -1.0f, 0},
        {{0, 8, false, false}, NAN, 0},
        {{0, 8, false, true}, -2.0f, 0x81},
        {{0, 8, false, true}, 2.0f, 0x7F},
        {{0, 8, false, true}, -0.5f, std::uint8_t(-63)},
        {{0, 8, true, false}, -1.0f, 0},
        {{0, 8, true, false}, 1.0f, 255},
        {{4, 4, false, false}, 1.0f, 0xF0},
        {{0, 5, false, false}, 0.6f, 18},
        {{0, 31, false, false}, 1.0f, 0x7FFFFFFF},
        {{0, 32, false, false}, 1.0f, 0xFFFFFFFF},
        {{0, 64, false, false}, 1.0f, ~std::uint64_t(0)},
        {{0, 64, false, false}, 0.5f, std::uint64_t(1) << 63},
        {{0, 64, false, true}, -1.0f, std::uint64_t(1) << 63 | 1},
        {{32, 32, false, false}, 1.0f, 0xFFFFFFFF00000000},
        {{60, 8, false, false}, 1.0f, 0xF000000000000000},
        {{64, 8, false, false}, 1.0f, 0},
    };
    for (const Case& test : cases) {
        // Each case starts from a clear word, so the expected value shows only this channel's
        // bits.
        std::uint64_t word = 0;
        test.channel.encode(test.value, word);
        EXPECT_EQ(word, test.stored) << test.channel.offset << ' ' << test.channel.count << ' ' << test.value;
    }
}

TEST(PixelgrovePackedChannelTest, DecodesEveryWidthWithoutOverflow)
{
    // Signed decoding divides by the largest positive code, so the most negative code reads a
    // little under -1: 0x80 gives -128/127.
    EXPECT_EQ(PackedChannel(0, 8, false, true).decode(0x80), -128.0f / 127.0f);
    EXPECT_EQ(PackedChannel(0, 8, false, true).decode(0x7F), 1.0f);
    EXPECT_EQ(PackedChannel(0, 8, true, false).decode(0), -1.0f);
    EXPECT_EQ(PackedChannel(0, 8, true, false).decode(255), 1.0f);
    // A 1-bit signed field has no positive code, so its one bit set reads -1.
    EXPECT_EQ(PackedChannel(0, 1, false, true).decode(1), -1.0f);
    EXPECT_EQ(PackedChannel(0, 1, false, true).decode(0), 0.0f);
    // A field lying wholly above bit 63 reads 0, even from an all-ones word.
    EXPECT_EQ(PackedChannel(64, 8, false, false).decode(~std::uint64_t(0)), 0.0f);
    for (int count = 1; count <= 64; ++count) {
        for (const bool isSigned : {false, true}) {
            if (isSigned && count == 1)
                continue; // no magnitude: reads 0 or -1
            // Each width is placed at the top of the word, at offset 64 minus count, so every
            // field ends at bit 63. The round trips of 1 and 0 then exercise the widest shifts and
            // scales.
            const PackedChannel channel(64 - count, count, false, isSigned);
            std::uint64_t word = 0;
            channel.encode(1.0f, word);
            EXPECT_EQ(channel.decode(word), 1.0f) << count << isSigned;
            word = 0;
            channel.encode(0.0f, word);
            EXPECT_EQ(channel.decode(word), 0.0f) << count << isSigned;
        }
    }
}

TEST(PixelgrovePackedRGBATest, PacksAndUnpacksColours)
{
    // A format without colour channels unpacks them as 1, as the empty format does. Alpha is the
    // stored code over 255, so 128 reads 128/255.
    const PackedRGBA a8("A8");
    const Tallix::cVector4 opaque = a8.unpack(255);
    EXPECT_EQ(opaque.x, 1.0f);
    EXPECT_EQ(opaque.z, 1.0f);
    EXPECT_EQ(opaque.w, 1.0f);
    EXPECT_EQ(a8.unpack(128).w, 128.0f / 255.0f);
    // Luminance keeps the last of the shared channels written: blue.
    EXPECT_EQ(PackedRGBA("L8").pack({0.2f, 0.4f, 0.6f, 1.0f}), 153u);
    // Full red and blue fill bits 11 to 15 and 0 to 4: 0xF800 | 0x001F.
    EXPECT_EQ(PackedRGBA("B5G6R5").pack({1.0f, 0.0f, 1.0f, 1.0f}), 0xF81Fu);
    // R8 is lowest. Red 0xFF sits in byte 0 and green 0 in byte 1. Blue 0.5 truncates to 0x7F in
    // byte 2, and alpha 0xFF sits in byte 3.
    EXPECT_EQ(PackedRGBA("R8G8B8A8").pack({1.0f, 0.0f, 0.5f, 1.0f}), 0xFF7F00FFu);
}

TEST(PixelgroveFloatTemplateFormatTest, NamesAndErrors)
{
    struct Case {
        const char* name;
        int expected;
        int slots[4];
        const char* message;
    };
    // Each slot holds that channel's index in the name, or -1 when absent, so BGRA puts red at
    // slot 2 and blue at slot 0. The second argument is the channel count required. A count
    // mismatch, a duplicate, or an unknown letter (a blank included, printed as it is) reports and
    // leaves every slot at -1.
    const Case cases[] = {
        {"rgba", 4, {0, 1, 2, 3}, ""},
        {"BGRA", 4, {2, 1, 0, 3}, ""},
        {"G", 1, {-1, 0, -1, -1}, ""},
        {"", -1, {-1, -1, -1, -1}, ""},
        {"RG", 4, {-1, -1, -1, -1}, "FloatTemplateFormat() got 2 channels when expecting 4 in 'RG'\n"},
        {"RR", 0, {-1, -1, -1, -1}, "FloatTemplateFormat() got duplicate R channel in 'RR'\n"},
        {"rx", 2, {-1, -1, -1, -1}, "FloatTemplateFormat() got unknown channel X in 'rx'\n"},
        {"R G", 0, {-1, -1, -1, -1}, "FloatTemplateFormat() got unknown channel   in 'R G'\n"},
    };
    for (const Case& test : cases) {
        DebugCapture capture;
        const FloatTemplateFormat format(test.name, test.expected);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(format.slots[c], test.slots[c]) << test.name << c;
        EXPECT_EQ(capture.text(), test.message);
    }
    char buffer[256];
    // Names print in upper case whatever the input case, in the order given.
    EXPECT_STREQ(FloatTemplateFormat("bgra", 4).getName(buffer), "BGRA");
    EXPECT_STREQ(FloatTemplateFormat("AR", 2).getName(buffer), "AR");
}

// Copies the bit pattern so -0.0 can be told apart from 0.0, which compare equal as floats.
std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Python's struct format 'e' is the judge: every half decodes to the same
// float, and random floats encode to the same half (round to nearest even).
TEST(PixelgroveHalfFloatTest, MatchesPythonStruct)
{
    // 1.0 in binary16 is sign 0, biased exponent 15 and mantissa 0, which is 0x3C00.
    EXPECT_EQ(halfFromFloat(1.0f).bits, 0x3C00);
    EXPECT_EQ(floatFromHalf(f16{0x3C00}), 1.0f);

    pixelgroveTest::TempDir dir;
    // Every one of the 65536 half bit patterns is decoded, NaNs and infinities included, so the
    // decode check is exhaustive.
    std::vector<float> decoded(65536);
    for (int h = 0; h < 65536; ++h)
        decoded[h] = floatFromHalf(f16{std::uint16_t(h)});

    // A fixed seed keeps the inputs the same on every run. The listed values sit on edges: the
    // largest half 65504, values just below and at the point that rounds to infinity, the smallest
    // subnormal and the points around half of it, the smallest normal, and halfway cases above 1
    // for ties to even.
    std::mt19937 random(11);
    std::vector<float> inputs = {0.0f, -0.0f, 65504.0f, 65519.99f, 65520.0f, 1e9f, -1e9f, INFINITY, -INFINITY,
                                 5.9604645e-08f, 2.9802322e-08f, 2.9802326e-08f, 1e-10f, 6.1035156e-05f, 1.00048828125f,
                                 1.00146484375f};
    std::uniform_int_distribution<std::uint32_t> anyBits;
    std::uniform_real_distribution<float> exponent(-30.0f, 17.0f);
    // Magnitudes are spread evenly in exponent from 2^-30 to 2^17 with alternating signs. This
    // covers underflow to zero, subnormals, normals and overflow.
    for (int i = 0; i < 20000; ++i) {
        const float magnitude = std::exp2(exponent(random));
        inputs.push_back(i % 2 ? magnitude : -magnitude);
    }
    // Random bit patterns reach exponents and signs the range above misses. NaNs are left out
    // because the script compares encodings with a plain byte match.
    for (int i = 0; i < 5000; ++i) {
        const std::uint32_t bits = anyBits(random);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        if (!std::isnan(value))
            inputs.push_back(value);
    }
    std::vector<std::uint16_t> encoded;
    for (const float value : inputs)
        encoded.push_back(halfFromFloat(value).bits);

    // Sizes are in bytes: four per float and two per half.
    ASSERT_TRUE(pixelgroveTest::writeFile(dir.file("decoded"), decoded.data(), decoded.size() * 4));
    ASSERT_TRUE(pixelgroveTest::writeFile(dir.file("inputs"), inputs.data(), inputs.size() * 4));
    ASSERT_TRUE(pixelgroveTest::writeFile(dir.file("encoded"), encoded.data(), encoded.size() * 2));
    // The script reads the three files from the directory given as its first argument. A decoded
    // NaN only needs to be NaN with the half's sign bit; other values must match bit for bit, so
    // -0.0 counts. struct raises OverflowError beyond the half range, so those inputs are expected
    // to encode as infinity of the input's sign. The script prints the first mismatches, then the
    // count.
    const char* script = R"(
import struct, sys, math
d = sys.argv[1]
dec = open(d + '/decoded', 'rb').read()
bad = 0
for h in range(65536):
    want = struct.unpack('<e', struct.pack('<H', h))[0]
    got = struct.unpack_from('<f', dec, 4 * h)[0]
    if math.isnan(want):
        ok = math.isnan(got) and (struct.unpack_from('<I', dec, 4 * h)[0] >> 31) == (h >> 15)
    else:
        ok = struct.pack('<f', want) == dec[4 * h:4 * h + 4]
    if not ok:
        bad += 1
        if bad < 5: print('decode', hex(h), want, got)
ins = open(d + '/inputs', 'rb').read()
enc = open(d + '/encoded', 'rb').read()
for i in range(len(ins) // 4):
    f = struct.unpack_from('<f', ins, 4 * i)[0]
    try:
        want = struct.pack('<e', f)
    except OverflowError:
        want = struct.pack('<H', 0x7C00 | (0x8000 if f < 0 else 0))
    if want != enc[2 * i:2 * i + 2]:
        bad += 1
        if bad < 10: print('encode', f, want.hex(), enc[2 * i:2 * i + 2].hex())
print('bad', bad)
)";
    bool ok = false;
    const std::string output = pixelgroveTest::runPython(script, {dir.path()}, ok);
    ASSERT_TRUE(ok) << output;
    // Any mismatch changes the count, and the printed examples appear in the failure message.
    EXPECT_EQ(output, "bad 0\n");
    // NaN is checked here because the script's inputs skip it, and the result only has to stay
    // NaN.
    EXPECT_TRUE(std::isnan(floatFromHalf(halfFromFloat(NAN))));
    // The half with only the sign bit set must decode to -0.0 exactly, which a float comparison
    // alone would not catch.
    EXPECT_EQ(bitsOf(floatFromHalf(f16{0x8000})), 0x80000000u);
}

} // namespace
