/*
 * Tests the output-capturing, token-dumping and help commands and the help formatter inside an
 * in-process session, and checks that the abort command's shutdown hook runs before the process
 * ends. Most tests run a script, then read captured lines back from script variables through the
 * captured helper or search the session's shown text. The formatter tests call HelpFormatter
 * directly and compare the whole text it wrote, once in plain mode and once in HTML mode.
 */
#include "GeneralTestSupport.h"

#include "malvor/witness/general/HelpFormatter.h"
#include "malvor/witness/general/HelpWitness.h"
#include "malvor/witness/general/SystemWitnesses.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using generaltest::GeneralSession;

// Returns the lines held by the script variable name, or an empty vector when it is unset or not a
// string list, so a capture that stored nothing fails as a list mismatch instead of crashing.
std::vector<std::string> captured(GeneralSession& session, const char* name) {
    std::vector<std::string> lines;
    if (const auto* list = dynamic_cast<const stringListVariable*>(session.malvor.variables.get(StringToken(name)))) {
        for (const stringVariable& line : *list)
            lines.push_back(line.value);
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(CaptureOutputWitness, FiltersBySectionAndVerbosity) {
    GeneralSession session;
    ASSERT_TRUE(session.run("$two = CaptureOutput() { msg(a, category=one) msg(b, category=two) }\n"
                            "$terse = CaptureOutput(verbose=false) { msg(hidden, verbose=true) }\n"
                            "$chatty = CaptureOutput(sections=[msg]) { msg(kept, verbose=true) }\n"
                            "$nested = CaptureOutput(sections=[inner, outer]) {\n"
                            "    $inner = CaptureOutput(sections=[inner]) { msg(x, category=inner) msg(y, category=outer) }\n"
                            "}\n"))
        << session.text();
    // Without a section filter the capture keeps each command's trace line and the blank lines
    // around section changes as well as the message text, so two messages give seven lines.
    EXPECT_EQ(captured(session, "two"), (Lines{"msg (str=[a], category=one)\n", "\n", "a\n", "\n",
                                               "msg (str=[b], category=two)\n", "\n", "b\n"}));
    // With verbose=false a verbose message is left out and only its trace is kept, and the message
    // must not reach the session output either.
    EXPECT_EQ(captured(session, "terse"), (Lines{"msg (str=[hidden], verbose=true)\n"}));
    EXPECT_FALSE(session.shows("hidden\n<")) << session.text();
    // A section filter keeps only msg-section text, so the verbose message is kept and the trace
    // line is not.
    EXPECT_EQ(captured(session, "chatty"), (Lines{"kept\n"}));
    // The inner capture passes what it does not take to the outer one.
    EXPECT_EQ(captured(session, "inner"), (Lines{"x\n"}));
    // The inner capture takes only the inner section, so the outer message is passed up and lands
    // in the nested capture.
    EXPECT_EQ(captured(session, "nested"), (Lines{"y\n"}));
    // The interpreter's own output is back in place.
    EXPECT_EQ(session.malvor.messageOutput, &session.malvor.ownOutput());
}

TEST(CaptureOutputWitness, ErrorsInsideTheBlockAreCapturedAndStopTheScript) {
    GeneralSession session;
    // fatal stops the script inside the block, so $after is never assigned, and the error text
    // goes into the capture instead of the session output.
    EXPECT_FALSE(session.run("$caught = CaptureOutput() { fatal(oops) $after = 1 }\n"));
    EXPECT_EQ(session.variable("after"), "<unset>");
    EXPECT_FALSE(session.shows("oops")) << session.text();
    EXPECT_EQ(session.malvor.messageOutput, &session.malvor.ownOutput());
}

TEST(DumpStringTokensWitness, ListsEveryTokenThenTheCount) {
    GeneralSession session;
    ASSERT_TRUE(session.run("$text = CaptureOutput() { DumpStringTokens(sort=false) }\n"
                            "$sorted = CaptureOutput() { DumpStringTokens() }\n"));
    const Lines unsorted = captured(session, "text");
    ASSERT_GE(unsorted.size(), 4u);
    // Index 2 is the empty token; the unsorted dump lists the tokens in their own order, with
    // 'true' next.
    EXPECT_EQ(unsorted[2], "''\n");  // after the trace and the section change
    EXPECT_EQ(unsorted[3], "'true'\n");
    const Lines sorted = captured(session, "sorted");
    ASSERT_GE(sorted.size(), 4u);
    EXPECT_EQ(sorted[2], "''\n");
    // Token lines run from index 2 to size minus 3; neighbouring pairs from index 3 on are
    // compared case-insensitively.
    for (size_t index = 3; index + 3 < sorted.size(); ++index)
        EXPECT_LE(strcasecmp(sorted[index].c_str(), sorted[index + 1].c_str()), 0) << sorted[index];
    const std::string& count = sorted.back();
    EXPECT_NE(count.find(" string tokens\n"), std::string::npos) << count;
    // The count line begins with the number, which equals the line count minus the two lines
    // before the tokens and the two after them.
    EXPECT_EQ(std::stoi(count), static_cast<int>(sorted.size()) - 4);
}

// The formatter's lines as one text.
struct FormatterOutput {
    GeneralSession session;
    HelpFormatter format;
    // session is declared before format, so it is built first and the formatter writes into its
    // output.
    explicit FormatterOutput(bool html) : format(session.malvor, html) {}
};

TEST(HelpFormatter, TextModeWrapsAndKeepsIndents) {
    FormatterOutput out(false);
    const std::string longWord(80, 'w');
    // The 80-character word is wider than the page, so it cannot share a line with the indent.
    out.format.verbatim(2, HelpText, longWord + " tail");
    out.format.verbatim(0, HelpText, "  two  blanks   kept and !!!link marker dropped");
    out.format.verbatim(0, HelpHeading, "Heading");
    out.format.verbatim(4, HelpTitle, "page help");
    // An empty text still prints its indent, here a line of three blanks.
    out.format.verbatim(3, HelpText, "");
    // helpLine formats printf-style, so %% prints one percent sign.
    out.format.helpLine(0, HelpText, "%s has %d%%", "format", 100);
    // A word wider than the page starts with a line holding only the indent.
    EXPECT_EQ(out.session.text(), "  \n  " + longWord + "\n  tail\n"
                                  "  two  blanks   kept and link marker dropped\n"
                                  "Heading:\n"
                                  "-------- page help --------\n"
                                  "   \n"
                                  "format has 100%\n");
}

TEST(HelpFormatter, HtmlModeOpensPreformattedBlocksAndPendingBreaks) {
    FormatterOutput out(true);
    // HTML-special characters are escaped, except that the ampersand stays as it is, and the !!!
    // marker becomes a link.
    out.format.verbatim(0, HelpText, "a <b> & !!!topic here");
    out.format.verbatim(0, HelpText, "");
    // Of the two empty lines, one comes out as a <br> line; the indented text after them opens a
    // <pre> block.
    out.format.verbatim(0, HelpText, "");
    out.format.verbatim(4, HelpText, "indented");
    out.format.verbatim(0, HelpText, "");
    out.format.verbatim(4, HelpText, "still pre");
    // The paragraph closes the <pre> block even though it has the same indent; the blank line
    // before it stayed a plain empty line inside the block.
    out.format.verbatim(4, HelpParagraph, "paragraph");
    out.format.verbatim(0, HelpMarkup, "<table>");
    out.format.verbatim(0, HelpNote, "note");
    out.format.verbatim(0, HelpTitle, "all help");
    out.format.verbatim(0, HelpRule, "----");
    EXPECT_EQ(out.session.text(),
              "a &lt;b&gt; & <a href=\"topic\">topic</a> here<br>\n"
              "<br>\n"
              "<pre>\n"
              "    indented\n"
              "\n"
              "    still pre\n"
              "</pre>\n"
              "paragraph<br>\n"
              "<table>\n"
              "<i>note</i><br>\n"
              "<br><br><h1>All help</h1>\n"
              "<hr>\n");
}

TEST(HelpWitness, InvokeRunsTheHelpFromProgramCode) {
    GeneralSession session;
    // Calls the help from C++ rather than from a script: topic witnesses, without HTML.
    HelpWitness::invoke(session.malvor, stringVariable("witnesses"), TypedVariable<bool>(false));
    EXPECT_TRUE(session.shows("Available witnesses:\n")) << session.text();
    EXPECT_TRUE(session.shows("\n    system:\n")) << session.text();
    EXPECT_TRUE(session.shows("\n        time\n")) << session.text();
    EXPECT_FALSE(session.malvor.errorFlag);
}

// Writes to stderr because EXPECT_EXIT matches its pattern against the child's stderr.
void noteShutdown() {
    std::fputs("shutdown hook ran\n", stderr);
}

TEST(AbortWitnessDeathTest, ShutdownHookRunsBeforeTheProcessExits) {
    // The threadsafe style re-runs the test binary for the child instead of only forking it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            GeneralSession session;
            AbortWitness::setShutdownHook(noteShutdown);
            session.run("abort(exit_code=5)");
        },
        testing::ExitedWithCode(5), "shutdown hook ran");
}

}  // namespace
