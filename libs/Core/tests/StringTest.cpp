/*
 * Tests two string types. cRefString wraps a caller's buffer or a read-only literal. cGenString
 * owns storage that can grow. The tests check how capacity is rounded. A fixed or read-only record
 * refuses a change that won't fit, stays unchanged and returns the size it would need. They also
 * cover formatting into both kinds, character-indexed replace, in-place edits, and truncation,
 * search, trim, split and comparison.
 */
#include "Core/Rampart/RefString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(CoreString, ReserveGrowsToPowersOfTwo)
{
    // reserve rounds up to the smallest power of two that is greater than the request, with a
    // minimum of 4. The extra room is for the terminator, so 8 needs 9 bytes and becomes 16, and 1
    // becomes 4.
    const int wanted[] = {1, 4, 7, 8, 100};
    const int sizes[] = {4, 8, 8, 16, 128};
    for (int i = 0; i < 5; ++i) {
        Core::cGenString s;
        s.reserve(wanted[i]);
        EXPECT_EQ(s.capacity(), sizes[i]) << wanted[i];
        EXPECT_STREQ(s.text(), "");
    }
    Core::cGenString none;
    // Reserving zero allocates nothing, yet text() still yields an empty text rather than null.
    none.reserve(0);
    EXPECT_EQ(none.buffer(), nullptr);
    EXPECT_STREQ(none.text(), "");
}

TEST(CoreString, SetCapacityNeverCutsTheText)
{
    Core::cGenString s("hello world");
    // A capacity below the text's 11 bytes is raised to length plus terminator (12).
    // ensureCapacity gives exactly 41, with no power-of-two rounding.
    s.setCapacity(3);
    EXPECT_STREQ(s.text(), "hello world");
    EXPECT_EQ(s.capacity(), 12);
    s.ensureCapacity(40);
    EXPECT_EQ(s.capacity(), 41);
    EXPECT_STREQ(s.text(), "hello world");
}

TEST(CoreString, FixedRecordsReportTheNeededSizeAndStayUnchanged)
{
    Core::cRefString view("abc");
    // A record made from a literal reports capacity -1 and cannot change. assign returns 4, the
    // bytes "xyz" would need with its terminator.
    EXPECT_EQ(view.capacity(), -1);
    EXPECT_EQ(view.assign("xyz"), 4);
    EXPECT_STREQ(view.text(), "abc");
    EXPECT_EQ(view.room(), 3);
    view.truncate(1);
    EXPECT_STREQ(view.text(), "abc");

    char buffer[6] = "";
    Core::cRefString fixed(buffer, sizeof(buffer), false);
    EXPECT_TRUE(fixed.isSized());
    EXPECT_FALSE(fixed.isGrowable());
    // assign returns 0 on success. Appending "!" would need 7 bytes in this 6-byte buffer, so
    // append returns 7 and "hello" stays as it is.
    EXPECT_EQ(fixed.assign("hello"), 0);
    EXPECT_EQ(fixed.append("!"), 7);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_FALSE(fixed.assignIfFits("toolong"));
    EXPECT_TRUE(fixed.assignIfFits("hi"));
    EXPECT_EQ(fixed.appendChar('!'), 0);
    EXPECT_EQ(fixed.appendChar(0x20AC, nullptr), 7); // 3 + 3 + 1
    EXPECT_STREQ(buffer, "hi!");
}

TEST(CoreString, FormattingIntoFixedAndGrowableRecords)
{
    char buffer[16] = "";
    Core::cRefString fixed(buffer, sizeof(buffer), false);
    const std::string forty(40, 'x');
    // Unlike assign, format into a fixed buffer writes as much as fits and returns the bytes
    // written. That is 15 here, not the 41 needed.
    EXPECT_EQ(fixed.format("%s", forty.c_str()), 15);
    EXPECT_EQ(std::string(buffer), std::string(15, 'x'));

    // A cut never splits a character.
    EXPECT_EQ(fixed.format("%s", "abcdefghijklmn\xC3\xA9"), 15);
    EXPECT_STREQ(buffer, "abcdefghijklmn");

    Core::cGenString grown;
    // A growable record grows to fit and returns the text length, 2 + 1 + 40 = 43.
    EXPECT_EQ(grown.format("%d-%s", 42, forty.c_str()), 43);
    EXPECT_EQ(std::string(grown.text()), "42-" + forty);
    EXPECT_EQ(grown.format("%s", ""), 0);
    EXPECT_STREQ(grown.text(), "");

    Core::cRefString nothing;
    // A default record has no buffer, so nothing is written and 0 is returned.
    EXPECT_EQ(nothing.format("abc"), 0);
}

TEST(CoreString, GenStringCopiesAndGrows)
{
    Core::cGenString a("abc");
    a.append("def");
    a.appendChar(0xE9);
    EXPECT_STREQ(a.text(), "abcdef\xC3\xA9");
    EXPECT_EQ(a.length(), 8);
    EXPECT_EQ(a.charCount(), 7);
    // The copy has its own storage, so changing b leaves a untouched.
    Core::cGenString b(a);
    b.assign("x");
    EXPECT_STREQ(a.text(), "abcdef\xC3\xA9");
    EXPECT_STREQ(b.text(), "x");
    // Appending a string to itself doubles it correctly.
    a.append(a);
    EXPECT_STREQ(a.text(), "abcdef\xC3\xA9" "abcdef\xC3\xA9");
    // The count 2 is in characters, so the copy holds "h" plus the two-byte character, 3 bytes.
    // false makes the copy fixed-size.
    Core::cGenString first("h\xC3\xA9llo", 2, false);
    EXPECT_STREQ(first.text(), "h\xC3\xA9");
    EXPECT_FALSE(first.isGrowable());
    Core::cGenString sized(10, true);
    EXPECT_EQ(sized.capacity(), 11);
    EXPECT_TRUE(sized.isGrowable());
    Core::cGenString moved(std::move(b));
    EXPECT_STREQ(moved.text(), "x");
    // The moved-from string reads as an empty text.
    EXPECT_STREQ(b.text(), "");
}

TEST(CoreString, Replace)
{
    Core::cGenString s("hello world");
    // replace takes a start and count in this text, then a source with its own start and count,
    // all in characters. A count of -1 means "to the end". A negative start counts from the end:
    // -1 is the end itself (an insert) and -2 is the last character.
    s.replace(0, 5, "HEY", 0, -1);
    EXPECT_STREQ(s.text(), "HEY world");
    s.replace(-1, 0, "!", 0, -1);
    EXPECT_STREQ(s.text(), "HEY world!");
    s.replace(-2, 1, "D", 0, -1);
    EXPECT_STREQ(s.text(), "HEY worlD!");
    s.replace(0, -1, "abcdef", 2, 3);
    EXPECT_STREQ(s.text(), "cde");
    // Replacing from a range of its own text.
    s.replace(0, -1, s, 1, 1);
    EXPECT_STREQ(s.text(), "d");
    // Source offsets are in characters, so starting at 1 skips one whole two-byte character.
    s.replace(0, 1, "\xC3\xA9\xC3\xA9", 1, -1);
    EXPECT_STREQ(s.text(), "\xC3\xA9");

    char buffer[4] = "ab";
    Core::cRefString fixed(buffer, sizeof(buffer), false);
    // "axyz" needs 5 bytes in a 4-byte buffer, so 5 is returned and the text stays "ab".
    EXPECT_EQ(fixed.replace(1, 1, "xyz", 0, -1), 5);
    EXPECT_STREQ(buffer, "ab");
}

TEST(CoreString, EditsInPlace)
{
    Core::cGenString s("a-b-c");
    // Each replaced byte can widen into a multi-byte character. The return value counts the
    // replacements.
    EXPECT_EQ(s.replaceChar('-', 0x20AC), 2);
    EXPECT_STREQ(s.text(), "a\xE2\x82\xAC" "b\xE2\x82\xAC" "c");
    EXPECT_EQ(s.replaceAnyOf("abc", '.'), 3);
    EXPECT_STREQ(s.text(), ".\xE2\x82\xAC.\xE2\x82\xAC.");

    char buffer[8] = "a-b";
    Core::cRefString fixed(buffer, sizeof(buffer), false);
    // "a" + 4 + "b" is 6 bytes plus terminator, which fits in 8.
    EXPECT_EQ(fixed.replaceChar('-', 0x10000), 1);
    EXPECT_STREQ(buffer, "a\xF0\x90\x80\x80" "b");
    char tight[8] = "a-b-c";
    Core::cRefString full(tight, sizeof(tight), false);
    // Two replacements would need 11 bytes plus terminator, more than 8. The result is -1 with no
    // partial edit.
    EXPECT_EQ(full.replaceChar('-', 0x10000), -1);
    EXPECT_STREQ(tight, "a-b-c");
}

TEST(CoreString, TruncateTrimFind)
{
    Core::cGenString s("hello");
    // A negative count removes that many characters from the end. The freed bytes are zeroed as
    // well, not just the first one.
    s.truncate(-2);
    EXPECT_STREQ(s.text(), "hel");
    EXPECT_EQ(s.buffer()[3], '\0');
    EXPECT_EQ(s.buffer()[4], '\0');
    Core::cGenString t("hello");
    t.truncate(10);
    EXPECT_STREQ(t.text(), "hello");

    EXPECT_EQ(t.find('l', 3), 3);
    EXPECT_EQ(t.findLast('l'), 3);
    EXPECT_EQ(t.find('z', 0), -1);
    EXPECT_EQ(Core::cRefString().find('a', 0), -1);

    Core::cGenString spaces("   ");
    spaces.trimRight();
    EXPECT_STREQ(spaces.text(), "");
    Core::cGenString padded(" \t x y \n");
    padded.trimLeft();
    padded.trimRight();
    EXPECT_STREQ(padded.text(), "x y");

    // A negative index counts from the end, and an index past the end gives an empty text. An
    // empty record gives one too.
    EXPECT_STREQ(t.charPointer(-1), "o");
    EXPECT_STREQ(t.charPointer(1), "ello");
    EXPECT_STREQ(t.charPointer(99), "");
    EXPECT_STREQ(Core::cRefString().charPointer(2), "");
    EXPECT_STREQ(t.mid(1, 3).text(), "ell");
    EXPECT_STREQ(t.mid(2, -1).text(), "llo");
}

TEST(CoreString, Split)
{
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    } const cases[] = {
        {"", {}},
        {"abc", {"abc"}},
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"a,", {"a", ""}},
        {"\xC3\xA9,x", {"\xC3\xA9", "x"}},
    };
    for (const Case& c : cases) {
        // Empty text yields no pieces at all. A separator at either edge, or two in a row, yields
        // an empty piece.
        const Core::cArray<Core::cGenString> pieces = Core::cRefString(c.text).split(',');
        ASSERT_EQ(pieces.count(), static_cast<int>(c.pieces.size())) << c.text;
        for (int i = 0; i < pieces.count(); ++i)
            EXPECT_EQ(pieces[i].text(), c.pieces[static_cast<std::size_t>(i)]) << c.text;
    }
    EXPECT_EQ(Core::cRefString().split(',').count(), 0);
}

TEST(CoreString, CompareTexts)
{
    // A null pointer compares equal to an empty text.
    EXPECT_EQ(Core::compareText(nullptr, ""), 0);
    EXPECT_LT(Core::compareText("a", "b"), 0);
    EXPECT_TRUE(Core::textEquals(Core::cRefString(), Core::cGenString("")));
    EXPECT_FALSE(Core::textEquals(Core::cRefString("a"), Core::cGenString("b")));
}

} // namespace
