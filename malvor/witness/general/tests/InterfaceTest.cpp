/*
 * Checks the interface() block: with runInterfaceBlocks set, compile runs it once before any
 * statement of the script, and running the program does not run it again. With the flag off the
 * block is skipped, an error inside it makes compile fail, and the compiled tree still shows the
 * block.
 */
#include "GeneralTestSupport.h"

#include <gtest/gtest.h>

namespace {

using generaltest::GeneralSession;

// $before and $after copy $name on each side of the block, which shows whether the block ran
// during compile or during the run.
const char* const plugin =
    "$before = $name\n"
    "interface() {\n"
    "    $name = blur\n"
    "    $params = [amount, float]\n"
    "}\n"
    "$after = $name\n";

TEST(InterfaceWitness, BlockRunsOnceWhileTheScriptCompiles) {
    GeneralSession session;
    session.malvor.runInterfaceBlocks = true;
    std::unique_ptr<StatementList> program = session.malvor.compile("", plugin, "plugin");
    ASSERT_TRUE(program) << session.text();
    // Declared before any statement of the script ran.
    EXPECT_EQ(session.variable("name"), "blur");
    EXPECT_EQ(session.variable("params"), "[amount, float]");
    // Compile ran only the block, so the assignment before it has not happened.
    EXPECT_EQ(session.variable("before"), "<unset>");

    // Running the script does not run the block again.
    session.malvor.variables.setString(StringToken("name"), "changed");
    ASSERT_TRUE(session.malvor.run(program.get())) << session.text();
    EXPECT_EQ(session.variable("name"), "changed");
    EXPECT_EQ(session.variable("before"), "changed");
    EXPECT_EQ(session.variable("after"), "changed");
}

TEST(InterfaceWitness, BlockNeverRunsWhenInterfaceBlocksAreOff) {
    GeneralSession session;
    ASSERT_FALSE(session.malvor.runInterfaceBlocks);
    ASSERT_TRUE(session.run(plugin)) << session.text();
    EXPECT_EQ(session.variable("name"), "<unset>");
    // Assigning from an unset variable stores an empty string, so $after is set but empty.
    EXPECT_EQ(session.variable("after"), "");
}

TEST(InterfaceWitness, AnErrorInsideTheBlockFailsTheCompile) {
    GeneralSession session;
    session.malvor.runInterfaceBlocks = true;
    // The block's statements are checked while compiling, so an unknown witness inside it fails
    // the compile.
    EXPECT_FALSE(session.malvor.compile("", "interface() { $x = 1; nosuch() }", "plugin"));
    EXPECT_TRUE(session.shows("unknown witness nosuch")) << session.text();
    EXPECT_FALSE(session.malvor.compile("", "interface(5) { $x = 1 }", "plugin"));
    EXPECT_TRUE(session.shows("call has too many parameters")) << session.text();
}

TEST(InterfaceWitness, ProgramTreeKeepsTheBlock) {
    GeneralSession session;
    session.malvor.runInterfaceBlocks = true;
    std::unique_ptr<StatementList> program = session.malvor.compile("", "interface() { $a = 1 }", "p");
    ASSERT_TRUE(program);
    EXPECT_NE(program->toString(0).find("interface() {"), std::string::npos) << program->toString(0);
}

}  // namespace
