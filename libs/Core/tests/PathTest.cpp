/*
 * Checks how cPath parses a path and normalises it. Most cases set a current directory, call set
 * with a path, and compare the normalised text and the element count. In the normalised text every
 * separator is a backslash. Further tests cover the sixteen-element limit, changePath editing a
 * fixed buffer in place, and the separator and space helpers.
 */
#include "Core/Rampart/Path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CorePath, SetNormalises)
{
    // Each case holds a starting current directory, the input, the expected normalised text and
    // the expected element count. For example, "\\data" with "x\\..\\y" gives "\\data\\y" and 2
    // elements, because ".." removes x. A relative input is joined to the current directory and an
    // absolute one replaces it. A ".." above the root stays at the root. Repeated separators and
    // elements made only of spaces are dropped.
    struct Case {
        const char* current;
        const char* path;
        const char* normalised;
        int count;
    } const cases[] = {
        {"\\data", "x\\..\\y", "\\data\\y", 2},
        {"\\a", "..\\..\\x", "\\x", 1},
        {"", "/a//b///c", "\\a\\b\\c", 3},
        {"\\base", "/abs/./p", "\\abs\\p", 2},
        {"", "  \\ lead/  spaced", "\\lead\\spaced", 2},
        {"", "/", "\\", 0},
        {"\\a\\b", "", "\\a\\b", 2},
        {"", "a/  /b", "\\a\\b", 2},
    };
    for (const Case& c : cases) {
        Core::cPath path;
        path.current().assign(c.current);
        path.set(c.path);
        EXPECT_STREQ(path.normalised().text(), c.normalised) << c.path;
        EXPECT_EQ(path.count(), c.count) << c.path;
    }
    Core::cPath path;
    path.current().assign("\\data");
    path.set("x\\..\\y");
    EXPECT_STREQ(path.element(0), "data");
    EXPECT_STREQ(path.element(1), "y");
    // An index equal to the count reads as an empty text, not a null pointer.
    EXPECT_STREQ(path.element(2), "");
}

TEST(CorePath, KeepsTheFirstSixteenElements)
{
    // This builds forty elements, "/e0" to "/e39". Only the first sixteen, e0 to e15, are kept.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "/e" + std::to_string(i);
    Core::cPath path;
    path.set(deep.c_str());
    EXPECT_EQ(path.count(), 16);
    EXPECT_STREQ(path.element(15), "e15");
    // ".." first cancels the dropped elements.
    path.set((deep.substr(0, 60) + "/extra/..").c_str());
    EXPECT_EQ(path.count(), 16);
    EXPECT_STREQ(path.element(15), "e15");

    // A single 300-byte element is not shortened to fit. The whole path falls back to the bare
    // root with no elements.
    std::string tooLong(300, 'x');
    path.set(tooLong.c_str());
    EXPECT_EQ(path.count(), 0);
    EXPECT_STREQ(path.normalised().text(), "\\");
}

TEST(CorePath, ChangePath)
{
    // The buffer is 16 bytes. In it, ".." drops the last element, "." changes nothing and a
    // relative name is added after a backslash. A path starting with a separator replaces the
    // text. An edit that would overflow the buffer leaves the text unchanged: "\\a\\cd" plus a
    // backslash and the 20-byte name needs 27 bytes.
    char buffer[16] = "\\a\\b";
    Core::cRefString string(buffer, sizeof(buffer), false);
    Core::changePath(string, "..");
    EXPECT_STREQ(buffer, "\\a");
    Core::changePath(string, ".");
    EXPECT_STREQ(buffer, "\\a");
    Core::changePath(string, "cd");
    EXPECT_STREQ(buffer, "\\a\\cd");
    Core::changePath(string, "much too long to fit");
    EXPECT_STREQ(buffer, "\\a\\cd");
    Core::changePath(string, "/x");
    EXPECT_STREQ(buffer, "/x");
    Core::changePath(string, "..");
    Core::changePath(string, "..");
    EXPECT_STREQ(buffer, "");
}

TEST(CorePath, TextHelpers)
{
    EXPECT_STREQ(Core::skipSpaces(" \t x"), "x");
    EXPECT_STREQ(Core::skipSeparators("/\\/a/b"), "a/b");
    EXPECT_STREQ(Core::findSeparator("ab\\c"), "\\c");
    // Leading spaces are skipped before the separator test, so "  /x" counts as absolute. A
    // separator at the end does not make a path absolute.
    EXPECT_TRUE(Core::isAbsolutePath("  /x"));
    EXPECT_FALSE(Core::isAbsolutePath("x/"));
    EXPECT_TRUE(Core::isSeparator('\\'));
    EXPECT_FALSE(Core::isSeparator(':'));
}

} // namespace
