/*
 * Tests the Core debug output, fatal, assert and message box paths with GoogleTest. The CoreDebug
 * fixture records debugger output through its hook in SetUp. TearDown restores that hook, clears
 * the debug output hook and turns output back on, so each test starts from the same state.
 * recordingHook stores each message and returns g_hookResult, which decides whether the default
 * output also runs. Standard output and error are read with GoogleTest's internal capture helpers.
 */
#include "Core/Debug.h"
#include "Core/Rampart/RefString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_hookTexts;
std::vector<std::string> g_debuggerTexts;
bool g_hookResult = true;

bool recordingHook(const char* prefix, const char* text)
{
    // Every message in these tests is expected to arrive without a prefix.
    EXPECT_EQ(prefix, nullptr);
    g_hookTexts.emplace_back(text);
    return g_hookResult;
}

bool otherHook(const char*, const char*)
{
    return true;
}

void recordDebugger(const char* text)
{
    g_debuggerTexts.emplace_back(text);
}

// Installs the recording hooks for one test and restores the old ones.
class CoreDebug : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_hookTexts.clear();
        g_debuggerTexts.clear();
        g_hookResult = true;
        m_previousDebugger = Core::setDebuggerOutputHook(recordDebugger);
    }
    void TearDown() override
    {
        Core::setDebuggerOutputHook(m_previousDebugger);
        Core::setDebugOutputHook(nullptr);
        Core::enableDebugOutput();
    }

    Core::DebuggerOutputHook m_previousDebugger = nullptr;
};

TEST_F(CoreDebug, WithoutAHookTheMessageGoesToDebuggerAndStandardOutputOnce)
{
    testing::internal::CaptureStdout();
    Core::debugPrintf("value %d\n", 5);
    // Without a hook the text reaches standard output and the debugger hook exactly once each.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "value 5\n");
    EXPECT_EQ(g_debuggerTexts, (std::vector<std::string>{"value 5\n"}));
}

TEST_F(CoreDebug, HookDecidesWhetherTheDefaultOutputRuns)
{
    Core::setDebugOutputHook(recordingHook);
    testing::internal::CaptureStdout();
    Core::debugPrintf("kept %s\n", "too");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "kept too\n");
    // A false result suppresses both standard output and the debugger text, while the hook still
    // sees every message.
    g_hookResult = false;
    testing::internal::CaptureStdout();
    Core::debugPrintf("taken\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(g_hookTexts, (std::vector<std::string>{"kept too\n", "taken\n"}));
    EXPECT_EQ(g_debuggerTexts, (std::vector<std::string>{"kept too\n"}));
}

TEST_F(CoreDebug, SetHookReturnsThePreviousOne)
{
    // The first set in a test returns nullptr, because TearDown of the previous test cleared the
    // hook.
    EXPECT_EQ(Core::setDebugOutputHook(recordingHook), nullptr);
    const Core::DebugOutputHook previous = Core::setDebugOutputHook(otherHook);
    EXPECT_EQ(previous, recordingHook);
    EXPECT_EQ(Core::setDebugOutputHook(previous), otherHook);
    g_hookResult = false;
    Core::debugPrintf("back\n");
    EXPECT_EQ(g_hookTexts, (std::vector<std::string>{"back\n"}));
}

TEST_F(CoreDebug, LongMessagesAreCutOnACharacterBoundary)
{
    Core::setDebugOutputHook(recordingHook);
    g_hookResult = false;
    const std::string ascii(3000, 'a');
    Core::debugPrintf("%s", ascii.c_str());
    ASSERT_EQ(g_hookTexts.size(), 1u);
    // The message keeps at most 2047 bytes of text.
    EXPECT_EQ(g_hookTexts[0], std::string(2047, 'a'));

    std::string wide(2046, 'b');
    // The three-byte sequence would start at byte 2046 and end past 2047, so it is dropped whole
    // instead of being split.
    wide += "\xE2\x82\xAC tail";
    Core::debugPrintf("%s", wide.c_str());
    EXPECT_EQ(g_hookTexts[1], std::string(2046, 'b'));
}

TEST_F(CoreDebug, SwitchedOffTouchesNeitherBufferNorHook)
{
    Core::setDebugOutputHook(recordingHook);
    Core::debugPrintf("before\n");
    Core::disableDebugOutput();
    EXPECT_FALSE(Core::isDebugOutputEnabled());
    Core::debugPrintf("during\n");
    // While output is disabled, the buffer still holds the last message sent before it.
    EXPECT_STREQ(Core::debugMessageBuffer().text(), "before\n");
    EXPECT_EQ(g_hookTexts.size(), 1u);
    // A null format adds nothing, enabled or not.
    Core::debugPrintf(nullptr);
    Core::enableDebugOutput();
    Core::debugPrintf(nullptr);
    EXPECT_EQ(g_hookTexts.size(), 1u);
}

TEST_F(CoreDebug, FatalPrintsABlockAndReturns)
{
    Core::setDebugOutputHook(recordingHook);
    testing::internal::CaptureStdout();
    Core::fatal("disk %d", 3);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_STREQ(Core::debugMessageBuffer().text(), "FATAL: disk 3\n");
    // The rule is FATAL: followed by 73 dashes. fatal writes it above and below the message, skips
    // the hook and returns.
    const std::string rule = "FATAL:" + std::string(73, '-') + "\n";
    EXPECT_EQ(out, "\n" + rule + "FATAL: disk 3\n" + rule + "\n");
    EXPECT_TRUE(g_hookTexts.empty());
}

TEST_F(CoreDebug, DebugOutputPassesFinishedTextThroughTheHook)
{
    Core::setDebugOutputHook(recordingHook);
    g_hookResult = false;
    Core::disableDebugOutput();
    // debugOutput sends its text as it is, even while output is disabled, so the percent sign is
    // not read as a format.
    Core::debugOutput(nullptr, "100% done");
    EXPECT_EQ(g_hookTexts, (std::vector<std::string>{"100% done"}));
}

std::string g_boxCaption;
std::string g_boxText;

bool answerYes(const char* caption, const char* text)
{
    g_boxCaption = caption;
    g_boxText = text;
    return true;
}

void recordBox(const char* caption, const char* text)
{
    g_boxCaption = caption;
    g_boxText = text;
}

TEST_F(CoreDebug, AssertDialogTexts)
{
    testing::internal::CaptureStderr();
    // With no yes/no hook the question goes to standard error and the answer is no. An empty
    // message drops the colon and the message lines.
    EXPECT_FALSE(Core::assertDialog("file.cpp", 12, ""));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ASSERT in `file.cpp' at line 12\n\nDo you want to break?\n");

    const Core::YesNoBoxHook previous = Core::setYesNoBoxHook(answerYes);
    EXPECT_TRUE(Core::assertDialog("file.cpp", 7, "x > 0"));
    EXPECT_EQ(g_boxCaption, "ASSERT");
    EXPECT_EQ(g_boxText, "ASSERT in `file.cpp' at line 7:\n\nx > 0\n\nDo you want to break?");
    const std::string longMessage(1000, 'm');
    Core::assertDialog("f", 1, longMessage.c_str());
    // The box text is cut to 511 bytes.
    EXPECT_EQ(g_boxText.size(), 511u);
    Core::setYesNoBoxHook(previous);
}

TEST_F(CoreDebug, MessageBoxGoesToItsHookOrStandardError)
{
    testing::internal::CaptureStderr();
    // Without a hook the message box prints caption, colon and text to standard error.
    Core::messageBox("Streak Fade", "no device");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Streak Fade: no device\n");
    const Core::MessageBoxHook previous = Core::setMessageBoxHook(recordBox);
    Core::messageBox("Caption", "Text");
    EXPECT_EQ(g_boxCaption, "Caption");
    EXPECT_EQ(g_boxText, "Text");
    Core::setMessageBoxHook(previous);
}

} // namespace
