/*
 * Tests the project's own printf engine. A variadic helper runs each format twice, once with a
 * null buffer to measure and once into a string, and checks that both passes agree. One table then
 * fixes the behaviour of flags, widths, precisions, floating-point output, text and the "%( )s"
 * template directive. Other tests compare integer output with the C library's snprintf on random
 * values, check that bounded output stops on a character boundary, check that "%s" passes every
 * byte through, and test the text stream.
 */
#include "Core/Printf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

// Formats with the engine, checking that measuring gives the written length.
std::string format(const char* text, ...)
{
    va_list arguments;
    va_start(arguments, text);
    // A va_list can be walked only once. The measuring pass therefore uses a copy, so the writing
    // pass still starts at the first argument.
    va_list measure;
    va_copy(measure, arguments);
    const int measured = Core::vsprintf(nullptr, text, measure);
    va_end(measure);
    // The string is pre-filled with '#' and has 16 spare bytes. That way the check below can only
    // find a '\0' at the written length if the engine wrote it.
    std::string out(static_cast<std::size_t>(measured) + 16, '#');
    const int written = Core::vsprintf(out.data(), text, arguments);
    va_end(arguments);
    EXPECT_EQ(measured, written) << text;
    EXPECT_EQ(out[static_cast<std::size_t>(written)], '\0') << text;
    // The resize drops the terminator and the unused padding.
    out.resize(static_cast<std::size_t>(written));
    return out;
}

struct Case {
    std::string actual;
    std::string expected;
};

TEST(CorePrintf, EveryExampleFromOneTable)
{
    int stored = -1;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::string longItem(200, 'a');
    std::string longWide;
    for (int i = 0; i < 100; ++i)
        longWide += "\xC3\xA9";
    // Integer rules shown in this table: the ' flag groups digits in threes, even among zeros
    // added by precision ("0,005"). A negative '*' width left-aligns, and a negative '*' precision
    // is ignored. The h modifier does not narrow the value, so 70000 stays 70000. %p prints bare
    // hexadecimal unless # is given. %c takes a code point and writes it as UTF-8. %o writes
    // nothing and consumes no argument. An unknown letter such as k is printed padded to its
    // width. A lone % at the end is dropped.
    const Case cases[] = {
        {format("%5d", 42), "   42"},
        {format("%-5d|", 42), "42   |"},
        {format("%05d", -42), "-0042"},
        {format("%.5d", 42), "00042"},
        {format("%'d", 1234567), "1,234,567"},
        {format("%'.4d", 5), "0,005"},
        {format("%'lld", 1234567890123LL), "1,234,567,890,123"},
        {format("%#x", 255), "0xff"},
        {format("%#X", 255), "0xFF"},
        {format("%08x", 255), "000000ff"},
        {format("%#06x", 255), "0x00ff"},
        {format("%X", 0xABCDEF), "ABCDEF"},
        {format("%+u", 5), "+5"},
        {format("% u", 5), " 5"},
        {format("%+d", 0), "+0"},
        {format("%+ d", 5), "+5"},
        {format("%lld", 1LL << 40), "1099511627776"},
        {format("%hd", 70000), "70000"},
        {format("%d", INT_MIN), "-2147483648"},
        {format("%lld", LLONG_MIN), "-9223372036854775808"},
        {format("%u", 4294967295u), "4294967295"},
        {format("%D|%i|%U", 1, 2, 3), "1|2|3"},
        {format("%*d|", -5, 42), "42   |"},
        {format("%*d", 4, 7), "   7"},
        {format("%.*d", -1, 42), "42"},
        {format("%p", reinterpret_cast<void*>(0x1234)), "1234"},
        {format("%#p", reinterpret_cast<void*>(0xABC)), "0xabc"},
        {format("%c", 233), "\xC3\xA9"},
        {format("%c%c", 'o', 'k'), "ok"},
        {format("ab%nc", &stored), "abc"},
        {format("%o%d", 5), "5"},
        {format("%5k"), "     k"},
        {format("100%%"), "100%"},
        {format("abc%"), "abc"},
        {format("\xC3\xA9%d", 1), "\xC3\xA9" "1"},

        {format("%f", 3.14159265), "3.1415927"},
        {format("%f", 0.5), "0.5000000"},
        {format("%f", 1234.5), "1234.5000"},
        {format("%f", 123456789.0), "123456789"},
        {format("%#f", 0.5), "0.5"},
        {format("%#f", 2.0), "2"},
        {format("%##f", 2.0), "2.0"},
        {format("%##f", 0.25), "0.25"},
        {format("%#f", -1.0), "-1"},
        {format("%.2f", 0.125), "0.13"},
        {format("%.3f", -1.5), "-1.500"},
        {format("%.0f", 2.7), "2"},
        {format("% f", 1.0), " 1.0000000"},
        {format("%+f", 1.0), "+1.0000000"},
        {format("%e", 2.5), "2.5000000"},
        {format("%G", 2.5), "2.5000000"},
        {format("%f", -0.0), "0.0000000"},
        {format("%'f", 1234567.25), "1,234,567"},
        {format("%08.2f", -1.5), "-0001.50"},
        {format("%10.1f|", 2.25), "       2.3|"},
        {format("%f", 1e20), "Big"},
        {format("%+f", inf), "+Inf"},
        {format("%f", -inf), "-Inf"},
        {format("%+f", nan), "NaN"},
        {format("%f", 0.9999999999), "0.9999999"},

        {format("%.3s", "h\xC3\xA9llo"), "h\xC3\xA9"},
        {format("%.2s", "h\xC3\xA9llo"), "h\xC3\xA9"},
        {format("%5s|%-5s|", "ab", "ab"), "   ab|ab   |"},
        {format("%4s", "\xC3\xA9"), "  \xC3\xA9"},
        {format("%s", static_cast<const char*>(nullptr)), "(null)"},
        {format("%s", "50%"), "50%"},
        {format("%(%d%s)s", 7, "files", "found %1 %2"), "found 7 files"},
        {format("%(%d)s", 1, "%% %1 %x %2"), "% 1  "},
        {format("%(%d%d%d%d%d)s%d", 1, 2, 3, 4, 5, "%1%4%5", 6), "146"},
        {format("%(%s)s", longItem.c_str(), "[%1]"), "[" + std::string(127, 'a') + "]"},
        {format("%(%s)s", longWide.c_str(), "%1"), longWide.substr(0, 126)},
        {format("%(%5d)s|", 3, "<%1>"), "<    3>|"},
        {format("%(abc"), ""},
    };
    // Float rules shown in the table: plain %f keeps a fixed number of digits rather than fixed
    // decimals, so 3.1415927 has eight digits and 1234.5000 also has eight. For 0.9999999999 the
    // extra digits are cut, not rounded up. An explicit precision does round, so 0.125 becomes
    // 0.13. # strips trailing zeros, and ## keeps one decimal. %e and %G print like %f. -0.0 loses
    // its sign, and 1e20 prints "Big". Template rows: each %n in the template inserts the n-th
    // formatted item, and an unknown or absent one inserts nothing. Each item is capped at 127
    // bytes, cut at a character boundary, which leaves 126 bytes for two-byte characters.
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
    // %n stored 2, the number of bytes written before it in "ab%nc".
    EXPECT_EQ(stored, 2);
}

TEST(CorePrintf, AgreesWithGlibcOnTheIntegerSubset)
{
    // A zero value with # is skipped, as explained in the loop below.
    const char* const intFormats[] = {"%d", "%i", "%u", "%x", "%X", "%5d", "%-5d", "%05d", "%.5d", "%#x", "%08x"};
    std::mt19937_64 random(42);
    for (int round = 0; round < 2000; ++round) {
        // The random 64 bits are shifted right by 0 to 63 places and given a random sign. This
        // produces values of many sizes. narrow keeps only the int part of that value for the int
        // formats.
        const std::uint64_t bits = random();
        const int shift = static_cast<int>(random() % 64);
        const long long wide = static_cast<long long>(bits >> shift) * ((random() & 1) ? 1 : -1);
        const int narrow = static_cast<int>(wide);
        char expected[64];
        for (const char* f : intFormats) {
            if (narrow == 0 && f[1] == '#')
                continue; // glibc prints "0" without its prefix for zero
            std::snprintf(expected, sizeof(expected), f, narrow);
            ASSERT_EQ(format(f, narrow), expected) << f << " " << narrow;
        }
        std::snprintf(expected, sizeof(expected), "%lld", wide);
        ASSERT_EQ(format("%lld", wide), expected) << wide;
    }
}

TEST(CorePrintf, BoundedFormsCutOnACharacterBoundary)
{
    char buffer[8];
    // The return value is always the full length the output would need, here 6. The written text
    // stops before any character that would not fit beside the terminator. With size 4 there is
    // room for 3 bytes: "a" plus the two-byte character fits, but the three-byte one does not.
    EXPECT_EQ(Core::snprintf(buffer, 4, "%s", "a\xC3\xA9\xE2\x82\xAC"), 6);
    EXPECT_STREQ(buffer, "a\xC3\xA9");
    EXPECT_EQ(Core::snprintf(buffer, 3, "%s", "a\xC3\xA9"), 3);
    EXPECT_STREQ(buffer, "a");
    EXPECT_EQ(Core::snprintf(buffer, 8, "%d", 12), 2);
    EXPECT_STREQ(buffer, "12");
    // Padding is cut like any other text, so a 4-byte buffer keeps 3 of the 6 bytes, all spaces.
    EXPECT_EQ(Core::snprintf(buffer, 4, "%6d", 12), 6);
    EXPECT_STREQ(buffer, "   ");
    // A null buffer of size 0 only measures the output.
    EXPECT_EQ(Core::snprintf(nullptr, 0, "%d", 12345), 5);
}

// "%s" copies its text's bytes: valid characters, wide forms included, as
// before, and bytes that start no complete character unchanged instead of
// joining the next bytes into some other code point.
TEST(CorePrintf, TextsKeepTheirBytesWhetherValidOrNot)
{
    const std::string valid = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF8\x88\x80\x80\x80\xFC\x84\x80\x80\x80\x80";
    const std::string invalid[] = {
        "\x80",                                   // a lone continuation byte (not the end of the text)
        "a\x8A" "b",                              // (not a line feed)
        "\xE2 -",                                 // a lead byte before ASCII (not U+282D)
        "\xFE\x82\x80\x80\x80\x80\x80y",          // (not a NUL byte)
        "\xFF\x80\x80\x80\x80\x80\x80\x80x",      // (not the end of the text)
        "\xC0\x80z",                              // an overlong NUL (not the end of the text)
        "\xC3",                                   // a lead byte at the end (not U+0003)
        "\xE2\\'",                                // before an escaped quote (not U+2727)
    };
    EXPECT_EQ(format("%s", valid.c_str()), valid);
    for (const std::string& text : invalid) {
        EXPECT_EQ(format("%s", text.c_str()), text);
        EXPECT_EQ(format("[%s]", text.c_str()), "[" + text + "]");
    }
    // Every byte value from 1 to 255, in order, mixes valid and broken sequences. All of them must
    // come back unchanged.
    const std::string everyByte = [] {
        std::string bytes;
        for (int b = 1; b < 256; ++b)
            bytes += static_cast<char>(b);
        return bytes;
    }();
    EXPECT_EQ(format("%s", everyByte.c_str()), everyByte);

    // Precision counts bytes; a stray byte is a character of its own.
    EXPECT_EQ(format("%.2s", "\x80\x81\x82"), "\x80\x81");
    EXPECT_EQ(format("%.2s", "\xE2 -"), "\xE2 ");
    // A character that starts inside the limit is written whole. With .2, the three-byte character
    // starting at byte 1 is kept entirely.
    EXPECT_EQ(format("%.2s", "a\xE2\x82\xAC"), "a\xE2\x82\xAC");
    // Bytes in the template text itself also pass through unchanged around the inserted item.
    EXPECT_EQ(format("%(%d)s", 5, "\x80%1\xE2"), "\x80" "5\xE2");
}

TEST(CorePrintf, TextStream)
{
    Core::cTextStream stream;
    // A plain char promotes to int.
    stream << "n=" << 5 << " u=" << 7u << ' ' << static_cast<unsigned char>(233) << static_cast<signed char>(-3)
           << 2.5f << " " << -(1LL << 40) << " 100%";
    // The ' ' char is promoted to int and prints as "32". The unsigned char 233 prints as a UTF-8
    // character. The signed char prints as the number -3. A float gets the default %f form.
    EXPECT_STREQ(stream.text(), "n=5 u=732\xC3\xA9-32.5000000 -1099511627776 100%");
    // After seal, the text's final '%' reads as '@', and the next insertion starts a new text
    // instead of appending.
    stream.seal();
    EXPECT_STREQ(stream.text(), "n=5 u=732\xC3\xA9-32.5000000 -1099511627776 100@");
    stream << "new";
    EXPECT_STREQ(stream.text(), "new");

    Core::cTextStream full;
    const std::string chunk(100, 'x');
    for (int i = 0; i < 20; ++i)
        full << chunk.c_str();
    // Twenty 100-byte chunks, 2000 bytes in all, are cut to 1023 bytes.
    EXPECT_EQ(std::string(full.text()).size(), 1023u);
}

} // namespace
