/*
 * Runs the malvor program as a separate process, on scripts given as lines after "-" or written to
 * a temporary folder, and checks its exit status and text output. Each output line begins with its
 * section in angle brackets and a tab. Two helpers make the output comparable: one drops the
 * path-dependent reading line, the other recognises elapsed-time lines whose digits change from
 * run to run. Tests cover arithmetic and parameter errors, output capture, system with and without
 * a shell, time, exit and abort, msg categories and the help pages.
 */
#include "GeneralTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>


namespace {

using malvortest::Outcome;
using malvortest::runProgram;
using malvortest::TempDir;

// VESK_TESTDATA_DIR is a string literal, joined to the suffix at compile time.
const std::string dataDir = VESK_TESTDATA_DIR "/malvor/general/";

// Reads in binary mode so line endings are compared exactly; a missing file reads as an empty
// string.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Whether the output holds the line "<time>\t" + message + seconds + "." +
// six digits + "s".
bool showsElapsedTime(const std::string& output, const std::string& message) {
    const std::string head = "<time>\t" + message;
    // Searches each occurrence of the head in turn, resuming one character after the last one, so
    // a non-matching earlier line does not hide a later one.
    for (size_t at = output.find(head); at != std::string::npos; at = output.find(head, at + 1)) {
        size_t position = at + head.size();
        const size_t digits = position;
        while (position < output.size() && std::isdigit(static_cast<unsigned char>(output[position])))
            ++position;
        // Needs at least one digit before a dot; "Elapsed time: .5s" or "Elapsed time: 3s" is
        // skipped.
        if (position == digits || output.compare(position, 1, ".") != 0)
            continue;
        const size_t fraction = ++position;
        while (position < output.size() && std::isdigit(static_cast<unsigned char>(output[position])))
            ++position;
        // Exactly six fraction digits then "s" and a newline: "Elapsed time: 0.000123s\n" matches,
        // "0.0001s\n" does not.
        if (position - fraction == 6 && output.compare(position, 2, "s\n") == 0)
            return true;
    }
    return false;
}

// The output without the "reading <script>" line and the blank after it,
// which name the script's path.
std::string afterReadingLine(const std::string& output) {
    const std::string head = "<scrivance>\treading ";
    // Output that does not start with the reading line is returned whole.
    if (output.compare(0, head.size(), head) != 0)
        return output;
    const size_t end = output.find("\n\n");
    // Drops everything up to the first blank line, so "<scrivance>\treading
    // /x/a.scrivance\n\n<cmd>..." becomes "<cmd>...".
    return end == std::string::npos ? output : output.substr(end + 2);
}

TEST(GeneralScripts, OutputMatchesTheCheckedTranscripts) {
    TempDir dir;
    for (const char* name : {"operators", "filenames"}) {
        // Each script is compared with the .out transcript of the same name; the status must be 0
        // as well.
        const Outcome outcome = runProgram({dataDir + name + ".scrivance"}, dir);
        EXPECT_EQ(outcome.status, 0) << name << "\n" << outcome.output;
        EXPECT_EQ(afterReadingLine(outcome.output), readFile(dataDir + name + ".out")) << name;
    }
}

TEST(GeneralScripts, BadInputStopsTheScriptWithOneErrorLine) {
    TempDir dir;
    const struct {
        const char* script;
        const char* shown;
    } cases[] = {
        {"/(1, 0.000001)", "<ARMAGEDDON>\tDivision by zero\n"},
        {"/(1, 0.0000005)", "<ARMAGEDDON>\tDivision by zero\n"},
        {"/(1, -0.0000005)", "<ARMAGEDDON>\tDivision by zero\n"},
        {"/(0, 0)", "<ARMAGEDDON>\tDivision by zero\n"},
        {"*(1e30, 1e30)", "<ARMAGEDDON>\tResult is not a finite number\n"},
        {"+(nan, 1)", "<ARMAGEDDON>\tResult is not a finite number\n"},
        {"int(nan)", "<ARMAGEDDON>\tCan't round a value that is not a number\n"},
        {">(abc, 1)", "can't assign 'abc' to float parameter f1"},
        {"<(1, [1, 2])", "can't assign '[1, 2]' to float parameter f2"},
        {"+(1)", "missing parameter f2"},
        {"int()", "missing parameter num"},
        {"int(1, floor=maybe)", "can't assign 'maybe' to boolean parameter floor"},
        {"strcat()", "missing parameter s"},
        {"extension()", "missing parameter name"},
        {"filepath(a, b)", "call has too many parameters"},
        {"@(list, index=x)", "can't assign 'x' to integer parameter index"},
        {"msg()", "missing parameter str"},
        {"fatal([bad, news], join='-')", "<ARMAGEDDON>\tbad-news\n"},
        {"abort(exit_code=nine)", "can't assign 'nine' to integer parameter exit_code"},
        {"time(message=nothing, extra=1)", "time witness: unknown parameter extra"},
        {"CaptureOutput(verbose=often)", "can't assign 'often' to boolean parameter verbose"},
    };
    for (const auto& c : cases) {
        // The last line never runs when the case fails, so no "$after" trace may appear; each case
        // must end with status 1.
        const Outcome outcome = runProgram({"-", c.script, "$after = reached"}, dir);
        EXPECT_EQ(outcome.status, 1) << c.script << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(c.shown), std::string::npos) << c.script << "\n" << outcome.output;
        EXPECT_EQ(outcome.output.find("$after"), std::string::npos) << c.script << "\n" << outcome.output;
    }
}

TEST(GeneralScripts, CaptureOutputCollectsTheTraceASectionChangeAndTheMessage) {
    TempDir dir;
    const Outcome outcome = runProgram(
        {"-", "$all = CaptureOutput() { msg(hello) }",
         "$only = CaptureOutput(sections=[msg]) { msg(hello) }",
         "$none = CaptureOutput()"},
        dir);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    // The capture's list prints with its newlines inside, so $all shows the trace, a blank and the
    // message as three entries.
    EXPECT_NE(outcome.output.find("<cmd>\t$all = [msg (str=[hello])\n, \n, hello\n]\n"), std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find("<cmd>\t$only = [hello\n]\n"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("<cmd>\t$none = []\n"), std::string::npos) << outcome.output;
    // Captured messages are not shown; with a section filter the trace is.
    EXPECT_EQ(outcome.output.find("<msg>\thello"), std::string::npos) << outcome.output;
    // With the filter the trace line is shown, while in $all it is captured, so it must appear
    // exactly once.
    const std::string trace = "<cmd>\tmsg (str=[hello])\n";
    const size_t shown = outcome.output.find(trace);
    EXPECT_NE(shown, std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find(trace, shown + 1), std::string::npos) << outcome.output;
}

TEST(GeneralScripts, SystemRunsOneElementThroughTheShell) {
    TempDir dir;
    const std::string marker = dir.path + "/made-by-shell";
    // A one-element list, or a plain string, is run through /bin/sh -c, so the semicolon joins two
    // commands and the marker file is made.
    const std::string script = dir.write("run.scrivance",
                                         "$ok = system([\"echo hello world; touch " + marker + "\"])\n"
                                         "$quiet = system(\"exit 4\", fatal_errors=false)\n"
                                         "system(\"exit 3\")\n"
                                         "$after = reached\n");
    const Outcome outcome = runProgram({script}, dir);
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("hello world\n"), std::string::npos) << outcome.output;
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_NE(outcome.output.find("$ok = true\n"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("$quiet = false\n"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("<ARMAGEDDON>\tsystem() exit code 3\n"), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find("$after"), std::string::npos) << outcome.output;
}

TEST(GeneralScripts, SystemRunsAProgramWithoutAShell) {
    TempDir dir;
    const std::string marker = dir.path + "/made-by-shell";
    const std::string script = dir.write("run.scrivance",
                                         "$ok = system([true, x])\n"
                                         "$quiet = system([false, x], fatal_errors=false)\n"
                                         "system(argv=[mkdir, -p, \"" + dir.path + "/a; touch " + marker + "\"])\n"
                                         "system([printf, \"<%s>\", \"a  b\", \"$HOME;'x'\", \"\"])\n"
                                         "system([false, x])\n"
                                         "$after = reached\n");
    const Outcome outcome = runProgram({script}, dir);
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("$ok = true\n"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("$quiet = false\n"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("<ARMAGEDDON>\tsystem() exit code 1\n"), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find("$after"), std::string::npos) << outcome.output;
    // Each element was one argument: mkdir made folders of that name, printf
    // got blanks, quotes and an empty argument as they are.
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/a; touch " + marker));
    EXPECT_FALSE(std::filesystem::exists(marker));
    // printf gets each element as one argument: two blanks, $HOME, the quotes and the empty string
    // arrive unchanged.
    EXPECT_NE(outcome.output.find("<a  b><$HOME;'x'><>"), std::string::npos) << outcome.output;
}

TEST(GeneralScripts, SystemReportsProgramsThatCannotStartOrDie) {
    TempDir dir;
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* shown;
    } cases[] = {
        {{"-", "system([sh, -c, 'exit 3'])"}, 1, "<ARMAGEDDON>\tsystem() exit code 3\n"},
        {{"-", "$r = system([sh, -c, 'exit 3'], fatal_errors=false)"}, 0, "<cmd>\t$r = false\n"},
        {{"-", "system([no-such-program-here, x])"}, 1,
         "<ARMAGEDDON>\tsystem() can't start no-such-program-here: No such file or directory\n"},
        {{"-", "$r = system([no-such-program-here, x], fatal_errors=false)"}, 0, "<cmd>\t$r = false\n"},
        {{"-", "system(no-such-program-here)"}, 1, "<ARMAGEDDON>\tsystem() exit code 127\n"},
        {{"-", "system([sh, -c, 'kill -9 $$'])"}, 1, "<ARMAGEDDON>\tsystem() sh was killed by signal 9\n"},
        {{"-", "system([])"}, 1, "<ARMAGEDDON>\tsystem() needs a program to run\n"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = runProgram(c.arguments, dir);
        EXPECT_EQ(outcome.status, c.status) << c.arguments[1] << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(c.shown), std::string::npos) << c.arguments[1] << "\n" << outcome.output;
    }
}

TEST(GeneralScripts, TimeReportsTheElapsedTimeWhenItIsUndone) {
    TempDir dir;
    // The time block's undo runs after the block's own output, and the message appears before the
    // measured seconds.
    const Outcome outcome = runProgram({"-", "time() { msg(x) } time(message='took ') {}"}, dir);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("<msg>\tx\n\n<cmd>\tUndoing time\n\n<time>\tElapsed time: "), std::string::npos)
        << outcome.output;
    EXPECT_TRUE(showsElapsedTime(outcome.output, "Elapsed time: ")) << outcome.output;
    EXPECT_TRUE(showsElapsedTime(outcome.output, "took ")) << outcome.output;
}

TEST(GeneralScripts, ExitAndAbortEndTheRun) {
    TempDir dir;
    const struct {
        const char* script;
        int status;
    } cases[] = {
        {"if(yes) { exit() $inside = 1 } $after = 1", 1},
        {"abort()", 0},
        {"abort(7) $after = 1", 7},
        {"if(yes) { abort(exit_code=3) }", 3},
    };
    for (const auto& c : cases) {
        const Outcome outcome = runProgram({"-", c.script}, dir);
        EXPECT_EQ(outcome.status, c.status) << c.script << "\n" << outcome.output;
        EXPECT_EQ(outcome.output.find("$inside"), std::string::npos) << outcome.output;
        EXPECT_EQ(outcome.output.find("$after"), std::string::npos) << outcome.output;
        EXPECT_EQ(outcome.output.find("ARMAGEDDON"), std::string::npos) << outcome.output;
    }
}

TEST(GeneralScripts, MsgJoinsItsTextsAndPrintsInItsCategory) {
    TempDir dir;
    const Outcome outcome = runProgram(
        {"msg_quiet=off", "-", "msg([a, b]) msg([a, b], join=', ') msg(['', b], join=', ')",
         "msg(shown, category=extra) msg(hidden, category=quiet) msg(detail, verbose=true)",
         "msg(loud, category=quiet, verbose=true)"},
        dir);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    for (const char* line : {"<msg>\ta b\n", "<msg>\ta, b\n", "<msg>\tb\n", "<extra>\tshown\n"})
        EXPECT_NE(outcome.output.find(line), std::string::npos) << line << "\n" << outcome.output;
    for (const char* text : {"hidden", "detail", "loud"})
        EXPECT_EQ(outcome.output.find(std::string("\t") + text), std::string::npos) << text << outcome.output;

    // msg_msg=v turns on verbose output for the msg category, so the verbose message is printed.
    const Outcome verbose = runProgram({"msg_msg=v", "-", "msg(detail, verbose=true)"}, dir);
    EXPECT_NE(verbose.output.find("<msg>\tdetail\n"), std::string::npos) << verbose.output;
}

TEST(GeneralHelp, CommandPageMatchesTheCheckedPage) {
    TempDir dir;
    const Outcome outcome = runProgram({"-h", "msg"}, dir);
    // Help runs end with status 1; the page must match the checked file byte for byte.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, readFile(dataDir + "help_msg.out"));
}

TEST(GeneralHelp, WitnessListInHtmlLinksEveryKeywordInsideOnePreformattedBlock) {
    TempDir dir;
    const Outcome outcome = runProgram({"-", "help(witnesses, html=true)"}, dir);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    const std::string& text = outcome.output;
    const size_t open = text.find("<pre>\n");
    ASSERT_NE(open, std::string::npos) << text;
    // The whole witness list sits in one <pre> block, so a second <pre> must not appear.
    EXPECT_EQ(text.find("<pre>", open + 1), std::string::npos) << text;
    for (const char* keyword : {"msg", "system", "interface", "help", "extension", "CaptureOutput", "foreach"}) {
        const std::string link = std::string("        <a href=\"") + keyword + "\">" + keyword + "</a>\n";
        EXPECT_NE(text.find(link, open), std::string::npos) << keyword << "\n" << text;
    }
    // The < keyword is escaped both in the link target and in its text.
    EXPECT_NE(text.find("        <a href=\"&lt;\">&lt;</a>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    operator:\n"), std::string::npos) << text;
}

TEST(GeneralHelp, NoTopicListsThePagesAndWitnessesListsEveryRegisteredCommand) {
    TempDir dir;
    // With no arguments the program prints the topic list and ends with status 1.
    const Outcome topics = runProgram({}, dir);
    EXPECT_EQ(topics.status, 1);
    EXPECT_EQ(topics.output.rfind("Run 'malvor -h <topic>' to display selected help pages.\n\nAvailable topics:\n\n", 0),
              0u)
        << topics.output;
    EXPECT_NE(topics.output.find("    <witness>  - gives help about a specific witness\n"), std::string::npos);

    const Outcome list = runProgram({"-h", "witnesses"}, dir);
    for (const char* keyword :
         {"exit", "abort", "fatal", "msg", "system", "time", "interface", "help", "+", "-", "*", "/", ">",
          "<", "int", "sizeof", "strcat", "%", "@", "extension", "filebase", "filename", "filepath",
          "CaptureOutput", "DumpStringTokens", "if", "foreach", "sub", "example"})
        EXPECT_NE(list.output.find(std::string("\n        ") + keyword + "\n"), std::string::npos) << keyword;
}

TEST(GeneralHelp, PagesAndUnknownTopics) {
    TempDir dir;
    const struct {
        std::vector<std::string> arguments;
        std::vector<const char*> shown;
    } cases[] = {
        {{"-h", "nonsense%s"}, {"Unknown help topic 'nonsense%s'\n\nRun 'malvor -h", "Available topics:"}},
        {{"-h", "usage"},
         {"To run a script file:\n\n    malvor script.scrivance [parameters] [variables]\n",
          // The blank before a word does not count against the width of 75.
          "If you provide any script parameters, they will be assigned to the variables\n"
          "$1, $2, etc, and the entire set of parameters will also be stored in the\nvariable $* as a list.\n"}},
        {{"-h", "time"}, {"\nThis is an undoable (filter) witness.\n", "Returns:  void\n"}},
        {{"-h", "system"}, {"Returns:  boolean\n", "fatal_errors - boolean (default 'true')\n"}},
        {{"-h", "CaptureOutput"}, {"Returns:  list of strings\n", "sections - list of strings (optional)\n"}},
        {{"-h", "%"}, {"eg. [elf=23, cat=dog]", "Perl for a hash table"}},
        {{"-h", "help"}, {"C++ name: malvor_help\n"}},
        {{"-h", "example"}, {"\nC++ Parameters:\n"}},
        {{"-h", "lum"}, {"NODE:\n", "    kids: FILE, VERT, NODE, FACE, EDGE, ANIM, ID\n"}},
        {{"-h", "all"}, {"-------- usage help --------\n", "-------- <witness> help --------\n\n\nName:     callback\n"}},
    };
    for (const auto& c : cases) {
        const Outcome outcome = runProgram(c.arguments, dir);
        EXPECT_EQ(outcome.status, 1);
        for (const char* text : c.shown)
            EXPECT_NE(outcome.output.find(text), std::string::npos) << c.arguments[1] << ": " << text << "\n"
                                                                    << outcome.output;
    }
}

}  // namespace
