/*
 * Tests the MessageBox, FileSelector and ViewHTML script commands, and the argument errors the
 * window commands report. Each case builds its own WindowSession and a ModalHandler. The handler
 * records the modal window's title, buttons, filters, text or size into locals, then dismisses it
 * by key, click, accept, reject or close. After session.run returns, the test compares those
 * records and the script variables the command set. handled() checks that exactly one window
 * opened, or none when the arguments are rejected.
 */
#include "WindowTestSupport.h"

#include "malvor/witness/window/ViewHTMLWitness.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

using windowtest::ModalHandler;
using windowtest::WindowSession;

// Labels have the '&' mnemonic marker stripped and are sorted, so the check ignores the order in
// which Qt lays buttons out.
QStringList buttonTexts(const QMessageBox& box) {
    QStringList texts;
    for (QAbstractButton* const button : box.buttons())
        texts << button->text().remove(QLatin1Char('&'));
    texts.sort();
    return texts;
}

QString textOf(const QAbstractButton* button) {
    return button ? button->text().remove(QLatin1Char('&')) : QStringLiteral("<none>");
}

TEST(MessageBox, ButtonsMapToDefaultAndEscapeAndTheChosenTextComesBackAsWritten) {
    // Each case presses a key, or clicks the button named by "click".
    struct Case {
        // Pasted as is between "MessageBox(" and ")".
        const char* arguments;
        // Pressed only when click is null. Cases that click use Qt::Key_unknown here.
        Qt::Key key;
        const char* click;
        QStringList buttons;  // sorted
        const char* defaultButton;
        const char* escapeButton;
        // The value expected in $answer. It is the button word as written in the arguments,
        // keeping its case ("NO", "YES"), or the lower-case name when no buttons are given ("ok").
        const char* result;
    };
    // Example: for "button1=NO, button2=cancel, button3=YES" the box shows Qt's labels Cancel, No
    // and Yes. Yes is the default and No is the escape button. Escape returns "NO" and Return
    // returns "YES", as written.
    const Case cases[] = {
        {"message=hello", Qt::Key_Return, nullptr, {"OK"}, "OK", nullptr, "ok"},
        {"message=sure, button1=Yes, button2=No", Qt::Key_Return, nullptr, {"No", "Yes"}, "Yes", "No", "Yes"},
        {"message=sure, button1=Yes, button2=No", Qt::Key_Escape, nullptr, {"No", "Yes"}, "Yes", "No", "No"},
        {"message=sure, button1=NO, button2=cancel, button3=YES", Qt::Key_Escape, nullptr, {"Cancel", "No", "Yes"},
         "Yes", "No", "NO"},
        {"message=sure, button1=NO, button2=cancel, button3=YES", Qt::Key_Return, nullptr, {"Cancel", "No", "Yes"},
         "Yes", "No", "YES"},
        {"message=two, button1=ok, button2=yes", Qt::Key_unknown, "Yes", {"OK", "Yes"}, "OK", nullptr, "yes"},
        {"message=x, button1=abort, button2=retry, button3=Ignore", Qt::Key_unknown, "Ignore",
         {"Abort", "Ignore", "Retry"}, "<none>", nullptr, "Ignore"},
    };
    for (const Case& c : cases) {
        WindowSession session;
        QString title;
        QStringList buttons;
        QString defaultButton;
        QString escapeButton;
        ModalHandler handler([&](QWidget* modal) {
            auto* const box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            buttons = buttonTexts(*box);
            defaultButton = textOf(box->defaultButton());
            escapeButton = textOf(box->escapeButton());
            // Key cases dismiss the box by keyboard and skip the click loop.
            if (!c.click) {
                QTest::keyClick(box, c.key);
                return;
            }
            // Clicks every button whose label matches. Each label in a box is distinct, so at most
            // one click happens.
            for (QAbstractButton* const button : box->buttons()) {
                if (textOf(button) == c.click)
                    button->click();
            }
        });
        ASSERT_TRUE(session.run(std::string("$answer = MessageBox(") + c.arguments + ")")) << session.text();
        EXPECT_EQ(handler.handled(), 1) << c.arguments;
        // With no title argument the box is titled "Malvor".
        EXPECT_EQ(title, "Malvor") << c.arguments;
        EXPECT_EQ(buttons, c.buttons) << c.arguments;
        EXPECT_EQ(defaultButton, c.defaultButton) << c.arguments;
        // Without an escape button of ours Qt may pick one itself.
        if (c.escapeButton) {
            EXPECT_EQ(escapeButton, c.escapeButton) << c.arguments;
        }
        // variable() returns the script variable's text, so the expected answer is compared as a
        // string.
        EXPECT_EQ(session.variable("answer"), c.result) << c.arguments;
    }
}

TEST(MessageBox, UnknownButtonWordsAreReportedAndLeftOut) {
    WindowSession session;
    QStringList buttons;
    QString message;
    ModalHandler handler([&](QWidget* modal) {
        auto* const box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        buttons = buttonTexts(*box);
        message = box->text();
        // Clicking No returns "no" in lower case, as the word was written.
        box->button(QMessageBox::No)->click();
    });
    ASSERT_TRUE(session.run("$answer = MessageBox('Keep it?', button1=maybe, button2=no, title=Question)"))
        << session.text();
    // The unknown word is reported and dropped, and the box still opens with the other buttons.
    EXPECT_TRUE(session.shows(
        "Unknown MessageBox button maybe: was expecting ok, cancel, yes, no, abort, retry, or ignore"))
        << session.text();
    EXPECT_EQ(buttons, QStringList{"No"});
    EXPECT_EQ(message, "Keep it?");
    EXPECT_EQ(session.variable("answer"), "no");
}

TEST(FileSelector, FiltersAndInitialNameReachTheDialog) {
    malvortest::TempDir dir;
    // The file lies inside the temporary directory, so accepting the dialog names a path that
    // belongs to this test.
    const std::string chosen = dir.path + "/picked.tga";
    struct Case {
        std::string arguments;
        QStringList filters;
        QFileDialog::AcceptMode mode;
        bool accept;
        std::string result;
    };
    // Every case ends its filter list with "All Files (*)", even the case with no filters.
    // open=false gives a save dialog.
    const Case cases[] = {
        {"filters=['Images (*.tga)']", {"Images (*.tga)", "All Files (*)"}, QFileDialog::AcceptOpen, false, ""},
        {"", {"All Files (*)"}, QFileDialog::AcceptOpen, false, ""},
        {"open=false, title=Keep, file='" + chosen + "', filters=['Images (*.tga)', 'Scenes (*.lum)']",
         {"Images (*.tga)", "Scenes (*.lum)", "All Files (*)"},
         QFileDialog::AcceptSave,
         true,
         chosen},
    };
    for (const Case& c : cases) {
        WindowSession session;
        QStringList filters;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        ModalHandler handler([&](QWidget* modal) {
            auto* const dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            filters = dialog->nameFilters();
            mode = dialog->acceptMode();
            if (c.accept)
                static_cast<QDialog*>(dialog)->accept();
            else
                dialog->reject();
        });
        ASSERT_TRUE(session.run("$file = FileSelector(" + c.arguments + ")")) << session.text();
        EXPECT_EQ(handler.handled(), 1) << c.arguments;
        EXPECT_EQ(filters, c.filters) << c.arguments;
        EXPECT_EQ(mode, c.mode) << c.arguments;
        EXPECT_EQ(session.variable("file"), c.result) << c.arguments;
    }
}

// The browser of the open viewer.
QTextBrowser* browserIn(QWidget* modal) { return modal ? modal->findChild<QTextBrowser*>() : nullptr; }

// The block sets $html: a list is joined into one page, a plain string is shown as is, and no
// $html gives an empty page.
TEST(ViewHTML, ShowsWhatTheBlockLeavesInHtml) {
    struct Case {
        const char* script;
        QString shown;
    };
    const Case cases[] = {
        {"ViewHTML() { $html = ['<b>one</b>', ' two', ' three'] }", "one two three"},
        {"ViewHTML() { $html = 'just text' }", "just text"},
        {"ViewHTML() { $other = 1 }", ""},
        {"ViewHTML()", ""},
    };
    for (const Case& c : cases) {
        WindowSession session;
        QString shown;
        QString title;
        bool visible = false;
        ModalHandler handler([&](QWidget* modal) {
            QTextBrowser* const browser = browserIn(modal);
            ASSERT_NE(browser, nullptr);
            visible = browser->isVisible();
            shown = browser->toPlainText();
            title = modal->windowTitle();
            modal->close();
        });
        ASSERT_TRUE(session.run(c.script)) << session.text();
        EXPECT_EQ(handler.handled(), 1) << c.script;
        // The browser is visible while the handler runs, so the window is shown, not just created.
        EXPECT_TRUE(visible) << c.script;
        EXPECT_EQ(shown, c.shown) << c.script;
        EXPECT_EQ(title, "Malvor HTML Viewer") << c.script;
    }
}

TEST(ViewHTML, FollowingALinkSetsUrlAndRunsTheBlockAgain) {
    WindowSession session;
    QStringList pages;
    ModalHandler handler([&](QWidget* modal) {
        QTextBrowser* const browser = browserIn(modal);
        ASSERT_NE(browser, nullptr);
        pages << browser->toPlainText();
        // A click on the link, as Qt delivers it.
        QTextCursor cursor = browser->document()->find(QStringLiteral("next"));
        ASSERT_FALSE(cursor.isNull());
        // Moves one character into the match so the cursor rectangle, and its centre, falls inside
        // the link text.
        cursor.setPosition(cursor.selectionStart() + 1);
        const QPoint point = browser->cursorRect(cursor).center();
        // Clicking in the viewport is what makes QTextBrowser follow the anchor, which sets $url
        // and runs the block again.
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);
        pages << browser->toPlainText();
        modal->close();
    });
    ASSERT_TRUE(session.run("$runs = 0\n"
                            "ViewHTML(url=start, title=Pages, width=300, height=200) {\n"
                            "  $runs = +($runs, 1)\n"
                            "  $html = [$url, ' <a href=\"page2\">next</a>']\n"
                            "}"))
        << session.text();
    // The first page shows the url argument "start". After the click, $url is "page2".
    EXPECT_EQ(pages, (QStringList{"start next", "page2 next"}));
    EXPECT_EQ(session.variable("url"), "page2");
    // The block ran twice: once to open, once for the link. The numeric sum comes back with six
    // decimals.
    EXPECT_EQ(session.variable("runs"), "2.000000");
}

TEST(ViewHTML, AnErrorInTheBlockClosesTheViewer) {
    {
        WindowSession session;
        ModalHandler handler([](QWidget* modal) { modal->close(); });
        // The first run of the block fails, so run returns false and "$after = reached" never
        // runs, leaving $after unset.
        EXPECT_FALSE(session.run("ViewHTML() { fatal(broken) }\n$after = reached")) << session.text();
        // Gives the 5 ms handler timer several ticks to catch any window, so the zero count is
        // checked after it has had time to appear.
        QTest::qWait(30);
        EXPECT_EQ(handler.handled(), 0);
        EXPECT_TRUE(session.shows("<ARMAGEDDON>\tbroken")) << session.text();
        EXPECT_EQ(session.variable("after"), "<unset>");
    }
    {
        // The first page is fine; the link's page fails and the window closes.
        WindowSession session;
        bool closed = false;
        ModalHandler handler([&](QWidget* modal) {
            QTextBrowser* const browser = browserIn(modal);
            ASSERT_NE(browser, nullptr);
            // Setting the source is enough to rerun the block with $url set to "bad", without a
            // mouse click.
            browser->setSource(QUrl(QStringLiteral("bad")));
            // Read straight after setSource, so this shows the window closed during the failing
            // run.
            closed = !modal->isVisible();
        });
        EXPECT_FALSE(session.run("ViewHTML() {\n"
                                 "  ifeq($url, bad) { fatal(\"no such page\") }\n"
                                 "  $html = fine\n"
                                 "}"))
            << session.text();
        EXPECT_EQ(handler.handled(), 1);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(session.shows("<ARMAGEDDON>\tno such page")) << session.text();
    }
}

TEST(WindowCommands, WrongArgumentsAreScriptErrorsWithoutAWindow) {
    // Each argument is checked before any window opens, so the handler must see nothing.
    const struct {
        const char* script;
        const char* shown;
    } cases[] = {
        {"MessageBox()", "missing parameter message"},
        {"ViewHTML(width=wide)", "can't assign 'wide' to integer parameter width"},
        {"FileSelector(open=perhaps)", "can't assign 'perhaps' to boolean parameter open"},
        {"TreeView()", "missing parameter lum"},
        {"TreeView(lum=notafile)", "can't assign 'notafile'"},
    };
    for (const auto& c : cases) {
        WindowSession session;
        ModalHandler handler([](QWidget* modal) { modal->close(); });
        EXPECT_FALSE(session.run(c.script)) << c.script;
        EXPECT_EQ(handler.handled(), 0) << c.script;
        EXPECT_TRUE(session.shows(c.shown)) << c.script << "\n" << session.text();
    }
}

TEST(ViewHTML, WildSizesAreKeptToAScreen) {
    WindowSession session;
    QSize size;
    ModalHandler handler([&](QWidget* modal) {
        size = modal->size();
        modal->close();
    });
    // The width is kept at 4096, and the negative height ends no larger than 4096. The exact
    // height is left open.
    ASSERT_TRUE(session.run("ViewHTML(width=2000000000, height=-5) { $html = x }")) << session.text();
    EXPECT_EQ(size.width(), 4096);
    EXPECT_LE(size.height(), 4096);
}

}  // namespace
