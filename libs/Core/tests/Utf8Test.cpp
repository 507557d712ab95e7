/*
 * Tests the UTF-8 helpers. Encoding and decoding are compared with an independent reference for
 * every code point from 1 to 0x10FFFF. The tests also cover five- and six-byte forms, decoding of
 * broken input, Latin case mapping, character classes, offsets and searches, comparisons near
 * INT_MIN, in-place edits, tokenizing, byte-string copies, and conversions to Latin-1 and UTF-16.
 */
#include "Core/Utf8.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// Plain UTF-8 bit layout up to four bytes, written apart from the library.
std::string referenceEncode(std::uint32_t c)
{
    // The leading byte carries the length marker and the top bits; each later byte carries six
    // bits under 0x80. For example, 0x20AC gives 0xE0|2 = 0xE2, then 0x80|(0x82&0x3F) = 0x82, then
    // 0x80|(0xAC&0x3F) = 0xAC.
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

TEST(CoreUtf8, EncodeAndDecodeAgreeWithReferenceUpTo10FFFF)
{
    char buffer[8];
    // 0 is skipped because it is the text terminator. Surrogate values lie in the range and are
    // encoded like any other value.
    for (std::uint32_t c = 1; c <= 0x10FFFF; ++c) {
        const std::string expected = referenceEncode(c);
        const int length = Core::utf8Encode(buffer, static_cast<int>(c));
        ASSERT_EQ(std::string(buffer, static_cast<std::size_t>(length)), expected) << c;
        ASSERT_EQ(Core::utf8EncodedLength(static_cast<int>(c)), length) << c;
        const char* cursor = expected.c_str();
        // utf8Next returns the code point and moves the cursor past exactly the bytes it read.
        ASSERT_EQ(Core::utf8Next(cursor), static_cast<int>(c)) << c;
        ASSERT_EQ(cursor, expected.c_str() + expected.size()) << c;
    }
}

TEST(CoreUtf8, FiveAndSixByteForms)
{
    struct Case {
        int codePoint;
        const char* bytes;
    } const cases[] = {
        {0x200000, "\xF8\x88\x80\x80\x80"},
        {0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"},
        {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
        {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
    };
    for (const Case& c : cases) {
        char buffer[8] = {};
        const int length = Core::utf8Encode(buffer, c.codePoint);
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.bytes)));
        EXPECT_STREQ(buffer, c.bytes);
        const char* cursor = c.bytes;
        EXPECT_EQ(Core::utf8Next(cursor), c.codePoint);
        EXPECT_EQ(*cursor, '\0');
    }
}

TEST(CoreUtf8, MalformedInputDecodesByFirstByteAndStopsAtTheTerminator)
{
    const char* stray = "\xA5x";
    // A stray continuation byte decodes to its low six bits (0xA5 & 0x3F = 0x25) and uses up only
    // that byte.
    EXPECT_EQ(Core::utf8Next(stray), 0x25);
    EXPECT_EQ(*stray, 'x');
    const char* cut = "\xE2\x82";
    const char* cursor = cut;
    Core::utf8Next(cursor);
    // A sequence cut short stops at the terminator: the cursor moves over the 2 bytes present and
    // never past the NUL.
    EXPECT_EQ(cursor, cut + 2);
    EXPECT_EQ(Core::utf8Length("a\x80z"), 1); // 0x80 reads as the end
}

TEST(CoreUtf8, EncodedLengths)
{
    // A negative value counts as one byte, and 1 << 21 needs five bytes.
    const int points[] = {127, 128, 2047, 2048, 65535, 65536, 1 << 21, -5};
    const int lengths[] = {1, 2, 2, 3, 3, 4, 5, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Core::utf8EncodedLength(points[i]), lengths[i]) << points[i];
}

TEST(CoreUtf8, CaseMapping)
{
    struct Case {
        // Case mapping covers Latin-1 and the later pairs that follow. 255 and 376 map to each
        // other. From 256 to 311 and from 330 to 383, the even value is upper and the odd one
        // lower. From 313 to 328 it is the reverse. 215, 223, 247, 312 and 329 have no other case.
        int from, lower, upper;
    } const cases[] = {
        {'A', 'a', 'A'}, {'z', 'z', 'Z'}, {215, 215, 215}, {223, 223, 223}, {192, 224, 192},
        {247, 247, 247}, {255, 255, 376}, {376, 255, 376}, {256, 257, 256}, {257, 257, 256},
        {312, 312, 312}, {313, 314, 313}, {314, 314, 313}, {329, 329, 329}, {381, 382, 381},
        {382, 382, 381}, {'1', '1', '1'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Core::toLower(c.from), c.lower) << c.from;
        EXPECT_EQ(Core::toUpper(c.from), c.upper) << c.from;
    }
    char text[16] = "a\xC3\xBF"; // a, 255
    // 255 and 376 both take two bytes, so the in-place change keeps the text length.
    Core::utf8ToUpperInPlace(text);
    EXPECT_STREQ(text, "A\xC5\xB8"); // A, 376
    Core::utf8ToLowerInPlace(text);
    EXPECT_STREQ(text, "a\xC3\xBF");
}

TEST(CoreUtf8, Classes)
{
    EXPECT_TRUE(Core::isDigit('7'));
    EXPECT_FALSE(Core::isDigit('a'));
    EXPECT_TRUE(Core::isAlpha('Q'));
    // The character classes recognise only ASCII: 233 is not alphabetic and 160 is not a space.
    EXPECT_FALSE(Core::isAlpha(233));
    EXPECT_TRUE(Core::isAlnum('0'));
    EXPECT_TRUE(Core::isPrint(' '));
    EXPECT_FALSE(Core::isPrint(127));
    EXPECT_TRUE(Core::isSpace('\t'));
    EXPECT_TRUE(Core::isSpace('\r'));
    EXPECT_FALSE(Core::isSpace(160));
    // Leading space and a decimal point are accepted, but an exponent is not.
    EXPECT_TRUE(Core::isNumericText(" 12.5"));
    EXPECT_FALSE(Core::isNumericText("1e5"));
}

TEST(CoreUtf8, OffsetsAndSearches)
{
    const char* text = "a\xC3\xB1" "b"; // a ñ b
    EXPECT_EQ(Core::utf8Length(text), 3);
    // A negative index counts from the end, so -1 is the byte offset of the last character.
    // Indexes beyond either end clamp to 0 or to the byte length.
    EXPECT_EQ(Core::utf8ByteOffset(text, -1), 3);
    EXPECT_EQ(Core::utf8ByteOffset(text, 10), 4);
    EXPECT_EQ(Core::utf8ByteOffset(text, -10), 0);
    EXPECT_EQ(Core::utf8CharAt(text, 1), 0xF1);

    const char* abc = "abcabc";
    EXPECT_EQ(Core::utf8FindText(abc, "ca"), abc + 2);
    EXPECT_EQ(Core::utf8FindTextNoCase(abc, "CA"), abc + 2);
    EXPECT_EQ(Core::utf8FindText(abc, "cb"), nullptr);
    // An empty needle matches at the start. Searching for character 0 finds the terminator.
    EXPECT_EQ(Core::utf8FindText(abc, ""), abc);
    EXPECT_EQ(Core::utf8FindText("", "a"), nullptr);
    EXPECT_EQ(Core::utf8FindChar(abc, 'c'), abc + 2);
    EXPECT_EQ(Core::utf8FindChar(abc, 0), abc + 6);
    EXPECT_EQ(Core::utf8FindChar(abc, 'z'), nullptr);
    EXPECT_EQ(Core::utf8FindLast(abc, 'a'), abc + 3);
    EXPECT_EQ(Core::utf8FindAnyOf(text, "b\xC3\xB1"), text + 1);

    EXPECT_EQ(Core::utf8CompareN("abcX", "abcY", 3), 0);
    EXPECT_LT(Core::utf8CompareN("abcX", "abcY", 4), 0);
    // The comparison folds case with the mapping above, so 192 and 224 compare equal.
    EXPECT_EQ(Core::utf8CompareNoCase("\xC3\x80" "BC", "\xC3\xA0" "bc"), 0);
    EXPECT_NE(Core::utf8CompareNoCase("abc", "abcd"), 0);
    EXPECT_EQ(Core::utf8CompareNoCaseN("ABx", "aby", 2), 0);

    const char* end = text + 4;
    // Each call steps the pointer back over one whole character and returns it.
    EXPECT_EQ(Core::utf8PrevChar(end), 'b');
    EXPECT_EQ(Core::utf8PrevChar(end), 0xF1);
    EXPECT_EQ(end, text + 1);
}

// An eight-byte sequence after 0xFF decodes to INT_MIN; comparing it with
// anything must keep the sign without overflowing.
TEST(CoreUtf8, ComparingCodePointsNearTheIntLimitsKeepsTheSign)
{
    const char* lowest = "\xFF\x80\x82\x80\x80\x80\x80\x80";
    ASSERT_EQ(Core::utf8Decode(lowest), INT_MIN);
    EXPECT_LT(Core::utf8CompareNoCase(lowest, "a"), 0);
    EXPECT_GT(Core::utf8CompareNoCase("a", lowest), 0);
    EXPECT_GT(Core::utf8CompareN("\x7F", lowest, 1), 0);
    EXPECT_EQ(Core::utf8CompareN(lowest, lowest, 1), 0);
    // Ordinary results are the difference of the code points, here 'b' - 'a' = 1, not just a sign.
    EXPECT_EQ(Core::utf8CompareN("b", "a", 1), 1) << "ordinary code points still give their difference";
}

TEST(CoreUtf8, InPlaceEdits)
{
    char text[32] = "abc";
    // The return value is the change in byte length. Inserting a three-byte character gives 3.
    // Replacing it with one byte gives -2, and deleting a one-byte character gives -1. Index -1
    // counts from the end.
    EXPECT_EQ(Core::utf8InsertChar(text, 1, 0x20AC), 3);
    EXPECT_STREQ(text, "a\xE2\x82\xAC" "bc");
    EXPECT_EQ(Core::utf8ReplaceChar(text, 1, 'x'), -2);
    EXPECT_STREQ(text, "axbc");
    EXPECT_EQ(Core::utf8DeleteChar(text, -1), -1);
    EXPECT_STREQ(text, "axb");
    EXPECT_EQ(Core::utf8DeleteChar(text, 0), -1);
    EXPECT_STREQ(text, "xb");
}

TEST(CoreUtf8, Tokenize)
{
    char text[] = "a,,b";
    // Like strtok, a run of separators counts as one separator. A null text continues the previous
    // text, and null keeps coming back once the text is used up. Separators may be multi-byte
    // characters.
    EXPECT_STREQ(Core::utf8Tokenize(text, ","), "a");
    EXPECT_STREQ(Core::utf8Tokenize(nullptr, ","), "b");
    EXPECT_EQ(Core::utf8Tokenize(nullptr, ","), nullptr);
    EXPECT_EQ(Core::utf8Tokenize(nullptr, ","), nullptr);

    char wide[] = "x\xC2\xA7y\xC2\xA7";
    EXPECT_STREQ(Core::utf8Tokenize(wide, "\xC2\xA7"), "x");
    EXPECT_STREQ(Core::utf8Tokenize(nullptr, "\xC2\xA7"), "y");
    EXPECT_EQ(Core::utf8Tokenize(nullptr, "\xC2\xA7"), nullptr);
}

TEST(CoreUtf8, ByteTexts)
{
    char buffer[16];
    EXPECT_STREQ(Core::strCopyN(buffer, "abcdef", 3), "abc");
    std::memset(buffer, 'z', sizeof(buffer));
    // When the source is longer than the limit, exactly 3 bytes are copied and no terminator is
    // written. A shorter source is copied with its terminator.
    Core::strCopyUpTo(buffer, "abcdef", 3);
    EXPECT_EQ(buffer[3], 'z');
    Core::strCopyUpTo(buffer, "ab", 3);
    EXPECT_STREQ(buffer, "ab");
    Core::strCopy(buffer, "ab");
    Core::strAppendN(buffer, "cdef", 2);
    EXPECT_STREQ(buffer, "abcd");
    Core::strAppend(buffer, "!");
    EXPECT_STREQ(buffer, "abcd!");
    EXPECT_EQ(Core::strLength(buffer), 5);
    EXPECT_EQ(Core::strCompare("a", "a"), 0);
    // Bytes compare as unsigned, so 0xE9 sorts after 'e'.
    EXPECT_GT(Core::strCompare("\xE9", "e"), 0);
}

TEST(CoreUtf8, Conversions)
{
    char utf8[32];
    Core::latin1ToUtf8("a\xE9", utf8);
    EXPECT_STREQ(utf8, "a\xC3\xA9");
    char latin1[32];
    Core::utf8ToLatin1("a\xC3\xA9\xE2\x82\xAC\xC2\x80z", latin1);
    EXPECT_STREQ(latin1, "a\xE9\x7Fz");
    std::uint16_t wide[8];
    Core::utf8ToUtf16("a\xE2\x82\xAC", wide);
    EXPECT_EQ(wide[0], 'a');
    EXPECT_EQ(wide[1], 0x20AC);
    // The UTF-16 output ends with a 0 unit, and converting back to UTF-8 gives the original text.
    EXPECT_EQ(wide[2], 0);
    Core::utf16ToUtf8(wide, utf8);
    EXPECT_STREQ(utf8, "a\xE2\x82\xAC");
}

} // namespace
