/*
 * Runs small control-flow scripts in a ControlSession and then checks either a variable's text or
 * the captured message output. Most tests are Flow tables passed to expectFlows. That function
 * gives each row a fresh session, so variables and subroutines never carry over from one row to
 * the next. The global previousTestSucceeded is set before each session because a script that
 * opens with else() acts on it. The failure tables compile and run by hand, so that a null program
 * can be told apart from a run that fails.
 */
#include "MalvorTestSupport.h"

#include "malvor/ConditionalWitness.h"
#include "malvor/MalvorWitnesses.h"
#include "malvor/SubWitness.h"
#include "scene/model/RootChunk.h"

#include <gtest/gtest.h>

namespace {

using malvortest::Session;

// Registers the malvor witnesses before any script is compiled, so that if, for, sub and example
// resolve.
struct ControlSession : Session {
    ControlSession() { registerMalvorWitnesses(malvor); }
};

struct Flow {
    const char* script;
    const char* variable;
    const char* expected;  // text of the variable after the run, "<unset>" when never set
};

// startFlag seeds previousTestSucceeded for every row. The captured text is streamed into each
// failure, so the interpreter's own messages show why a row broke.
void expectFlows(const Flow* begin, const Flow* end, bool startFlag = false) {
    for (const Flow* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->script);
        previousTestSucceeded = startFlag;
        ControlSession session;
        EXPECT_TRUE(session.run(c->script)) << session.text();
        EXPECT_EQ(session.variable(c->variable), c->expected) << session.text();
    }
}

// Only the first branch that holds runs. A false inner if with no else leaves r unset rather than
// falling through to the outer else. An else() still pairs with an earlier if across unrelated
// statements. ifeq compares text exactly, so 'abc' and 'ABC' differ, as do '1.0' and '1', while
// two empty quoted strings match. ifdef accepts a $-expanded name and the name _. A conditional
// without braces is an empty block that still counts for else.
TEST(MalvorControl, ConditionalChainsRunTheFirstBlockThatHolds) {
    const Flow flows[] = {
        {"if(false) { $r = 1 } elif(true) { $r = 2 } else() { $r = 3 }", "r", "2"},
        {"if(true) { $r = 1 } elif(true) { $r = 2 } else() { $r = 3 }", "r", "1"},
        {"if(no) { $r = 1 } elif(off) { $r = 2 } else() { $r = 3 }", "r", "3"},
        {"if(true) { if(false) { $r = inner } } else() { $r = else }", "r", "<unset>"},
        {"$r = 0\nif(false) { $r = 1 }\n$x = 2\nelse() { $r = else }", "r", "else"},
        {"ifeq(abc, ABC) { $r = same } else() { $r = differ }", "r", "differ"},
        {"ifeq(1.0, 1) { $r = same } else() { $r = differ }", "r", "differ"},
        {"ifeq('', \"\") { $r = same }", "r", "same"},
        {"ifne(a, b) { $r = differ }", "r", "differ"},
        {"$x = 1\nifdef(x) { $r = yes }", "r", "yes"},
        {"ifdef(x) { $r = yes } else() { $r = no }", "r", "no"},
        {"ifndef(x) { $r = yes }", "r", "yes"},
        {"$n = x\n$x = 1\nifdef($n) { $r = indirect }", "r", "indirect"},
        {"$_ = value\nifdef(_) { $r = yes }", "r", "yes"},
        {"unless(no) { $r = ran }", "r", "ran"},
        {"if(false)\nelse() { $r = else }", "r", "else"},
        {"if(true)\nelse() { $r = else }", "r", "<unset>"},
        {"ifeq(a, b) {} elifeq(b, b) { $r = 2 } elifne(a, b) { $r = 3 }", "r", "2"},
        {"ifdef(u) {} elifdef(u) { $r = 1 } elifndef(u) { $r = 2 }", "r", "2"},
    };
    expectFlows(std::begin(flows), std::end(flows));
}

// The same lone else() runs its block when previousTestSucceeded is false and leaves r unset when
// it is true.
TEST(MalvorControl, ElseAtTheStartFollowsTheLastConditionalAnywhere) {
    const Flow failed[] = {{"else() { $r = ran }", "r", "ran"}};
    expectFlows(std::begin(failed), std::end(failed), false);
    const Flow succeeded[] = {{"else() { $r = ran }", "r", "<unset>"}};
    expectFlows(std::begin(succeeded), std::end(succeeded), true);
}

// for counts from start up to, but not including, end. So for(0, 3) gives 0, 1 and 2, and a
// reversed or equal range runs nothing unless the step is negative. Counters print as floats. The
// seen lists begin with an empty element because $seen reads as empty on the first pass. A
// body-less loop leaves the last value, 0.5 for for(0, 1, step=0.5). A value assigned to the
// counter in the body is what remains afterwards. foreach also takes a single value.
TEST(MalvorControl, LoopsCountAndWalkAsDocumented) {
    const Flow flows[] = {
        {"for(0, 3) { $seen = [$seen, $_] }", "seen", "[, 0.000000, 1.000000, 2.000000]"},
        {"for(3, 0) { $r = ran }", "r", "<unset>"},
        {"for(5, 5) { $r = ran }", "r", "<unset>"},
        {"for(3, 0, step=-1) { $seen = [$seen, $_] }", "seen", "[, 3.000000, 2.000000, 1.000000]"},
        {"for(10, 0, step=-2, var=k) { $n = [$n, $k] }", "n",
         "[, 10.000000, 8.000000, 6.000000, 4.000000, 2.000000]"},
        {"for(0, 1, var=i, step=0.5)", "i", "0.500000"},
        {"for(0, 2, var=i) { $i = 99 }", "i", "99"},
        {"foreach([a, b, c], var=s) { $all = [$all, $s] }", "all", "[, a, b, c]"},
        {"foreach([]) { $r = ran }", "r", "<unset>"},
        {"foreach([1.5]) { $r = $_ }", "r", "1.500000"},
        {"foreach(single, var=v)", "v", "single"},
        {"foreach([x, y], var=v)", "v", "y"},
    };
    expectFlows(std::begin(flows), std::end(flows));
}

// A zero or negative-zero step, or a start of 16777216, cannot advance the counter. At 16777216
// (2^24), adding 1 to a float gives the same value. Each case must fail with the 'for loop
// counter' error rather than loop forever. Arguments that cannot be converted fail the run with
// the witness and parameter named. Both of those checks share one session, since shows searches
// all the text captured so far.
TEST(MalvorControl, ForLoopsThatCannotAdvanceStop) {
    const char* const stuck[] = {"for(0, 1, step=0)", "for(16777216, 16777220)",
                                 "for(0, 10, step=-0)"};
    for (const char* script : stuck) {
        ControlSession session;
        EXPECT_FALSE(session.run(script)) << script;
        EXPECT_TRUE(session.shows("<ARMAGEDDON>\tfor loop counter ")) << session.text();
    }
    ControlSession session;
    EXPECT_FALSE(session.run("for(ten, 3)"));
    EXPECT_TRUE(session.shows("for witness: can't assign 'ten' to float parameter start"));
    EXPECT_FALSE(session.run("unless(maybe) { $r = 1 }"));
    EXPECT_TRUE(session.shows("unless witness: can't assign 'maybe' to boolean parameter flag"));
}

// Arguments bind by position or by name. An omitted argument is left undefined, so ifdef sees it
// missing and $x reads as empty. After the call, the caller's x and return are restored, while
// other variables set in the body, such as y, stay. A declaration with args and a later body under
// the same name combine. A block passed to a call runs only where the body calls callback(),
// including through a nested call. With no block, callback() does nothing.
TEST(MalvorSubroutines, CallsBindArgumentsAndRestoreThem) {
    const Flow flows[] = {
        {"sub(name=twice, args=[x]) { $return = $x }\n$a = twice(5)", "a", "5"},
        {"sub(name=twice, args=[x]) { $return = $x }\n$a = twice()", "a", ""},
        {"$x = old\nsub(name=t, args=[x]) { $return = $x }\n$a = t(new)", "x", "old"},
        {"sub(name=t, args=[x]) { $y = $x }\nt(1)", "y", "1"},
        {"$return = kept\nsub(name=t) { $return = inner }\n$a = t()", "return", "kept"},
        {"sub(name=t, args=[a, b]) { $return = [$a, $b] }\n$r = t(b=2, a=1)", "r", "[1, 2]"},
        {"sub(name=t, args=[x]) { ifdef(x) { $return = given } else() { $return = omitted } }\n"
         "$r = t()", "r", "omitted"},
        {"sub(name=f, args=[a])\nsub(name=f) { $return = $a }\n$r = f(z)", "r", "z"},
        {"sub(name=wrap) { callback() }\nwrap() { $z = 1 }", "z", "1"},
        {"sub(name=wrap) { callback() }\nwrap()\n$done = yes", "done", "yes"},
        {"sub(name=inner) { callback() }\nsub(name=outer) { inner() { callback() } }\n"
         "outer() { $w = 1 }", "w", "1"},
        {"sub(name=w, args=[v]) { callback() }\nw(7) { $seen = $v }", "seen", "7"},
        {"sub(name=t) { $return = 1 }\n$r = t() { $never = 1 }", "never", "<unset>"},
    };
    expectFlows(std::begin(flows), std::end(flows));
}

struct Failure {
    const char* script;
    const char* message;
    bool atCompileTime;
};

// Redefining a body, naming a sub after an existing witness, or redeclaring arguments fails at
// compile time. A missing body, a bare callback() and bad call arguments fail only when run.
// Recursion stops at 100 nested calls.
TEST(MalvorSubroutines, DefinitionAndCallErrorsStopTheScript) {
    const Failure failures[] = {
        {"sub(name=t) { }\nsub(name=t) { }", "Subroutine t already has a body", true},
        {"sub(name=if) { }", "Subroutine if is already defined", true},
        {"sub(name=f, args=[a])\nsub(name=f, args=[b]) { }", "Subroutine f has a previous argument list declaration", true},
        {"sub(name=f, args=[a])\nf(1)", "Subroutine f has no body", false},
        {"callback()", "No callback function has been set", false},
        {"t()\nsub(name=t) { }", "test: unknown witness t", true},
        {"sub(name=t, args=[x]) { }\nt(1, 2)", "test: t witness: call has too many parameters", false},
        {"sub(name=t, args=[x]) { }\nt(y=1)", "test: t witness: unknown parameter y", false},
        {"sub(name=deep)\nsub(name=deep) { deep() }\ndeep()", "Subroutine deep nests deeper than 100 calls", false},
    };
    for (const Failure& c : failures) {
        SCOPED_TRACE(c.script);
        ControlSession session;
        // Compiled directly rather than through Session::run, so that a null program shows the
        // error came at compile time.
        std::unique_ptr<StatementList> program = session.malvor.compile("", c.script, "test");
        EXPECT_EQ(program == nullptr, c.atCompileTime);
        if (program) {
            EXPECT_FALSE(session.malvor.run(program.get()));
        }
        EXPECT_TRUE(session.shows(std::string("<ARMAGEDDON>\t") + c.message)) << session.text();
    }
}

// The compile that fails on nosuch() keeps none of its subroutines. f then takes a new body
// without the 'already has a body' error, and g is unknown, its body never having run.
TEST(MalvorSubroutines, AFailedCompileTakesBackItsSubroutines) {
    ControlSession session;
    EXPECT_FALSE(session.run("sub(name=f) { $return = bad }\nsub(name=g) { $ran = failed }\nnosuch()"));
    EXPECT_TRUE(session.run("sub(name=f) { $return = good }\n$r = f()")) << session.text();
    EXPECT_EQ(session.variable("r"), "good");
    EXPECT_FALSE(session.run("g()"));
    EXPECT_TRUE(session.shows("test: unknown witness g")) << session.text();
    EXPECT_EQ(session.variable("ran"), "<unset>");

    // A body given to an earlier declaration goes with the failed compile;
    // the declaration stays.
    EXPECT_TRUE(session.run("sub(name=h, args=[a])"));
    EXPECT_FALSE(session.run("sub(name=h) { $return = bad }\nnosuch()"));
    EXPECT_TRUE(session.run("sub(name=h) { $return = $a }\n$r = h(q)")) << session.text();
    EXPECT_EQ(session.variable("r"), "q");
}

// The second run of main fails because s already has a body. The first body stays registered and
// is called by a later script.
TEST(MalvorSubroutines, SubroutinesIncludedAgainKeepTheirFirstBody) {
    malvortest::TempDir dir;
    dir.write("subs.scrivance", "sub(name=s) { $return = first }\n");
    const std::string main = dir.write("main.scrivance", "include subs.scrivance\n$r = s()\n");
    ControlSession session;
    ASSERT_TRUE(session.run("", main)) << session.text();
    EXPECT_EQ(session.variable("r"), "first");
    EXPECT_FALSE(session.run("", main));
    EXPECT_TRUE(session.shows("Subroutine s already has a body")) << session.text();
    EXPECT_TRUE(session.run("$again = s()")) << session.text();
    EXPECT_EQ(session.variable("again"), "first");
}

// Each call goes through 150 nested ifs, so the 400-level block limit is passed a few calls deep,
// far below the 100-call limit. The session must still run scripts afterwards.
TEST(MalvorSubroutines, RecursionThroughDeepBlocksStopsWithAnError) {
    std::string body = "deep()";
    for (int level = 0; level < 150; ++level)
        body = "if(true) { " + body + " }";
    ControlSession session;
    EXPECT_FALSE(session.run("sub(name=deep)\nsub(name=deep) { " + body + " }\ndeep()"));
    EXPECT_TRUE(session.shows("<ARMAGEDDON>\tblocks run deeper than 400 levels\n"));
    EXPECT_TRUE(session.run("$after = fine"));
}

// The StatementList holding the definition is destroyed before the call, yet later can still be
// called.
TEST(MalvorSubroutines, BodyOutlivesTheScriptThatDefinedIt) {
    ControlSession session;
    std::unique_ptr<StatementList> definition =
        session.malvor.compile("", "sub(name=later, args=[x]) { $return = [$x, $x] }", "test");
    ASSERT_NE(definition, nullptr);
    definition.reset();
    ASSERT_TRUE(session.run("$r = later(q)")) << session.text();
    EXPECT_EQ(session.variable("r"), "[q, q]");
}

// Bodies print indented. Each call site of a sub with a body, including the recursive call inside
// that body and the call inside if, is followed by the body as a '#' comment line.
TEST(MalvorSubroutines, ListingsShowSubroutineBodiesAsComments) {
    ControlSession session;
    std::unique_ptr<StatementList> program = session.malvor.compile(
        "", "sub(name=self, args=[n])\nsub(name=self) { $x = self(1) }\nif(yes) { self(2) }", "test");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->toString(0),
              "sub(name=self, args=[n])\n"
              "\n"
              "sub(name=self) {\n"
              "    $x=self(1)\n"
              "    # $x=self(1)\n"
              "}\n"
              "\n"
              "if(yes) {\n"
              "    self(2)\n"
              "    # $x=self(1)\n"
              "}");
}

// The example witness prints each parameter it receives, with defaults for those not passed. A
// null lum prints as NULL.
TEST(MalvorSubroutines, ExamplePrintsWhatItReceived) {
    ControlSession session;
    ASSERT_TRUE(session.run("example(1, [a, b], [true])")) << session.text();
    EXPECT_TRUE(session.shows("<example>\tHello, I'm Japanese, don't you know!\n"
                              "<example>\tint eger = 1\n"
                              "<example>\tstring ent[0] = 'a'\n"
                              "<example>\tstring ent[1] = 'b'\n"
                              "<example>\tbool list ic[0] = 1\n"
                              "<example>\tfloat ing = 23.420000\n"
                              "<example>\tlum astrophe is NULL\n"))
        << session.text();

    // A real chunk is passed so that the witness takes the non-null lum branch and prints the
    // chunk's descriptionHelp text.
    RefCount<RootChunk> root(new RootChunk());
    ExampleWitness::invoke(session.malvor, 3, stringListVariable(), boolListVariable(), 1.0f,
                           lumVariable(root.get()), intListVariable(), nullptr);
    EXPECT_TRUE(session.shows(std::string("<example>\tlum astrophe->describeText() says ") +
                              root->descriptionHelp()));
}

}  // namespace
