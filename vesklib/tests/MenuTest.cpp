// Menu bar, context menu, toolbars, accelerators and the shortcut help,
// built from the framework's command set.
#include "vesklib/commands/Command.h"
#include "vesklib/commands/CommandHelp.h"
#include "vesklib/commands/CommandMenu.h"
#include "vesklib/commands/CommandToolbar.h"
#include "vesklib/commands/FrameworkCommands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QMainWindow>
#include <QMenuBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <unistd.h>

namespace {

// The entries of a menu, separators as "|", submenus as "title>".
QStringList entriesOf(const QMenu* menu)
{
    QStringList entries;
    // Each action gives exactly one entry, so a submenu shows only as its title with ">", never as
    // its items; e.g. the File menu's recent list reads "&Recent Files>".
    for (const QAction* const action : menu->actions()) {
        if (action->isSeparator())
            entries << QStringLiteral("|");
        else if (action->menu())
            entries << action->menu()->title() + QLatin1Char('>');
        else
            entries << action->text();
    }
    return entries;
}

// Matches the title exactly, ampersand included ("&Edit", not "Edit"), and returns nullptr when no
// top-level menu has that title, which the Tools test checks before using the menu.
QMenu* menuTitled(const QMenuBar& bar, const QString& title)
{
    for (QAction* const action : bar.actions()) {
        if (action->menu() && action->menu()->title() == title)
            return action->menu();
    }
    return nullptr;
}

// A command whose toolbar hook makes no widget; the "Empty/Nothing" command below uses it so that
// the "Empty" toolbar gets no item and buildToolbars leaves it out.
class NoWidgetCommand : public Command {
public:
    using Command::Command;
    QWidget* addToToolbar(const QString&, QToolBar*) override { return nullptr; }
};

} // namespace

TEST(MenuBar, FrameworkCommandsGiveFileEditWindowAndHelp)
{
    QMenuBar bar;
    // buildMenuBar makes its menus from the global command set; with only the framework's commands
    // registered it gives these four, in this order.
    buildMenuBar(&bar);
    QStringList titles;
    for (const QAction* const action : bar.actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&Window", "&Help"}));

    // Only Save, Undo and Redo show a key, after a tab in the item text; the other framework items
    // carry none.
    EXPECT_EQ(entriesOf(menuTitled(bar, "&File")),
              (QStringList{"&New", "&Open...", "&Close", "&Save\tCtrl+S", "Save &As...", "|", "&Recent Files>",
                           "|", "Assign &Blame...", "|", "&Exit"}));
    EXPECT_EQ(entriesOf(menuTitled(bar, "&Edit")), (QStringList{"&Undo\tCtrl+Z", "&Redo\tCtrl+Y"}));
    EXPECT_EQ(entriesOf(menuTitled(bar, "&Window")), (QStringList{"&New Window"}));
    EXPECT_EQ(entriesOf(menuTitled(bar, "&Help")), (QStringList{"&Keyboard Shortcuts...", "|", "&About..."}));

    // Opening a menu asks its commands: with no document, Undo is disabled.
    QMenu* const edit = menuTitled(bar, "&Edit");
    // Emitting aboutToShow by hand, without opening the menu, is enough to make it ask each
    // command for its state: Undo has no document to act on, Keyboard Shortcuts is always enabled.
    emit edit->aboutToShow();
    EXPECT_FALSE(edit->actions()[0]->isEnabled());
    QMenu* const help = menuTitled(bar, "&Help");
    emit help->aboutToShow();
    EXPECT_TRUE(help->actions()[0]->isEnabled());
}

TEST(MenuBar, MenuItemsRunTheirCommandsAndShowChecks)
{
    // The path "Tools/Run" adds a Tools menu the framework's commands don't give, holding this one
    // item; the bracket key shows quoted after the tab, as "']'".
    Command run("Tools/Run", nullptr, nullptr, nullptr, QKeySequence(Qt::Key_BracketRight));
    run.setEnabledByDefault(true);
    // Every state query marks the command checked, so updateContents below must leave the item
    // checked.
    QObject::connect(&run, qOverload<CommandState*>(&Command::state), [](CommandState* s) { s->checked = 1; });
    QSignalSpy ran(&run, qOverload<>(&Command::command));
    QMenuBar bar;
    buildMenuBar(&bar);
    auto* const tools = static_cast<CommandMenu*>(menuTitled(bar, "&Tools"));
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(tools->items().size(), 1u);
    QAction* const item = tools->items()[0].first;
    EXPECT_EQ(item->text(), QStringLiteral("&Run\t']'"));
    tools->updateContents();
    EXPECT_TRUE(item->isChecked());
    // Triggering the menu item emits the command's parameterless command signal once.
    item->trigger();
    EXPECT_EQ(ran.count(), 1);
}

TEST(PopupMenu, OnlyCommandsEnabledNowAppear)
{
    // Both commands name the same pane path, but only the one enabled by default appears: the
    // popup holds a single "Pane" submenu with "Text View" alone in it.
    Command on(nullptr, nullptr, nullptr, "windowpane:Pane/ ;Text View");
    on.setEnabledByDefault(true);
    Command off(nullptr, nullptr, nullptr, "windowpane:Pane/ ;Hidden View");
    QWidget window;
    // buildPopupMenu hands the menu to the caller, which deletes it here when the unique_ptr goes.
    const std::unique_ptr<CommandMenu> menu(buildPopupMenu(&window));
    const QStringList top = entriesOf(menu.get());
    ASSERT_EQ(top, QStringList{"Pane>"});
    EXPECT_EQ(entriesOf(menu->actions()[0]->menu()), QStringList{"Text View"});
}

TEST(Toolbars, ModeToolbarFirstThenMainAndEmptyToolbarsVanish)
{
    // "Solo" has no toolbar prefix and ends up on the Main toolbar; enabled by default, it is
    // Main's first button in the activation check below.
    Command solo(nullptr, "Solo", nullptr, nullptr);
    solo.setEnabledByDefault(true);
    NoWidgetCommand nothing(nullptr, "Empty/Nothing", nullptr, nullptr);
    QMainWindow window;
    buildToolbars(&window);
    QList<CommandToolbar*> toolbars = window.findChildren<CommandToolbar*>();
    // The framework's tessellation chooser has a toolbar of its own.
    ASSERT_EQ(toolbars.size(), 3);
    // With Renderer removed, Mode must come before Main; Main opens with a separator, Mode does
    // not.
    toolbars.removeIf([](const CommandToolbar* toolbar) { return toolbar->windowTitle() == "Renderer"; });
    ASSERT_EQ(toolbars.size(), 2);
    EXPECT_EQ(toolbars[0]->windowTitle(), QStringLiteral("Mode"));
    EXPECT_EQ(toolbars[1]->windowTitle(), QStringLiteral("Main"));
    EXPECT_FALSE(toolbars[0]->actions()[0]->isSeparator());
    EXPECT_TRUE(toolbars[1]->actions()[0]->isSeparator());

    // The Mode toolbar holds four buttons, the first a checkable "Node Mode" whose text joins
    // label and key with " - ".
    ASSERT_EQ(toolbars[0]->items().size(), 4u);
    auto* const node = qobject_cast<QToolButton*>(toolbars[0]->items()[0].first);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(), QStringLiteral("Node Mode - F1"));
    EXPECT_TRUE(node->isCheckable());

    // Toolbars of a window that is not active show every button disabled.
    toolbars[1]->updateContents();
    // Before the window is shown and active, even a command enabled by default shows disabled;
    // QTRY_VERIFY then polls because activation arrives through the event loop.
    EXPECT_FALSE(toolbars[1]->items()[0].first->isEnabled());
    window.show();
    window.activateWindow();
    QTRY_VERIFY(QApplication::activeWindow() == &window);
    toolbars[1]->updateContents();
    EXPECT_TRUE(toolbars[1]->items()[0].first->isEnabled());
}

TEST(Toolbars, IconButtonsMaskTheBackgroundAndMagenta)
{
    // A 6x6 BMP written by PIL: red border (the heuristic background), green
    // inside, one magenta pixel at (3, 3).
    const QString path = QDir::temp().filePath(QStringLiteral("vesklib_icon_%1.bmp").arg(getpid()));
    // The image is written at test run time by a Python interpreter at VESK_PYTHON; the process id
    // in the name keeps parallel runs from sharing a file.
    const QString script = QStringLiteral(
        "from PIL import Image\n"
        "im = Image.new('RGB', (6, 6), (255, 0, 0))\n"
        "for y in range(1, 5):\n"
        "    for x in range(1, 5):\n"
        "        im.putpixel((x, y), (0, 200, 0))\n"
        "im.putpixel((3, 3), (255, 0, 255))\n"
        "im.save('%1')\n").arg(path);
    ASSERT_EQ(QProcess::execute(QStringLiteral(VESK_PYTHON), {QStringLiteral("-c"), script}), 0);

    const QByteArray icon = path.toLocal8Bit();
    // The command takes the icon path as a char pointer; the QByteArray `icon` holds those bytes
    // for the whole test.
    Command painted(nullptr, "Icons/Paint", icon.constData(), nullptr, QKeySequence(Qt::Key_F7));
    QMainWindow window;
    auto* const toolbar = new QToolBar(&window);
    auto* const button = qobject_cast<QToolButton*>(painted.addToToolbar(QStringLiteral("Paint"), toolbar));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Paint - F7"));
    // Converting to ARGB32 makes qAlpha read the real alpha whatever format the pixmap uses.
    const QImage image = button->icon().pixmap(QSize(6, 6)).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(6, 6));
    // The border colour taken as background and the magenta pixel are both fully transparent,
    // while the green inside stays opaque with its colour unchanged.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);   // background
    EXPECT_EQ(qAlpha(image.pixel(3, 3)), 0);   // magenta
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 255); // the picture
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(0, 200, 0));
    QFile::remove(path);
}

TEST(Accelerators, OneKeyRunsEveryCommandBoundToIt)
{
    // Both commands share Ctrl+Shift+K; only the enabled one may run when the key is pressed.
    const QKeySequence key(Qt::CTRL | Qt::SHIFT | Qt::Key_K);
    Command enabled(nullptr, nullptr, nullptr, nullptr, key, "Enabled");
    enabled.setEnabledByDefault(true);
    Command disabled(nullptr, nullptr, nullptr, nullptr, key, "Disabled");
    QSignalSpy enabledRan(&enabled, qOverload<>(&Command::command));
    QSignalSpy disabledState(&disabled, qOverload<CommandState*>(&Command::state));

    QMainWindow window;
    const std::vector<QShortcut*> shortcuts = bindAccelerators(&window);
    int withKey = 0;
    // Counting over the whole command set shows no framework command uses this key, so exactly
    // these two are bound to it.
    for (const Command* const command : commandSet())
        withKey += command->key() == key;
    EXPECT_EQ(withKey, 2);
    window.show();
    window.activateWindow();
    // The key click needs the window to be active, so the test waits for it rather than only
    // requesting activation.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(enabledRan.count(), 1);
    // The disabled command is asked for its state once on the key press, and its command signal is
    // never emitted.
    EXPECT_EQ(disabledState.count(), 1); // asked, and did nothing
}

TEST(ShortcutHelp, ListsEveryBoundKeyWithOneCharacterKeysFirst)
{
    Command open("Files/Open...", nullptr, nullptr, nullptr, QKeySequence(Qt::CTRL | Qt::Key_O));
    // With a label given, the row gets a third cell ("Brush"); the name cell uses the text after
    // ";" in the path.
    Command onlyToolbar(nullptr, "Tools/;Paint", nullptr, nullptr, QKeySequence(Qt::Key_P), "Brush");
    // A command with a key but no name or label gets no row, so "F9" appears nowhere.
    Command nameless(nullptr, nullptr, nullptr, nullptr, QKeySequence(Qt::Key_F9));

    const QString html = shortcutHelpText();
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html><table>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>Ctrl+O</td><td>Open</td></tr>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>P</td><td>Paint</td><td>Brush</td></tr>")));
    // "Tesselation Up" is the framework's own ']' command, spelt as the help text prints it.
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>]</td><td>Tesselation Up</td></tr>")));
    EXPECT_FALSE(html.contains(QStringLiteral("F9")));
    // Every framework key with a label has its row.
    for (const char* const key : {"F1", "F2", "F3", "F4", "Ctrl+Z", "Ctrl+Y", "Ctrl+S", "Ctrl+Space", "[", "]"})
        EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>") + key + "</td>")) << key;
    // Single-character keys come before the longer ones.
    EXPECT_LT(html.indexOf(QStringLiteral("<td>]</td>")), html.indexOf(QStringLiteral("<td>Ctrl+O</td>")));
    EXPECT_LT(html.indexOf(QStringLiteral("<td>P</td>")), html.indexOf(QStringLiteral("<td>F1</td>")));

    // The help height drops by 100 between an input of 800 and one of 801: 808 against 708.
    EXPECT_EQ(shortcutHelpHeight(801), 708);
    EXPECT_EQ(shortcutHelpHeight(800), 808);

    bool shown = false;
    // doCommand blocks while the modal dialog runs, so a zero-delay timer fires inside that
    // dialog's event loop, records its title and closes it so the call returns.
    QTimer::singleShot(0, [&] {
        QWidget* const modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        shown = modal->windowTitle() == QStringLiteral("Keyboard Shortcuts");
        modal->close();
    });
    FrameworkCommands::keyboardShortcuts()->doCommand();
    EXPECT_TRUE(shown);
}
