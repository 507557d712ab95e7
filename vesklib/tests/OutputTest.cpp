// The output trapper and the Output window, from the GUI thread and others.
#include "vesklib/output/OutputTrapper.h"
#include "vesklib/output/OutputWindow.h"

#include "Core/Debug.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

QStringList linesOf(const OutputWindow& window)
{
    // Empty pieces are dropped, so the blank lines the trapper writes between sections never count
    // as lines.
    return window.toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST(OutputTrapper, QtWarningsShowInTheSectionQt)
{
    // A window with no parent still receives trapped output; a Qt warning arrives in section "qt",
    // shown as "<qt>" and a tab before the text.
    OutputWindow window(nullptr);
    qWarning("texture %d is missing", 7);
    EXPECT_EQ(linesOf(window).last(), QStringLiteral("<qt>\ttexture 7 is missing"));
    // lastText keeps the line's trailing newline, which the pane does not show.
    EXPECT_EQ(outputTrapper()->lastText(), QStringLiteral("<qt>\ttexture 7 is missing\n"));
}

TEST(OutputTrapper, CoreDebugOutputReachesTheWindowOnlyThroughTheTrapper)
{
    OutputWindow window(nullptr);
    // The trapper is made before capturing starts, so its hook on Core's debug output is already
    // in place and stdout receives nothing.
    outputTrapper();
    testing::internal::CaptureStdout();
    Core::debugPrintf("Loading %s\n", "graphics|grid.lum");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, ""); // taken by the hook, not printed again
    EXPECT_EQ(linesOf(window).last(), QStringLiteral("Loading graphics|grid.lum"));
}

TEST(OutputTrapper, LockedLinesReachThePaneAtUnlockButTheStatusAtOnce)
{
    OutputWindow window(nullptr);
    OutputTrapper* const trapper = outputTrapper();
    QSignalSpy direct(trapper, &OutputTrapper::directOutput);
    QSignalSpy locked(trapper, &OutputTrapper::lockedOutput);

    // While locked, directOutput fires for each print at once but lockedOutput and the pane wait.
    trapper->setLocked(true);
    trapper->print("frame %d", 1);
    trapper->print("frame %d", 2);
    EXPECT_EQ(direct.count(), 2);
    EXPECT_EQ(locked.count(), 0);
    EXPECT_FALSE(window.toPlainText().contains(QStringLiteral("frame")));

    // Unlocking delivers the held lines in print order, each with its newline, and only then do
    // they reach the pane.
    trapper->setLocked(false);
    ASSERT_EQ(locked.count(), 2);
    EXPECT_EQ(locked[0][0].toString(), QStringLiteral("frame 1\n"));
    EXPECT_EQ(locked[1][0].toString(), QStringLiteral("frame 2\n"));
    const QStringList lines = linesOf(window);
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{QStringLiteral("frame 1"), QStringLiteral("frame 2")}));
}

TEST(OutputTrapper, EveryLineFromFourThreadsArrivesOnceEvenWhileLocked)
{
    OutputWindow window(nullptr);
    OutputTrapper* const trapper = outputTrapper();
    // Clearing first means the counts below see only this test's 400 lines.
    window.clear();
    constexpr int threads = 4;
    constexpr int perThread = 100;

    // The four threads print all 400 lines while the trapper is locked; even after processEvents
    // none reaches the pane until the unlock.
    trapper->setLocked(true);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                Core::debugPrintf("worker %d line %d\n", t, i);
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    QApplication::processEvents();
    EXPECT_FALSE(window.toPlainText().contains(QStringLiteral("worker")));

    trapper->setLocked(false);
    // 400 distinct lines, each seen once, means no line was lost or doubled.
    std::map<QString, int> seen;
    for (const QString& line : linesOf(window))
        ++seen[line];
    ASSERT_EQ(seen.size(), static_cast<size_t>(threads * perThread));
    for (const auto& [line, count] : seen)
        EXPECT_EQ(count, 1) << line.toStdString();

    // Each thread's lines keep their order.
    int next[threads] = {};
    for (const QString& line : linesOf(window)) {
        int t = 0;
        int i = 0;
        ASSERT_EQ(std::sscanf(line.toLatin1().constData(), "worker %d line %d", &t, &i), 2);
        EXPECT_EQ(i, next[t]++);
    }
}

TEST(OutputTrapper, LinesFromAWorkerArriveThroughTheEventLoop)
{
    OutputWindow window(nullptr);
    window.clear();
    // The worker's line is not written to the widget from that thread; QTRY_COMPARE spins the
    // event loop until it arrives on the GUI thread.
    std::thread([] { Core::debugPrintf("from a worker\n"); }).join();
    EXPECT_TRUE(window.toPlainText().isEmpty()); // nothing touched the widget off the GUI thread
    QTRY_COMPARE(linesOf(window), QStringList{QStringLiteral("from a worker")});
}

// A slot of lockedOutput that makes a line (Qt warns while the pane lays its
// line out; a slot draws a frame, which locks and unlocks the output) is never
// called again before it returns: the new line follows, in the order written.
TEST(OutputTrapper, ALineMadeInsideASlotFollowsItInsteadOfReenteringIt)
{
    OutputTrapper* const trapper = outputTrapper();
    int depth = 0;
    int deepest = 0;
    QStringList seen;
    // depth counts how deeply the slot is nested; deepest stays 1 only if no line made inside it
    // calls it again before it returns.
    const auto connection = QObject::connect(trapper, &OutputTrapper::lockedOutput, [&](const QString& text) {
        ++depth;
        deepest = std::max(deepest, depth);
        if (text != QStringLiteral("\n")) // the blank line between sections
            seen << text.trimmed();
        if (text == QStringLiteral("warns\n"))
            qWarning("warning");
        if (text == QStringLiteral("draws\n")) {
            trapper->setLocked(true);
            trapper->print("frame");
            trapper->setLocked(false);
        }
        --depth;
    });
    // Unlocked, the line the slot makes comes straight after the one that made it; locked, it
    // joins the queue behind "after".
    const struct {
        bool locked;
        const char* line;
        QStringList expected;
    } cases[] = {
        {false, "warns", {"warns", "<qt>\twarning", "after"}},
        {true, "warns", {"warns", "after", "<qt>\twarning"}},
        {false, "draws", {"draws", "frame", "after"}},
        {true, "draws", {"draws", "after", "frame"}},
    };
    for (const auto& test : cases) {
        seen.clear();
        deepest = 0;
        trapper->setLocked(test.locked);
        trapper->print("%s", test.line);
        trapper->print("after");
        // Unlocking flushes whatever the case queued and leaves the trapper unlocked for the next
        // case.
        trapper->setLocked(false);
        EXPECT_EQ(deepest, 1) << test.line << (test.locked ? ", locked" : "");
        EXPECT_EQ(seen, test.expected) << test.line << (test.locked ? ", locked" : "");
    }
    // The slot captures locals by reference, so it must not outlive this test.
    QObject::disconnect(connection);
}

TEST(OutputTrapper, SectionsAndIndentsPrefixTheLines)
{
    OutputWindow window(nullptr);
    OutputTrapper* const trapper = outputTrapper();
    window.clear();
    // A section prefixes each line with its name in angle brackets and a tab, and each indent adds
    // four spaces; after the pop, lines carry no prefix.
    trapper->pushSection(StringToken("cmd"));
    trapper->indent();
    trapper->print("inside");
    trapper->unindent();
    trapper->popSection();
    trapper->print("outside");
    EXPECT_EQ(linesOf(window), (QStringList{QStringLiteral("<cmd>\t    inside"), QStringLiteral("outside")}));
}

TEST(OutputTrapper, SlotsRunWithTheTrapperUnlocked)
{
    OutputTrapper* const trapper = outputTrapper();
    bool finished = false;
    const auto connection = QObject::connect(trapper, &OutputTrapper::directOutput, [&](const QString& text) {
        if (text != QStringLiteral("trigger\n"))
            return;
        // A worker that prints while the slot waits for it.
        auto done = std::async(std::launch::async, [trapper] { trapper->print("from the slot's worker"); });
        finished = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    });
    trapper->print("trigger");
    QObject::disconnect(connection);
    EXPECT_TRUE(finished);
}

// The pane takes any bytes. Through the trapper every byte value arrives:
// bytes that are no UTF-8 as U+FFFD, control characters but tab and line feed
// as \xNN. A NUL or a lone surrogate handed to the pane neither ends nor
// breaks its line.
TEST(OutputWindow, AnyBytesShowAsText)
{
    OutputWindow window(nullptr);
    window.clear();
    std::string everyByte;
    QString expected;
    // The loop starts at 1 because a NUL would end the C string. Tab, line feed and printable
    // ASCII stay, other bytes under 0x80 show as upper-case \xNN, and every byte from 0x80 up,
    // standing alone, is no UTF-8 and gives U+FFFD.
    for (int b = 1; b < 256; ++b) {
        everyByte += static_cast<char>(b);
        if (b == '\t' || b == '\n' || (b >= 0x20 && b < 0x7F))
            expected += QChar(b);
        else if (b < 0x80)
            expected += QString::asprintf("\\x%02X", b);
        else
            expected += QChar(QChar::ReplacementCharacter);
    }
    Core::debugPrintf("%s\n", everyByte.c_str());
    EXPECT_EQ(window.toPlainText(), expected);

    window.clear();
    // Each malformed group is replaced as the expected string shows; a three-byte group that is
    // rejected gives three replacement characters, not one.
    Core::debugPrintf("invalid: %s|end\n", "\x80|\xC3|\xE2 -|\xF8\x88\x80|\xED\xA0\x80");
    EXPECT_EQ(window.toPlainText(), QStringLiteral("invalid: \uFFFD|\uFFFD|\uFFFD -|\uFFFD\uFFFD\uFFFD|"
                                                   "\uFFFD\uFFFD\uFFFD|end"));

    const struct {
        QString line;
        QString shown;
    } cases[] = {
        {QStringLiteral("nul:") + QChar(0) + QStringLiteral("|end\n"), QStringLiteral("nul:\\x00|end")},
        {QStringLiteral("surrogates:") + QChar(0xD800) + QStringLiteral("|") + QChar(0xDC00) + QChar(0xD800) +
             QStringLiteral("|end\n"),
         QStringLiteral("surrogates:\uFFFD|\uFFFD\uFFFD|end")},
        {QStringLiteral("valid: h\u00E9llo \u20AC \U0001F600\n"), QStringLiteral("valid: h\u00E9llo \u20AC \U0001F600")},
    };
    for (const auto& test : cases) {
        window.clear();
        // appendLine goes to the pane without the trapper: a NUL shows as \x00 and lone surrogates
        // as U+FFFD, while valid text, including a character outside the Basic Multilingual Plane,
        // stays as it is.
        window.appendLine(test.line);
        EXPECT_EQ(window.toPlainText(), test.shown);
    }
}

TEST(OutputWindow, ShortcutOverridesForSelectAndCopyStayInThePane)
{
    OutputWindow window(nullptr);
    // The pane accepts the override for Ctrl+C, so its own copy wins over any window shortcut.
    QKeyEvent copy(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(&window, &copy);
    EXPECT_TRUE(copy.isAccepted());
    QKeyEvent save(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier);
    // The event starts out accepted, so it is ignored first; staying unaccepted then shows that
    // the pane leaves Ctrl+S to the window's save shortcut.
    save.ignore();
    QApplication::sendEvent(&window, &save);
    EXPECT_FALSE(save.isAccepted());

    // The caller owns the menu the pane builds and deletes it; "Clear" is its last entry.
    QMenu* const menu = window.createPopupMenu(QPoint(0, 0));
    EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("Clear"));
    delete menu;
}
