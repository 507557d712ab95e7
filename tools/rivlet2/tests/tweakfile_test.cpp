/*
 * Tests the tweak-file reader and writer: tokens from RFile::Loader::nextToken, statements
 * reported through the Loader callbacks during parse, and RServer::loadTweakFile applying a file
 * to variables registered with TweakVar. Each test writes its input into a fresh temporary
 * directory, which the fixture empties and removes afterwards, together with the registry.
 * RecordingLoader turns each callback into one text line, so every grammar case is simply a list
 * of expected strings. The save tests write through RFile::Saver, compare the exact text, then
 * load it back and compare the values, floats bit for bit.
 */
#include "TweakTestSupport.h"
#include "rserver/rfile.h"
#include "rserver/tweakfile.h"
#include "tweakvar/tweakregistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

using testing::ElementsAre;

namespace {

class Rivlet2TweakFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so pattern then holds the created directory's
        // path.
        char pattern[] = "/tmp/rivlet2-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
    }

    void TearDown() override
    {
        TweakVar::destroyRegistry();
        // The files are removed before rmdir because rmdir removes only an empty directory. files
        // also lists paths that tests create without writeFile.
        for (const std::string& file : files)
            std::remove(file.c_str());
        rmdir(directory.c_str());
    }

    std::string writeFile(const std::string& text)
    {
        // Files are named by index, 0.tweak, 1.tweak and so on, so names never collide within one
        // test.
        const std::string path = directory + "/" + std::to_string(files.size()) + ".tweak";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        files.push_back(path);
        return path;
    }

    std::string readFile(const std::string& path)
    {
        std::ostringstream text;
        text << std::ifstream(path, std::ios::binary).rdbuf();
        return text.str();
    }

    std::string directory;
    std::vector<std::string> files;
};

// Records what the parser reports, one line per call.
class RecordingLoader final : public RFile::Loader {
public:
    using RFile::Loader::Loader;
    std::vector<std::string> calls;

    void define(const char* name, const char* value) override { calls.push_back(std::string("define ") + name + "=" + value); }
    void setDirectory(const char* path) override { calls.push_back(std::string("dir ") + path); }
    void intValue(const char* name, int value, bool hasRange, int min, int max) override
    {
        calls.push_back(std::string("int ") + name + "=" + std::to_string(value) + range(hasRange, min, max));
    }
    void intList(const char* name, int count, const int* values, bool hasRange, int min, int max) override
    {
        std::string line = std::string("ints ") + name + "=";
        for (int i = 0; i < count; ++i)
            line += std::to_string(values[i]) + " ";
        calls.push_back(line + range(hasRange, min, max));
    }
    void floatValue(const char* name, float value, bool hasRange, float min, float max) override
    {
        calls.push_back(std::string("float ") + name + "=" + number(value) + range(hasRange, min, max));
    }
    void floatList(const char* name, int count, const float* values, bool hasRange, float min, float max) override
    {
        std::string line = std::string("floats ") + name + "=";
        for (int i = 0; i < count; ++i)
            line += number(values[i]) + " ";
        calls.push_back(line + range(hasRange, min, max));
    }
    void stringValue(const char* name, const char* text) override
    {
        calls.push_back(std::string("string ") + name + "=" + text);
    }
    void boolValue(const char* name, int value) override
    {
        calls.push_back(std::string("bool ") + name + "=" + std::to_string(value));
    }

private:
    // Uses default stream formatting, so 100.0 prints as "100" and 0.0 as "0". This is why the
    // expected strings read "fade_amount=100" and "(0,1)".
    static std::string number(double value)
    {
        std::ostringstream text;
        text << value;
        return text.str();
    }
    // Returns nothing when there is no range, otherwise " (min,max)". Ints are formatted through
    // double as well.
    template <class T>
    static std::string range(bool hasRange, T min, T max)
    {
        return hasRange ? " (" + number(double(min)) + "," + number(double(max)) + ")" : "";
    }
};

// Each case pairs an input with its tokens written as code:text. In these rows, a number directly
// followed by letters becomes a name (12ab gives 11), text with a slash gets 10, quotes are
// stripped, and backslashes escape.
TEST_F(Rivlet2TweakFileTest, LexerTokens)
{
    const struct {
        const char* input;
        std::vector<std::string> tokens; // code:text
    } cases[] = {
        {"! , : ; [ ] ( ) =", {"1:!", "2:,", "3::", "4:;", "5:[", "6:]", "7:(", "8:)", "9:="}},
        {"name_1 a.b@c#d", {"11:name_1", "11:a.b@c#d"}},
        {"12 -7 1.25 -0.5", {"13:12", "13:-7", "14:1.25", "14:-0.5"}},
        {"12ab 1.5x 3/4 demo/x", {"11:12ab", "11:1.5x", "10:3/4", "10:demo/x"}},
        {"'a b' \"c'd\" 'it\\'s' 'x'/y", {"11:a b", "11:c'd", "11:it's", "10:x/y"}},
        {"a # comment ; = \n b", {"11:a", "11:b"}},
        {"a\\ b $ % b", {"11:a b", "11:b"}},
        {"/root/dir:", {"10:/root/dir", "3::"}},
        {"", {}},
    };
    for (const auto& test : cases) {
        RFile::Loader loader(writeFile(test.input).c_str());
        std::vector<std::string> tokens;
        // The extra byte holds the terminator after a token of the maximum length.
        char text[RFile::maxTokenLength + 1];
        for (int code = loader.nextToken(text); code != RFile::tokenEnd; code = loader.nextToken(text))
            tokens.push_back(std::to_string(code) + ":" + text);
        EXPECT_EQ(tokens, test.tokens) << test.input;
    }
}

TEST_F(Rivlet2TweakFileTest, OverlongTokensAreSkipped)
{
    // The 2000-character value is longer than maxTokenLength. A second lexer reads the same file
    // and sees "a" and "=", then tokenTooLong for the whole value, then the semicolon. parse drops
    // statement a and keeps b.
    RecordingLoader loader(writeFile("a = " + std::string(2000, 'x') + "; b = 2;").c_str());
    char text[RFile::maxTokenLength + 1];
    RFile::Loader lexer(files.back().c_str());
    lexer.nextToken(text);
    lexer.nextToken(text);
    EXPECT_EQ(lexer.nextToken(text), RFile::tokenTooLong);
    EXPECT_EQ(lexer.nextToken(text), RFile::tokenSemicolon);
    EXPECT_TRUE(loader.parse());
    EXPECT_THAT(loader.calls, ElementsAre("int b=2"));
}

// The last three rows show that a malformed statement is dropped and parsing resumes after the
// next semicolon. "demo:" without a slash reports no directory, and a quoted 'TRUE' still becomes
// a bool.
TEST_F(Rivlet2TweakFileTest, GrammarReportsStatements)
{
    const struct {
        const char* input;
        std::vector<std::string> calls;
    } cases[] = {
        {"!version: 3\n!tool: a/b", {"define version=3", "define tool=a/b"}},
        {"demo/:\n\tfade_amount = 100.0;", {"dir demo/", "float fade_amount=100"}},
        {"gauss_passes = 16 (0, 100);", {"int gauss_passes=16 (0,100)"}},
        {"f = 0.5 (0.0, 1.0); i = -3;", {"float f=0.5 (0,1)", "int i=-3"}},
        {"b = TRUE; c = false; q = 'TRUE'; s = hello; t = 'two words';",
         {"bool b=1", "bool c=0", "bool q=1", "string s=hello", "string t=two words"}},
        {"demo:\nx = 1;", {"int x=1"}},
        {"l = [ 1 2.5 3 ]; m = [ 0.5 2 ] (0, 4); e = [ ];",
         {"ints l=1 2 3 ", "floats m=0.5 2  (0,4)", "floats e="}},
        {"a = 1 (0, x); b = 2;", {"int b=2"}},
        {"a = ; b = = 3; c 4; d = 5;", {"int d=5"}},
        {"p = some/path; q = 7;", {"int q=7"}},
    };
    for (const auto& test : cases) {
        RecordingLoader loader(writeFile(test.input).c_str());
        EXPECT_TRUE(loader.parse());
        EXPECT_EQ(loader.calls, test.calls) << test.input;
    }
}

// The report quotes the file's bytes escaped, as it quotes a peer's.
TEST_F(Rivlet2TweakFileTest, ListsKeepAtMostAHundredValues)
{
    // The name holds a raw non-ASCII byte, and the list has 150 values, more than the hundred that
    // are kept.
    std::string text = "'l\xE9' = [";
    for (int i = 0; i < 150; ++i)
        text += " " + std::to_string(i);
    TweakTest::DebugCapture capture;
    RecordingLoader loader(writeFile(text + " ]; n = 1;").c_str());
    loader.parse();
    ASSERT_EQ(loader.calls.size(), 2u);
    // Only the values 0 through 99 reach the callback, and the statement after the list is still
    // parsed.
    EXPECT_THAT(loader.calls[0], testing::EndsWith(" 98 99 "));
    EXPECT_EQ(loader.calls[1], "int n=1");
    EXPECT_TRUE(capture.contains("Tweak file: l\\xE9 has more than 100 values"));
}

TEST_F(Rivlet2TweakFileTest, StopEndsParsingBeforeTheNextStatement)
{
    // Calling stop inside the first callback ends the parse. parse still returns true, and only
    // the first value is reported.
    class StoppingLoader final : public RFile::Loader {
    public:
        using RFile::Loader::Loader;
        int values = 0;
        void intValue(const char*, int, bool, int, int) override
        {
            ++values;
            stop();
        }
    };
    StoppingLoader loader(writeFile("a = 1; b = 2; c = 3;").c_str());
    EXPECT_TRUE(loader.parse());
    EXPECT_EQ(loader.values, 1);
}

TEST_F(Rivlet2TweakFileTest, AMissingFileReportsFailure)
{
    EXPECT_FALSE(RServer::loadTweakFile((directory + "/none.tweak").c_str()));
}

TEST_F(Rivlet2TweakFileTest, LoadingAppliesValuesToTheRegisteredVariables)
{
    float fade = 0;
    float rootFade = 0;
    int passes = 0;
    std::uint8_t flag = 0;
    // Both the rooted and the demo/ names are registered, so the result shows which statements the
    // /demo/: line moves into that directory. passes allows only 0..10, while the file says 16
    // with the range (0, 100).
    TweakVar::addFloat("demo/fade_amount", &fade, 0, 256);
    TweakVar::addFloat("fade_amount", &rootFade, 0, 256);
    TweakVar::addInt("gauss_passes", &passes, 0, 10);
    TweakVar::addBool("demo/flag", &flag);

    EXPECT_TRUE(RServer::loadTweakFile(writeFile("fade_amount = 50.0;\ngauss_passes = 16 (0, 100);\n"
                                                 "/demo/:\n  fade_amount = 100.0;\n  flag = True;\n")
                                           .c_str()));
    EXPECT_EQ(rootFade, 50.0f);
    EXPECT_EQ(passes, 16) << "the range is widened before the value is set";
    EXPECT_EQ(fade, 100.0f);
    EXPECT_EQ(flag, 1);
}

TEST_F(Rivlet2TweakFileTest, SavedValuesLoadBackUnchanged)
{
    float fade = 175.0f;
    float curve = 0.125f;
    int passes = 16;
    std::uint8_t flag = 1;
    // The name holds a quote and a backslash, so the writer must escape both, as the expected text
    // shows.
    Core::cGenString name("it's 2 words\\ok");
    Core::cGenString empty;
    float listValues[4] = {0.25f, -1.5f, 3.0f, 0};
    // list.count starts at 3, so only the first three of the four stored values are written.
    TweakVar::FloatList list{4, 3, listValues};
    TweakVar::addFloat("demo/fade_amount", &fade, 0, 256);
    TweakVar::addFloat("demo/gauss_curve", &curve, 0, 1);
    TweakVar::addInt("gauss_passes", &passes, 0, 100);
    TweakVar::addBool("flag", &flag);
    TweakVar::addString("demo/name", &name);
    TweakVar::addString("demo/empty", &empty);
    TweakVar::addFloatList("demo/list", &list, -2, 4);

    const std::string path = directory + "/saved.tweak";
    files.push_back(path);
    {
        RFile::Saver saver(path.c_str());
        saver.writeDefine("version", "1");
        saver.writeInt("gauss_passes", passes, true, 0, 100);
        saver.writeBool("flag", flag);
        saver.writeDirectory("demo");
        saver.writeFloat("fade_amount", fade, true, 0, 256);
        saver.writeFloat("gauss_curve", curve, false, 0, 0);
        saver.writeString("name", name.text());
        saver.writeString("empty", "");
        saver.writeFloatList("list", list.count, listValues, true, -2, 4);
        EXPECT_TRUE(saver.isGood());
        saver.close();
    }
    // Statements are tab-indented, a directory follows a blank line with a leading slash, and
    // every float, ranges included, keeps a decimal point.
    EXPECT_EQ(readFile(path), "!version: 1\n"
                              "\tgauss_passes = 16 (0, 100);\n"
                              "\tflag = true;\n"
                              "\n/demo:\n"
                              "\tfade_amount = 175.0 (0.0, 256.0);\n"
                              "\tgauss_curve = 0.125;\n"
                              "\tname = 'it\\'s 2 words\\\\ok';\n"
                              "\tempty = '';\n"
                              "\tlist = [ 0.25 -1.5 3.0 ] (-2.0, 4.0);\n");

    // Every variable is changed first, list.count included, so the load must restore each one. The
    // fourth list slot staying 0 confirms that only three values were written.
    fade = curve = 0;
    passes = 0;
    flag = 0;
    name = "changed";
    empty = "changed";
    list.count = 0;
    EXPECT_TRUE(RServer::loadTweakFile(path.c_str()));
    EXPECT_EQ(fade, 175.0f);
    EXPECT_EQ(curve, 0.125f);
    EXPECT_EQ(passes, 16);
    EXPECT_EQ(flag, 1);
    EXPECT_STREQ(name.text(), "it's 2 words\\ok");
    EXPECT_STREQ(empty.text(), "");
    EXPECT_EQ(list.count, 3);
    EXPECT_THAT(listValues, ElementsAre(0.25f, -1.5f, 3.0f, 0.0f));
}

// Floats are written with the fewest digits that load back as the same
// float, so a save and load never drifts a value.
TEST_F(Rivlet2TweakFileTest, SavedFloatsLoadBackBitForBit)
{
    struct Case {
        float value;
        const char* text; // expected text, or null to check the round trip only
    };
    // Rows with text check the exact shortest spelling. Rows with null, such as a third, tiny,
    // denormal and maximal values, check only the round trip and the absence of an exponent.
    const Case cases[] = {
        {0.00002f, "0.00002"},  {0.15f, "0.15"}, {0.001f, "0.001"}, {175.0f, "175.0"},
        {-1.5f, "-1.5"},       {0.0f, "0.0"},   {-0.0f, "-0.0"},   {16777216.0f, "16777216.0"},
        {1.0f / 3.0f, nullptr}, {1e-30f, nullptr}, {std::numeric_limits<float>::denorm_min(), nullptr},
        {std::numeric_limits<float>::max(), nullptr}, {-3e20f, nullptr}, {0.1f + 0.2f, nullptr},
    };

    class FloatLoader final : public RFile::Loader {
    public:
        using RFile::Loader::Loader;
        std::vector<float> values;
        void floatValue(const char*, float value, bool, float, float) override { values.push_back(value); }
    };

    const std::string path = directory + "/floats.tweak";
    files.push_back(path);
    {
        RFile::Saver saver(path.c_str());
        for (const Case& c : cases)
            saver.writeFloat("v", c.value, false, 0, 0);
        saver.close();
    }
    // Each writeFloat produces one line and nothing else is written, so the nth line of the file
    // belongs to the nth case.
    std::istringstream lines(readFile(path));
    FloatLoader loader(path.c_str());
    ASSERT_TRUE(loader.parse());
    ASSERT_EQ(loader.values.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(loader.values[i]), std::bit_cast<std::uint32_t>(cases[i].value))
            << line;
        if (cases[i].text) {
            EXPECT_EQ(line, std::string("\tv = ") + cases[i].text + ";");
        }
        // No line may contain an exponent, not even for the float maximum or the smallest
        // denormal.
        EXPECT_EQ(line.find('e'), std::string::npos) << "fixed notation only: " << line;
    }
}

} // namespace
