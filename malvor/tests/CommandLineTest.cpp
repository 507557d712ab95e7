/*
 * Tests the Malvor command line from end to end. Scripts are written to a temporary directory and
 * run either through runProgram, which gives an exit status and the printed output, or through a
 * Session's runCommandLine. The cases cover list typing and positional arguments, message levels
 * that govern traces, the control-flow and typed-parameter commands, broken scripts that exit 1
 * with one error line, inline scripts and help, the lifetime of command-line variables, routing of
 * core debug output, and the log file header.
 */
#include "MalvorTestSupport.h"

#include "Core/Debug.h"
#include "malvor/MalvorWitnesses.h"
#include "malvor/Witness.h"

#include <gtest/gtest.h>

namespace {

using malvortest::Session;
using malvortest::TempDir;

using malvortest::Outcome;
using malvortest::runProgram;

TEST(MalvorCommandLine, ScriptsRunAndPrintTheirTraces) {
    TempDir dir;
    dir.write("inc.scrivance", "$included = [on, off]\n");
    // Lines after # and // are ignored. The trailing arguments become $1, $2 and $*, while msg=on
    // is a setting and is left out of $*.
    const std::string script = dir.write(
        "main.scrivance",
        "# list typing\n"
        "$a = [1, 2]   // integers\n"
        "$b = [1, 2.5]\n"
        "$c = [1, abc]\n"
        "$d = [[1, 2], 3]\n"
        "$e = [x, width=4]\n"
        "$_ = $1\n"
        "$all = $*\n"
        "include inc.scrivance\n");
    const Outcome outcome = runProgram({script, "first", "second", "msg=on"}, dir);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    // In the expected traces an integer list stays integral, one float makes the whole list floats
    // printed with six decimals, and one word makes it a list of strings. A nested list is
    // flattened, a named entry keeps its name, and on/off in the included file become 1 and 0.
    for (const char* line : {"$a = [1, 2]\n", "$b = [1.000000, 2.500000]\n", "$c = [1, abc]\n",
                             "$d = [1, 2, 3]\n", "$e = [x, width=4]\n", "$_ = first\n",
                             "$all = [first, second]\n", "$included = [1, 0]\n"})
        EXPECT_NE(outcome.output.find(std::string("<cmd>\t") + line), std::string::npos) << line << outcome.output;
    // The run header goes only to the log file, never to this output.
    EXPECT_EQ(outcome.output.find("Args:"), std::string::npos);
}

// A statement that changes "msg" or "msg_cmd" governs its own trace and the
// ones after it in the same section.
TEST(MalvorCommandLine, AssignedMessageLevelsGovernTheirOwnTraces) {
    TempDir dir;
    // At 140 characters the trace shows the first 42 followed by " ...", then a "... = " line with
    // the whole value.
    const std::string longValue(140, 'x');
    // $msg = off hides its own trace and later ones, though a msg(a) call before it still shows.
    // $msg = on in the script overrides msg=off given on the command line from that line on, and
    // $msg_cmd = off hides command traces.
    const struct {
        std::string script;
        const char* setting;
        std::string shown;
    } cases[] = {
        {"$msg = off\n$b = 1\n", nullptr, ""},
        {"msg(a)\n$msg = off\n$b = 1\n", nullptr,
         "\n<cmd>\tmsg (str=[a])\n\n<msg>\ta\n"},
        {"$msg = on\n$b = 1\n", "msg=off", "<cmd>\t$msg = on\n<cmd>\t$b = 1\n"},
        {"$msg_cmd = off\n$b = 1\n", nullptr, ""},
        {"$msg = v\n$long = " + longValue + "\n", nullptr,
         "\n<cmd>\t$msg = v\n<cmd>\t$long = " + longValue.substr(0, 42) + " ...\n<cmd>\t... = " +
             longValue + "\n"},
    };
    for (const auto& c : cases) {
        const std::string script = dir.write("levels.scrivance", c.script);
        std::vector<std::string> arguments = {script};
        if (c.setting)
            arguments.push_back(c.setting);
        const Outcome outcome = runProgram(arguments, dir);
        EXPECT_EQ(outcome.status, 0) << c.script;
        // With msg=off given on the command line, the "reading" line before the script is not
        // printed either.
        const std::string reading = c.setting ? "" : "<scrivance>\treading " + script + "\n";
        EXPECT_EQ(outcome.output, reading + c.shown) << c.script;
    }
}

TEST(MalvorCommandLine, ControlFlowCommandsAreRegistered) {
    TempDir dir;
    // sub defines twice, whose $return becomes the call's result. for runs i over 0, 1 and 2 as
    // floats, so $last ends at 2.000000. Only the elif branch of the if chain runs.
    const std::string script = dir.write(
        "flow.scrivance",
        "sub(name=twice, args=[x]) { $return = $x }\n"
        "$a = twice(5)\n"
        "for(0, 3, var=i) { $last = $i }\n"
        "foreach([a, b, c], var=s) { ifeq($s, b) { $hit = $s } }\n"
        "if(false) { $r = one } elif(yes) { $r = two } else() { $r = three }\n");
    const Outcome outcome = runProgram({script}, dir);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    for (const char* line : {"$a = 5\n", "$last = 2.000000\n", "$hit = b\n", "$r = two\n"})
        EXPECT_NE(outcome.output.find(line), std::string::npos) << line << outcome.output;
    EXPECT_EQ(outcome.output.find("$r = one"), std::string::npos);
    EXPECT_EQ(outcome.output.find("$r = three"), std::string::npos);
}

TEST(MalvorCommandLine, TypedParametersConvertConstantsAndTakeDefaults) {
    TempDir dir;
    // Hex 0x1F gives 31, 010 gives 8, 1e3 gives 1000, and the upper-case words YES and OFF convert
    // to booleans. Out-of-range integers clamp: 0xFFFFFFFF to 2147483647 and -4294967297 to
    // -2147483648. $_ = 30 fills for's start, and $for_step supplies step.
    const std::string script = dir.write(
        "convert.scrivance",
        "for(0x1F, 32, var=hex)\n"
        "example(010, [a], [yes, OFF])\n"
        "example(eger=0xFFFFFFFF, ent=[], ic=[])\n"
        "example(-4294967297, [], [])\n"
        "for(1e3, 1001, var=exponent)\n"
        "if(YES) { $word = on }\n"

        "$_ = 30\n"
        "for(end=32, var=implicit)\n"
        "$for_step = 2\n"
        "for(0, 5, var=stepped)\n");
    const Outcome outcome = runProgram({script}, dir);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    for (const char* line :
         {"for (start=31.000000, end=32.000000, var=hex)", "<example>\tint eger = 8\n", "<example>\tbool list ic[0] = 1\n<example>\tbool list ic[1] = 0\n",
          "<example>\tint eger = 2147483647\n", "<example>\tint eger = -2147483648\n",
          "for (start=1000.000000, end=1001.000000, var=exponent)", "$word = on\n",
          "for (start=30.000000, end=32.000000, var=implicit)",
          "for (start=0.000000, end=5.000000, var=stepped, step=2.000000)"})
        EXPECT_NE(outcome.output.find(line), std::string::npos) << line << outcome.output;
}

TEST(MalvorCommandLine, BrokenScriptsExitWithOneErrorLine) {
    TempDir dir;
    std::string junk;
    // 2000 bytes from a fixed formula. Since 131 is odd, every byte value occurs among them.
    for (int index = 0; index < 2000; ++index)
        junk += static_cast<char>((index * 131 + 7) % 256);
    // The include case writes self.scrivance, the same file it includes, so the include recursion
    // guard trips. The junk case only needs some error line.
    const std::pair<std::string, std::string> cases[] = {
        {"$x = 1\nif(false) { typo() }\n", ": unknown witness typo\n"},
        {"for(a, 3)\n", ": for witness: can't assign 'a' to float parameter start\n"},
        {"for(0, 3, count=2)\n", ": for witness: unknown parameter count\n"},
        {"include missing.scrivance\n", "can't open scrivance file "},
        {"include self.scrivance\n", "includes seem to be endlessly recursing"},
        {"$x\n", ": unused '$x'"},
        {junk, ""},
        {"if(true) { $x = 1\n", ": missing }\n"},
    };
    for (const auto& [text, message] : cases) {
        const std::string script = dir.write("self.scrivance", text);
        Session session;
        registerMalvorWitnesses(session.malvor);
        // Runs in the same process so the session output can be searched for its single error
        // line.
        const char* const arguments[] = {"malvor", script.c_str()};
        EXPECT_EQ(session.malvor.runCommandLine(2, arguments), 1) << text;
        const std::string output = session.text();
        const size_t error = output.find("<ARMAGEDDON>\t");
        ASSERT_NE(error, std::string::npos) << output;
        EXPECT_NE(output.find(message, error), std::string::npos) << message << output;
        // Exactly one error line and no "$x = 1" trace: a broken script fails before any statement
        // runs, even a statement that comes before the error.
        EXPECT_EQ(output.find("<ARMAGEDDON>", error + 1), std::string::npos) << output;
        EXPECT_EQ(output.find("$x = 1"), std::string::npos) << output;
    }
}

TEST(MalvorCommandLine, InlineScriptsErrorsAndHelpGiveTheirExitCodes) {
    TempDir dir;
    // "-" joins the remaining arguments into an inline script whose messages begin "commandline:".
    // Quoting '0x1F' keeps it as text. No arguments, or an unknown option, prints the help topics
    // and exits 1, and -h takes a topic name.
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* shown;
    } cases[] = {
        {{"-", "$x", "=", "5"}, 0, "<cmd>\t$x = 5\n"},
        {{"-", "$x", "=", "'0x1F'"}, 0, "$x = 0x1F\n"},
        {{"-", "5"}, 1, "<ARMAGEDDON>\tcommandline: unused '5'"},
        {{"-", "typo()"}, 1, "<ARMAGEDDON>\tcommandline: unknown witness typo\n"},
        {{}, 1, "Available topics:"},
        {{"-x"}, 1, "Available topics:"},
        {{"script.scrivance", "-h", "variables"}, 1, "Malvor uses variables as inputs"},
        {{dir.path + "/absent.scrivance"}, 1, "can't open scrivance file"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = runProgram(c.arguments, dir);
        EXPECT_EQ(outcome.status, c.status) << outcome.output;
        EXPECT_NE(outcome.output.find(c.shown), std::string::npos) << c.shown << "\n" << outcome.output;
    }
}

TEST(MalvorCommandLine, VariablesAndParametersAreSetBeforeTheScriptAndClearedAfter) {
    TempDir dir;
    const std::string logPath = dir.path + "/run.log";
    const std::string script = dir.write("s.scrivance", "$seen = [$msg, $1, $2]\n");
    Session session;
    const std::string logSetting = "log=" + logPath;
    const char* const arguments[] = {"tool", script.c_str(), "a", "b", "msg=v", logSetting.c_str()};
    // Positional arguments and settings are readable as variables during the run and appear in the
    // variable dump printed afterwards.
    EXPECT_EQ(session.malvor.runCommandLine(6, arguments), 0);
    EXPECT_TRUE(session.shows("$seen = [v, a, b]")) << session.text();
    EXPECT_TRUE(session.shows("<var>\tVariables:\n"));
    EXPECT_TRUE(session.shows("<var>\t    * = [a, b]\n"));
    // No variable survives the run.
    EXPECT_EQ(session.malvor.variables.entryCount(), 0);

    const char* const failing[] = {"tool", "-", "$x", "=", "1", "[oops"};
    // The unterminated list makes the inline script fail, yet the variables are still cleared.
    EXPECT_EQ(session.malvor.runCommandLine(6, failing), 1);
    EXPECT_EQ(session.malvor.variables.entryCount(), 0);
}

// debug(): prints through the core library's debug output.
class DebugWitness : public Witness {
public:
    using Witness::Witness;
    const char* name() const override { return "debug"; }
    void execute(StatementList*) override { Core::debugPrintf("from the core %d\n", 42); }
};

// Returns true for every report; the test checks that this hook is back in place after the run.
bool keepAll(const char*, const char*) {
    return true;
}

TEST(MalvorCommandLine, DebugOutputGoesThroughTheRunningInterpreter) {
    Session session;
    session.malvor.registerWitness(WitnessInfo(session.malvor, "debug", "debug", "test", "tests", "",
                                               false, false, createWitness<DebugWitness>));
    const Core::DebugOutputHook before = Core::setDebugOutputHook(keepAll);
    const char* const arguments[] = {"tool", "-", "debug()"};
    testing::internal::CaptureStdout();
    EXPECT_EQ(session.malvor.runCommandLine(3, arguments), 0);
    const std::string shown = testing::internal::GetCapturedStdout();
    // setDebugOutputHook returns the hook it replaces, so getting keepAll back shows that the run
    // restored the hook it found.
    EXPECT_EQ(Core::setDebugOutputHook(before), keepAll);
    EXPECT_TRUE(session.shows("<cmd>\tfrom the core 42\n")) << session.text();
    // The core library's message went to the interpreter's output under the "<cmd>" tag and not to
    // stdout.
    EXPECT_EQ(shown.find("from the core"), std::string::npos);
}

TEST(MalvorCommandLine, LogFileBeginsWithTheRunHeader) {
    TempDir dir;
    const std::string logPath = dir.path + "/run.log";
    const Outcome outcome = runProgram({"log=" + logPath, "-", "$x", "=", "1"}, dir);
    EXPECT_EQ(outcome.status, 0);
    std::ifstream file(logPath);
    std::stringstream text;
    text << file.rdbuf();
    const std::string logged = text.str();
    // rfind at position 0 checks that the log starts with the Tool line followed by the Time line.
    EXPECT_EQ(logged.rfind("<log>\tTool: malvor\n<log>\tTime: ", 0), 0u) << logged;
    // MALVOR_PROGRAM is a string literal joined to the prefix, so the Args line must record the
    // program and every argument in order.
    EXPECT_NE(logged.find("<log>\tArgs: " MALVOR_PROGRAM " log=" + logPath + " - $x = 1\n"),
              std::string::npos) << logged;
    EXPECT_NE(logged.find("$x = 1\n"), std::string::npos);
    EXPECT_EQ(outcome.output.find("Time:"), std::string::npos);
}

}  // namespace
