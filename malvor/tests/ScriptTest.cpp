/*
 * Tests the script front end: the BibleScholar tokenizer and quoting helpers, compiling and
 * running programs in a Session, errors for malformed input, message levels and the log file, and
 * includes read from files in a TempDir. Programs go through Session::run, or are compiled by hand
 * when a test must see a null program. Results are read back as a variable's text and type, or as
 * captured output lines, which carry a '<section>\t' prefix. Some tests capture the real standard
 * output or set MALVOR_log before building a Malvor.
 */
#include "MalvorTestSupport.h"

#include "malvor/BibleScholar.h"
#include "malvor/Witness.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using malvortest::Session;
using malvortest::TempDir;

// Uses its own Malvor so that tokenizer messages go to an unused string. Tokens are read until
// next() returns an empty string, which marks the end.
std::vector<std::string> tokensOf(const std::string& text) {
    Malvor malvor("", nullptr, false);
    StringMessageOutput quiet;
    malvor.ownOutput().forward = &quiet;
    BibleScholar scholar(malvor, "", text, "test");
    std::vector<std::string> tokens;
    for (std::string token = scholar.next(); !token.empty(); token = scholar.next())
        tokens.push_back(token);
    return tokens;
}

// Quoted strings come back in double quotes whichever quote was used, and a doubled quote closes
// one string and opens the next. '$' joins a following name or '(' only with no space between. '='
// splits off, but ':' and '//' inside a word do not. '#', or '//' as a word of its own, comments
// out the rest of the line.
TEST(MalvorReading, TokensSplitAsTheLanguageSays) {
    using Tokens = std::vector<std::string>;
    EXPECT_EQ(tokensOf("'it''s'"), (Tokens{"\"it\"", "\"s\""}));
    EXPECT_EQ(tokensOf("\"a'b\" 'c\"d'"), (Tokens{"\"a'b\"", "\"c\"d\""}));
    EXPECT_EQ(tokensOf("$x $ x $("), (Tokens{"$x", "$", "x", "$("}));
    EXPECT_EQ(tokensOf("LoadLUM(../x/y.lum, -5, 1.23)"),
              (Tokens{"LoadLUM", "(", "../x/y.lum", ",", "-5", ",", "1.23", ")"}));
    EXPECT_EQ(tokensOf("a=b a:b a//b # comment\nc // more\n d"),
              (Tokens{"a", "=", "b", "a:b", "a//b", "c", "d"}));
    EXPECT_EQ(tokensOf("'two\nlines'"), (Tokens{"\"two\nlines\""}));
    EXPECT_EQ(tokensOf("   "), Tokens{});
}

// quoteIfNeeded leaves text with no special character as it is, including paths and a lone '('.
// Other text is wrapped in double quotes, or in single quotes when the first special character is
// a double quote: 'say"hi' versus 'a "b', where the space comes first. unquote strips only a
// matching pair.
TEST(MalvorReading, QuotingFunctionsFollowTheFirstSpecialCharacter) {
    const std::pair<const char*, const char*> quoted[] = {
        {"abc", "abc"},     {"a b", "\"a b\""},       {"say\"hi", "'say\"hi'"},
        {"a \"b", "\"a \"b\""}, {"", "\"\""},          {"(", "("},
        {" ", "\" \""},     {"../x.lum", "../x.lum"}, {"a=b", "\"a=b\""},
    };
    for (const auto& [text, expected] : quoted)
        EXPECT_EQ(quoteIfNeeded(text), expected) << text;
    EXPECT_EQ(unquote("\""), "\"");
    EXPECT_EQ(unquote("\"\""), "");
    EXPECT_EQ(unquote("\"abc\""), "abc");
    EXPECT_EQ(unquote("abc\""), "abc\"");
}

// The list type is the first of integer, float and string that fits every element. A nested list
// is flattened into its parent, and booleans become 1 and 0. A name=value entry keeps the list as
// strings, and an empty list is a string list. Each assignment is also echoed on a '<cmd>' line.
TEST(MalvorPrograms, ListConstructorsPickTheFirstTypeThatFitsEveryElement) {
    Session session;
    ASSERT_TRUE(session.run("$a = [1, 2]\n"
                            "$b = [1, 2.5]\n"
                            "$c = [1, abc]\n"
                            "$d = [[1, 2], 3]\n"
                            "$e = [a, width=4]\n"
                            "$f = [true, no]\n"
                            "$g = []\n"
                            "$h = [\"x y\", 'z']\n"));
    const std::tuple<const char*, const char*, const char*> expected[] = {
        {"a", "[1, 2]", "list of integers"},
        {"b", "[1.000000, 2.500000]", "list of floats"},
        {"c", "[1, abc]", "list of strings"},
        {"d", "[1, 2, 3]", "list of integers"},
        {"e", "[a, width=4]", "list of strings"},
        {"f", "[1, 0]", "list of integers"},
        {"g", "[]", "list of strings"},
        {"h", "[x y, z]", "list of strings"},
    };
    for (const auto& [name, text, type] : expected) {
        EXPECT_EQ(session.variable(name), text) << name;
        EXPECT_EQ(session.typeOf(name), type) << name;
        EXPECT_TRUE(session.shows(std::string("<cmd>\t$") + name + " = " + text + "\n")) << name;
    }
}

// ';' separates statements, and a constant such as 5 is stored as a string. An unset variable
// reads as empty text, and '//' inside a value is kept rather than starting a comment.
TEST(MalvorPrograms, ConstantsAreStringsAndUnsetVariablesReadEmpty) {
    Session session;
    ASSERT_TRUE(session.run("$x = 5; $y = $x   # comment\n"
                            "// a whole comment line\n"
                            "$_ = $never\n"
                            "$w = a//b\n"));
    EXPECT_EQ(session.variable("x"), "5");
    EXPECT_EQ(session.typeOf("y"), "string");
    EXPECT_EQ(session.variable("_"), "");
    EXPECT_EQ(session.variable("w"), "a//b");
}

// An empty script compiles to a program with no entries and runs. Neither it nor a comment-only
// script adds a variable, so only the preset kept remains.
TEST(MalvorPrograms, EmptyScriptCompilesToAnEmptyProgram) {
    Session session;
    session.malvor.variables.setString(StringToken("kept"), "1");
    std::unique_ptr<StatementList> program = session.malvor.compile("", "", "test");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->entryCount(), 0);
    EXPECT_TRUE(session.malvor.run(program.get()));
    EXPECT_TRUE(session.run("# only a comment\n"));
    EXPECT_EQ(session.malvor.variables.entryCount(), 1);
}

struct BadScript {
    const char* text;
    const char* message;
};

// Each script must fail to compile, set errorFlag and print its message after the error prefix.
// The first case also expects the hint about a missing call or assignment.
TEST(MalvorPrograms, MalformedScriptsReportOneErrorLine) {
    const BadScript cases[] = {
        {"5", "test: unused '5': did you miss out a '()' call or '$_ =' assignment?"},
        {"$x", "test: unused '$x'"},
        {"[1]", "test: unused '[1]'"},
        {"$x = 1;;", "test: unused ';'"},
        {"x = 5", "test: can't assign to constant x"},
        {"$x = ", "test: expected a value after 'x ='"},
        {"$x = [a b]", "test: I was expecting a comma instead of 'b'"},
        {"$x = [a", "test: missing ]"},
        {"$x = [$a = 1]", "test: parameter name $a looks way too much like a variable"},
        {"$x = nothing(1)", "test: unknown witness nothing"},
        {"$x = 'abc", "test: unterminated quote"},
        {"$x = [1, [2, 3]", "test: missing ]"},
        {"$x = [$y = 1", "test: parameter name $y looks way too much like a variable"},
    };
    for (const BadScript& c : cases) {
        SCOPED_TRACE(c.text);
        Session session;
        EXPECT_EQ(session.malvor.compile("", c.text, "test"), nullptr);
        EXPECT_TRUE(session.malvor.errorFlag);
        EXPECT_TRUE(session.shows(std::string("<ARMAGEDDON>\t") + c.message)) << session.text();
    }
}

// Input that must be rejected with an error: 4096 bytes from a fixed arithmetic sequence, 100000
// open brackets or quotes, a NUL inside a list (the explicit length 10 keeps it in the string),
// stray closing brackets and a lone '}'.
TEST(MalvorPrograms, JunkAndDeepNestingFailCleanly) {
    std::string junk;
    for (int index = 0; index < 4096; ++index)
        junk += static_cast<char>((index * 7919 + 13) % 256);
    const std::string inputs[] = {
        junk,
        "$x = " + std::string(100000, '['),
        "$x = " + std::string(100000, '"'),
        std::string("$x = [a\0b]", 10),
        "$x = [1, 2] ] ] )",
        "}",
    };
    for (const std::string& input : inputs) {
        Session session;
        EXPECT_EQ(session.malvor.compile("", input, "test"), nullptr);
        EXPECT_TRUE(session.shows("<ARMAGEDDON>\t"));
    }
}

// msg is set to v so that verbose lines are shown. The 200-character value is echoed cut to 42
// characters plus ' ...', while the verbose '<cmd>' line carries it in full.
TEST(MalvorPrograms, LongValuesAreTracedShortenedAndVerboseInFull) {
    Session session;
    const std::string text(200, 'q');
    session.malvor.variables.setString(StringToken("msg"), "v");
    ASSERT_TRUE(session.run("$long = " + text));
    EXPECT_TRUE(session.shows("$long = " + std::string(42, 'q') + " ...\n"));
    EXPECT_TRUE(session.shows("<cmd>\t... = " + text + "\n"));
}

// ---- message levels and the log

struct LevelCase {
    const char* msg;        // null: unset
    const char* msgSection; // value of msg_Foo, null: unset
    // These flags give whether print and printVerbose lines show in section Foo, and whether print
    // shows in Bar.
    bool normalShown;
    bool verboseShown;
    bool otherSectionShown;
};

// msg sets the level for all sections: off hides normal lines, v or verbose adds verbose ones, and
// an unknown word keeps the default. msg_Foo overrides msg for Foo alone, so off with msg_Foo=v
// shows Foo fully and hides Bar. Errors show, and set errorFlag, at every level.
TEST(MalvorOutput, MessageLevelsFollowMsgAndSectionSwitches) {
    const LevelCase cases[] = {
        {nullptr, nullptr, true, false, true},
        {"off", nullptr, false, false, false},
        {"maybe", nullptr, true, false, true},
        {"v", nullptr, true, true, true},
        {"verbose", nullptr, true, true, true},
        {"off", "v", true, true, false},
        {"on", "no", false, false, true},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(std::string(c.msg ? c.msg : "-") + "/" + (c.msgSection ? c.msgSection : "-"));
        Session session;
        if (c.msg)
            session.malvor.variables.setString(StringToken("msg"), c.msg);
        if (c.msgSection)
            session.malvor.variables.setString(StringToken("msg_Foo"), c.msgSection);
        MessageOutput& out = *session.malvor.messageOutput;
        out.pushSection(StringToken("Foo"));
        // What the output says it shows is what it shows.
        EXPECT_EQ(out.shows(false), c.normalShown);
        EXPECT_EQ(out.shows(true), c.verboseShown);
        session.malvor.print("normal");
        session.malvor.printVerbose("verbose");
        out.popSection();
        out.pushSection(StringToken("Bar"));
        EXPECT_EQ(out.shows(false), c.otherSectionShown);
        session.malvor.print("other");
        session.malvor.error("broken");
        out.popSection();
        EXPECT_EQ(session.shows("<Foo>\tnormal\n"), c.normalShown);
        EXPECT_EQ(session.shows("<Foo>\tverbose\n"), c.verboseShown);
        EXPECT_EQ(session.shows("<Bar>\tother\n"), c.otherSectionShown);
        EXPECT_TRUE(session.shows("<ARMAGEDDON>\tbroken\n"));
        EXPECT_TRUE(session.malvor.errorFlag);
    }
}

// MALVOR_log is unset right after the Malvor is built, yet lines still reach the file. Lines in
// the log section go to the file only, while other lines go to both. The progress dot appears on
// its own line between messages on standard output.
TEST(MalvorOutput, LogFileTakesEveryLineAndStandardOutputSkipsTheLogSection) {
    TempDir dir;
    const std::string logPath = dir.path + "/run.log";
    setenv("MALVOR_log", logPath.c_str(), 1);
    testing::internal::CaptureStdout();
    {
        Malvor malvor("", nullptr, true);
        unsetenv("MALVOR_log");
        malvor.messageOutput->pushSection(MalvorTokens::log);
        malvor.print("header line");
        malvor.messageOutput->popSection();
        malvor.print("body line");
        malvor.messageOutput->progress('.');
        malvor.print("after dot");
    }
    const std::string shown = testing::internal::GetCapturedStdout();
    std::FILE* file = std::fopen(logPath.c_str(), "r");
    ASSERT_NE(file, nullptr);
    // One zeroed read of up to 511 bytes holds the few short lines expected.
    char buffer[512] = {};
    const size_t length = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    const std::string logged(buffer, length);
    EXPECT_NE(logged.find("<log>\theader line\n"), std::string::npos);
    EXPECT_NE(logged.find("body line\n"), std::string::npos);
    EXPECT_EQ(shown.find("header line"), std::string::npos);
    EXPECT_NE(shown.find("body line\n.\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("after dot\n"), std::string::npos);
}

// With forwarding off, progress reaches standard output. The dot is dropped while dot is off, and
// once dot is on only '+' appears.
TEST(MalvorOutput, ProgressDotsObeyMsgAndDot) {
    Session session;
    session.malvor.ownOutput().forward = nullptr;
    session.malvor.variables.setString(StringToken("dot"), "off");
    testing::internal::CaptureStdout();
    session.malvor.messageOutput->progress('.');
    session.malvor.variables.setString(StringToken("dot"), "on");
    session.malvor.messageOutput->progress('+');
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "+");
}

// ---- includes

TEST(MalvorIncludes, RelativeIncludesResolveAgainstTheIncludingFile) {
    // The include path resolves against main's directory, and a CRLF line ending is accepted. A
    // statement after the include name on the same line still runs. Each 'reading' line is
    // indented four spaces per include level.
    TempDir dir;
    std::filesystem::create_directories(dir.path + "/sub");
    dir.write("sub/x.scrivance", "$inner = yes\r\n$last = end");
    const std::string main = dir.write("main.scrivance", "$before = 1\ninclude sub/x.scrivance $after = 2\n");
    Session session;
    ASSERT_TRUE(session.run("", main)) << session.text();
    EXPECT_EQ(session.variable("inner"), "yes");
    EXPECT_EQ(session.variable("last"), "end");
    EXPECT_EQ(session.variable("after"), "2");
    EXPECT_TRUE(session.shows("reading " + main + "\n"));
    EXPECT_TRUE(session.shows("    reading " + dir.path + "/sub/x.scrivance\n"));
}

// The file is read nine times, each time one level deeper, and the tenth include is refused with
// the recursion message instead of a tenth 'reading' line.
TEST(MalvorIncludes, SelfIncludeStopsAfterNineSources) {
    TempDir dir;
    const std::string self = dir.write("self.scrivance", "include self.scrivance\n");
    Session session;
    EXPECT_FALSE(session.run("", self));
    std::string indent;
    for (int depth = 0; depth < 9; ++depth, indent += "    ")
        EXPECT_TRUE(session.shows("\t" + indent + "reading " + self + "\n")) << depth;
    EXPECT_FALSE(session.shows("\t" + indent + "reading "));
    EXPECT_TRUE(session.shows(self + ":1: includes seem to be endlessly recursing endlessly recursing "
                                     "endlessly recursing endlessly recursing"));
}

// Each case fails to compile and reports either file:line or the full path that could not be
// opened: an include with no name at the end of the file, a missing included file, an unterminated
// quote, or a missing top-level file.
TEST(MalvorIncludes, BadIncludesReportTheirErrors) {
    TempDir dir;
    const std::string tail = dir.write("tail.scrivance", "$x = 1\ninclude");
    const std::string missing = dir.write("missing.scrivance", "include nowhere.scrivance\n");
    const std::string quotes = dir.write("quotes.scrivance", "$x = 'open\n'\n");
    const std::pair<std::string, std::string> cases[] = {
        {tail, tail + ":2: missing filename for include"},
        {missing, "can't open scrivance file " + dir.path + "/nowhere.scrivance"},
        {quotes, quotes + ":1: unterminated quote"},
        {dir.path + "/absent.scrivance", "can't open scrivance file " + dir.path + "/absent.scrivance"},
    };
    for (const auto& [file, message] : cases) {
        Session session;
        EXPECT_EQ(session.malvor.compile(file, "", "test"), nullptr);
        EXPECT_TRUE(session.shows("<ARMAGEDDON>\t" + message + "\n")) << session.text();
    }
}

TEST(MalvorIncludes, MissingBraceIsReportedAtTheEndOfTheFile) {
    TempDir dir;
    const std::string file = dir.write("open.scrivance", "$x = [1,\n2,\n");
    Session session;
    EXPECT_EQ(session.malvor.compile(file, "", "test"), nullptr);
    EXPECT_TRUE(session.shows(file + ":2: missing ]")) << session.text();
}

}  // namespace
