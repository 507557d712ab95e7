/*
 * Tests how the Malvor interpreter binds call arguments to a command's parameters. It registers
 * small probe commands and runs short scripts, each in a fresh Session. Each probe writes its
 * bound values into a result that the script stores in $r, so a case can read back both the value
 * and the trace line the call prints. Further tests cover void results and blocks, undo when a
 * command object is destroyed, compile-time commands that take over their block, re-registering a
 * keyword, printing a compiled program as source, and passing a LUM scene through $_.
 */
#include "MalvorTestSupport.h"

#include "malvor/Witness.h"
#include "scene/model/RootChunk.h"

#include <gtest/gtest.h>

namespace {

using malvortest::Session;

// f(a, count=3): returns "a:count".
class ProbeWitness : public Witness {
public:
    // The order of the addParameter calls fixes the positional order, so a bare first argument
    // binds to a and a second one to count.
    explicit ProbeWitness(Malvor& owner) : Witness(owner) {
        addParameter(m_a);
        addParameter(m_count);
    }
    const char* name() const override { return "f"; }
    void execute(StatementList* block) override {
        m_result.value = m_a.value + ":" + std::to_string(m_count.value);
        // The block runs after the result is set, so f can also head a block.
        runBlock(block);
    }
    Variable* result() override { return &m_result; }

private:
    TypedParameter<stringVariable> m_a{"a", "First"};
    // The third argument is the default used when neither the call nor a $f_count variable
    // supplies count. A parameter left at this default is omitted from the trace, which is why
    // f(x) traces as "f (a=x)" while a count taken from $f_count shows.
    TypedParameter<TypedVariable<int>> m_count{"count", "How many", TypedVariable<int>(3)};
    stringVariable m_result;
};

// g(n, word): integer first, used to show "$_" taking parameter 1.
class TypedProbeWitness : public Witness {
public:
    explicit TypedProbeWitness(Malvor& owner) : Witness(owner) {
        addParameter(m_n);
        addParameter(m_word);
    }
    const char* name() const override { return "g"; }
    void execute(StatementList*) override {
        m_result.value = std::to_string(m_n.value) + "/" + m_word.value;
    }
    Variable* result() override { return &m_result; }

private:
    // n has no default, so g(8) binds positionally and g(word) without $_ fails to convert 'word'.
    // With $_ = 7 the cases expect n=7 and the bare word to land on word.
    TypedParameter<TypedVariable<int>> m_n{"n", "Number"};
    TypedParameter<stringVariable> m_word{"word", "Word", stringVariable("none")};
    stringVariable m_result;
};

// nothing(): no parameters, no result.
class VoidWitness : public Witness {
public:
    using Witness::Witness;
    const char* name() const override { return "nothing"; }
    void execute(StatementList* block) override { runBlock(block); }
};

// mark(): sets the done flag, so its destructor undoes.
class UndoingWitness : public Witness {
public:
    using Witness::Witness;
    // The qualified call names this class's undo directly. The test expects "Undoing mark", then
    // "<mark>\tundone", both before the next statement's trace, so the object is destroyed as soon
    // as its call ends.
    ~UndoingWitness() override {
        if (beginUndo()) {
            UndoingWitness::undo();
            finishUndo();
        }
    }
    const char* name() const override { return "mark"; }
    void execute(StatementList*) override { done = true; }
    void undo() override {
        // print output is tagged with the command name and appears as "<mark>\tundone".
        print("undone");
        done = false;
    }
};

// keep(level): a compile-time command that takes its block over.
int keptBlocks = 0;
class KeepWitness : public Witness {
public:
    explicit KeepWitness(Malvor& owner) : Witness(owner) { addParameter(m_level); }
    const char* name() const override { return "keep"; }
    // Receives the compiled block by reference. Resetting it drops the block, so the command later
    // runs with no block and the test's $never is never assigned.
    void compileBlock(std::shared_ptr<StatementList>& block) override {
        // Counted only when a block was attached, which lets the test confirm that this hook ran
        // once per successful compile.
        if (block)
            ++keptBlocks;
        block.reset();
    }
    void execute(StatementList* block) override { runBlock(block); }

private:
    TypedParameter<TypedVariable<int>> m_level{"level", "Level"};
};

// save(file, out): a LUM file and a name.
class SaveProbeWitness : public Witness {
public:
    explicit SaveProbeWitness(Malvor& owner) : Witness(owner) {
        addParameter(m_file);
        addParameter(m_out);
    }
    const char* name() const override { return "save"; }
    void execute(StatementList*) override {
        m_result.value = m_file.toString() + " to " + m_out.value;
    }
    Variable* result() override { return &m_result; }

private:
    TypedParameter<lumVariable> m_file{"file", "Scene"};
    TypedParameter<stringVariable> m_out{"out", "Name"};
    stringVariable m_result;
};

// After the keyword come description, category, author, implementation, the compile-time flag, the
// undoable flag and the factory. Only mark is undoable and only keep is compile-time.
void registerProbes(Malvor& malvor) {
    malvor.registerWitness(WitnessInfo(malvor, "save", "LUM probe", "test", "tests", "", false,
                                       false, createWitness<SaveProbeWitness>));
    malvor.registerWitness(WitnessInfo(malvor, "f", "probe", "test", "tests", "", false, false,
                                       createWitness<ProbeWitness>));
    malvor.registerWitness(WitnessInfo(malvor, "g", "typed probe", "test", "tests", "", false,
                                       false, createWitness<TypedProbeWitness>));
    malvor.registerWitness(WitnessInfo(malvor, "nothing", "void", "test", "tests", "", false, false,
                                       createWitness<VoidWitness>));
    malvor.registerWitness(WitnessInfo(malvor, "mark", "undoes", "test", "tests", "", false, true,
                                       createWitness<UndoingWitness>));
    malvor.registerWitness(WitnessInfo(malvor, "keep", "compile time", "test", "tests", "", true,
                                       false, createWitness<KeepWitness>));
}

// One case: the script, the expected $r, and text that the output must contain whether the call
// succeeds or fails.
struct Call {
    const char* script;
    const char* result;  // value of $r, or null when the call fails
    const char* message; // expected trace or error text
};

TEST(MalvorCalls, ArgumentsBindByPositionNameImplicitResultAndDefaultVariable) {
    const Call cases[] = {
        {"$r = f(x)", "x:3", "f (a=x)"},
        {"$r = f(x, 5)", "x:5", "f (a=x, count=5)"},
        {"$r = f(count=4, a=y)", "y:4", "f (a=y, count=4)"},
        {"$r = f(x, )", "x:3", "f (a=x)"},
        {"$_ = imp\n$r = f(count=2)", "imp:2", "f (a=imp, count=2)"},
        {"$_ = imp\n$r = f()", "imp:3", "f (a=imp)"},
        {"$f_count = 6\n$r = f(x)", "x:6", "f (a=x, count=6)"},
        {"$f_count = 6\n$r = f(x, count=1)", "x:1", "f (a=x, count=1)"},
        {"$_ = 7\n$r = g(word)", "7/word", "g (n=7, word=word)"},
        {"$r = g(8)", "8/none", "g (n=8)"},
        {"$r = f(a=1, 2)", nullptr, "test: f witness: anonymous parameters must come before all the named ones"},
        {"$r = f(a=1, a=2)", nullptr, "test: f witness: duplicate parameter a"},
        {"$r = f(1, a=2)", nullptr, "test: f witness: duplicate parameter a"},
        {"$r = f(b=2)", nullptr, "test: f witness: unknown parameter b"},
        {"$r = f(x, 1, 2)", nullptr, "test: f witness: call has too many parameters"},
        {"$r = f()", nullptr, "test: f witness: missing parameter a"},
        {"$r = f(x, many)", nullptr, "test: f witness: can't assign 'many' to integer parameter count"},
        {"$r = g(word)", nullptr, "test: g witness: can't assign 'word' to integer parameter n"},
        {"$f_count = lots\n$r = f(x)", nullptr,
         "test: f witness: can't assign 'lots' (from variable f_count) to integer parameter count"},
        {"$r = nothing()", nullptr, "test: can't assign void result to r"},
        {"$r = [nothing()]", nullptr, "test: list constructor can't contain void results"},
        {"$r = f(nothing())", nullptr, "test: parameter list can't contain void results"},
    };
    // A new Session per case keeps $_ and $f_count set by one script out of the next.
    for (const Call& c : cases) {
        SCOPED_TRACE(c.script);
        Session session;
        registerProbes(session.malvor);
        // run reports success exactly when a result is expected.
        EXPECT_EQ(session.run(c.script), c.result != nullptr);
        if (c.result) {
            EXPECT_EQ(session.variable("r"), c.result);
        } else {
            // A failure must appear as one line tagged "<ARMAGEDDON>" followed by the message.
            EXPECT_TRUE(session.shows(std::string("<ARMAGEDDON>\t") + c.message)) << session.text();
        }
        // Checked in both outcomes. On success the message is the call's trace, e.g. "f (a=x,
        // count=6)" when count came from $f_count.
        EXPECT_TRUE(session.shows(c.message)) << session.text();
    }
}

TEST(MalvorCalls, VoidResultsAndBlocksRunInOrder) {
    Session session;
    registerProbes(session.malvor);
    ASSERT_TRUE(session.run("nothing() { $inside = 1 }\n$after = 2"));
    EXPECT_EQ(session.variable("inside"), "1");
    // A call with no arguments traces with empty parentheses.
    EXPECT_TRUE(session.shows("nothing ()\n"));
}

TEST(MalvorCalls, UnknownKeywordFailsAtCompileTimeEvenInABlockThatNeverRuns) {
    Session session;
    registerProbes(session.malvor);
    // typo() sits in a block that would run, yet compile returns null. The missing "$x = 1" trace
    // shows that no statement ran.
    EXPECT_EQ(session.malvor.compile("", "$x = 1\nnothing() { typo() }", "test"), nullptr);
    EXPECT_TRUE(session.shows("<ARMAGEDDON>\ttest: unknown witness typo\n"));
    EXPECT_FALSE(session.shows("$x = 1"));
}

TEST(MalvorCalls, DoneCommandsUndoWhenTheCallEnds) {
    Session session;
    registerProbes(session.malvor);
    ASSERT_TRUE(session.run("mark()\n$next = 1"));
    const std::string text = session.text();
    const size_t undoing = text.find("Undoing mark\n");
    const size_t undone = text.find("<mark>\tundone\n");
    const size_t next = text.find("$next = 1");
    ASSERT_NE(undoing, std::string::npos) << text;
    ASSERT_NE(undone, std::string::npos) << text;
    EXPECT_LT(undoing, undone);
    EXPECT_LT(undone, next);
}

TEST(MalvorCalls, CompileTimeCommandsBindOrFailTheCompilation) {
    keptBlocks = 0;
    Session session;
    registerProbes(session.malvor);
    // Binding happens while compiling: the trace "compiling keep (level=1)" appears and
    // compileBlock has counted the block before anything runs.
    std::unique_ptr<StatementList> program = session.malvor.compile("", "keep(1) { $never = 1 }", "test");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(keptBlocks, 1);
    EXPECT_TRUE(session.shows("compiling keep (level=1)"));
    EXPECT_TRUE(session.malvor.run(program.get()));
    // The block was dropped at compile time, so $never still reads "<unset>".
    EXPECT_EQ(session.variable("never"), "<unset>");

    // 'high' cannot become an integer, so compilation fails before compileBlock is reached and the
    // counter stays at 1.
    EXPECT_EQ(session.malvor.compile("", "keep(high) { $never = 1 }", "test"), nullptr);
    EXPECT_EQ(keptBlocks, 1);
    EXPECT_TRUE(session.shows("can't assign 'high' to integer parameter level"));
}

TEST(MalvorCalls, ReRegisteringAKeywordReplacesTheRecord) {
    Session session;
    registerProbes(session.malvor);
    const size_t before = session.malvor.registry().size();
    // registerWitness returns the stored record. The registry size is unchanged because the record
    // for f is replaced rather than added.
    WitnessInfo& stored = session.malvor.registerWitness(WitnessInfo(
        session.malvor, "f", "second", "other", "me", "", false, false, createWitness<VoidWitness>));
    EXPECT_EQ(session.malvor.registry().size(), before);
    EXPECT_EQ(stored.description, "second");
    EXPECT_EQ(session.malvor.findWitness(StringToken("f"))->category, "other");
    // f now builds a VoidWitness, so assigning its result fails.
    EXPECT_FALSE(session.run("$r = f()"));
    EXPECT_TRUE(session.shows("can't assign void result to r"));
}

TEST(MalvorListing, ProgramsPrintBackAsSource) {
    Session session;
    registerProbes(session.malvor);
    std::unique_ptr<StatementList> program = session.malvor.compile(
        "", "$a = f(x, count=2)\nnothing() { $b = [1, w=\"two words\", $c]; nothing() }\nf('q\"')",
        "test");
    ASSERT_NE(program, nullptr);
    // Printing drops the spaces around "=", separates top-level statements with a blank line,
    // indents block bodies by four spaces and keeps each string's own quote character.
    EXPECT_EQ(program->toString(0),
              "$a=f(x, count=2)\n"
              "\n"
              "nothing() {\n"
              "    $b=[1, w=\"two words\", $c]\n"
              "    nothing()\n"
              "}\n"
              "\n"
              "f('q\"')");
}

}  // namespace

namespace {

TEST(MalvorCalls, ImplicitResultFillsALumParameter) {
    Session session;
    registerProbes(session.malvor);
    RefCount<RootChunk> root(new RootChunk());
    // setChunk holds its own reference, raising the count from the local RefCount's 1 to 2.
    session.malvor.variables.setChunk(StringToken("_"), root.get());
    EXPECT_EQ(root->refCount(), 2);
    ASSERT_TRUE(session.run("$r = save(out.lum)")) << session.text();
    // A LUM value prints as "<lum>". $_ filled file, and the positional out.lum went to out, the
    // second parameter.
    EXPECT_EQ(session.variable("r"), "<lum> to out.lum");
    EXPECT_TRUE(session.shows("save (file=<lum>, out=out.lum)"));

    // A LUM file mixed with anything else is no list.
    session.malvor.variables.setChunk(StringToken("scene"), root.get());
    EXPECT_FALSE(session.run("$l = [$scene, 1]"));
    EXPECT_TRUE(session.shows("test: can't store [ <lum>, 1 ] as a list of same-type objects"));
    ASSERT_TRUE(session.run("$l = [$scene, $scene]"));
    EXPECT_EQ(session.typeOf("l"), "list of LUM files");
    // 5 is the local RefCount, $_, $scene and one for each of the two list entries; the failed
    // list before it left no reference behind.
    EXPECT_EQ(root->refCount(), 5);
    session.malvor.variables.clear();
    // Clearing the variables releases all four references they held.
    EXPECT_EQ(root->refCount(), 1);

    Session unset;
    registerProbes(unset.malvor);
    // Without $_, out.lum binds positionally to file and cannot convert to a LUM file.
    EXPECT_FALSE(unset.run("$r = save(out.lum)"));
    EXPECT_TRUE(unset.shows("test: save witness: can't assign 'out.lum' to LUM file parameter file"));
}

}  // namespace
