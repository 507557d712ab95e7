/*
 * Builds a main window's toolbars and keyboard shortcuts from the command set. buildToolbars
 * gathers toolbar paths into a tree whose top level names the toolbars. Each CommandToolbar adds
 * its commands' widgets, then refreshes them from command state on every idle signal of the
 * EventFilter. bindAccelerators makes one QShortcut per distinct key and connects it to doCommand
 * of every command bound to that key.
 */
#include "vesklib/commands/CommandToolbar.h"

#include "vesklib/commands/Command.h"
#include "vesklib/output/EventFilter.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QShortcut>

#include <map>

CommandToolbar::CommandToolbar(QMainWindow* window, MenuTree level, bool first)
    : QToolBar(window), m_window(window)
{
    window->addToolBar(this);
    setMovable(false);
    // A toolbar that is not the first starts with a separator, setting it apart from the toolbar
    // before it.
    if (!first)
        addSeparator();

    sortMenuNodes(level);
    const std::string* group = nullptr;
    for (MenuNode& node : level) {
        if (node.isSubmenu)
            continue;
        if (group && *group != node.element.group)
            addSeparator();
        group = &node.element.group;
        QWidget* const widget = node.command->addToToolbar(QString::fromStdString(node.element.label), this);
        if (widget)
            m_items.emplace_back(widget, node.command);
    }
    connect(EventFilter::instance(), &EventFilter::idle, this, &CommandToolbar::updateContents);
    updateContents();
}

void CommandToolbar::updateContents()
{
    QWidget* active = QApplication::activeWindow();
    if (qobject_cast<QDialog*>(active))
        active = active->parentWidget() ? active->parentWidget()->window() : nullptr;
    const bool ours = active && active == m_window;
    for (const auto& [widget, command] : m_items) {
        // When another window is active, handlers are not asked at all; the button shows disabled
        // and unchecked.
        const CommandState state = ours ? command->getState() : CommandState{false, 0};
        command->updateToolbarItem(this, widget, state);
    }
}

void buildToolbars(QMainWindow* window)
{
    MenuTree tree;
    for (Command* const command : commandSet()) {
        MenuPath path = command->toolbar().path;
        if (path.empty())
            continue;
        if (path.size() == 1)
            path.insert(path.begin(), MenuPathElement());
        insertIntoMenuTree(tree, command, path);
    }
    sortMenuNodes(tree);
    bool first = true;
    for (MenuNode& node : tree) {
        if (!node.isSubmenu)
            continue;
        auto* const toolbar = new CommandToolbar(window, std::move(node.kids), first);
        // first is cleared even when this toolbar is deleted next, so the following toolbar still
        // opens with a separator.
        first = false;
        if (toolbar->items().empty()) {
            delete toolbar;
            continue;
        }
        const QString label = node.element.label.empty() ? QStringLiteral("Main")
                                                         : QString::fromStdString(node.element.label);
        toolbar->setWindowTitle(label);
        toolbar->setObjectName(label);
    }
}

std::vector<QShortcut*> bindAccelerators(QWidget* window)
{
    std::vector<QShortcut*> shortcuts;
    // The map merges commands whose key sequences compare equal, so each key gets a single
    // QShortcut.
    std::map<QKeySequence, QShortcut*> byKey;
    for (Command* const command : commandSet()) {
        if (command->key().isEmpty())
            continue;
        QShortcut*& shortcut = byKey[command->key()];
        if (!shortcut) {
            shortcut = new QShortcut(command->key(), window);
            shortcuts.push_back(shortcut);
        }
        // Connections run in registration order, so a key shared by several commands calls their
        // doCommand in that order; each still checks its own state.
        QObject::connect(shortcut, &QShortcut::activated, command, &Command::doCommand);
    }
    return shortcuts;
}
