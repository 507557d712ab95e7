/*
 * Turns menu trees built from command paths into Qt menus: one CommandMenu per top-level submenu
 * of the menu bar, and one context menu from the popup paths. Each CommandMenu sorts its level,
 * puts separators between groups and recurses into submenus. It keeps its action–command pairs so
 * that, each time it is about to show, every command reports its state and updates its own item.
 */
#include "vesklib/commands/CommandMenu.h"

#include "vesklib/commands/Command.h"

#include <QMenuBar>

CommandMenu::CommandMenu(QWidget* parent, MenuTree level, bool assignMarks) : QMenu(parent)
{
    // Sorting comes first because sortKey starts with the group, so nodes of one group sit
    // together and the separator test below sees each group change once.
    sortMenuNodes(level);
    if (assignMarks)
        assignMnemonics(level);
    else
        removeMnemonics(level);

    const std::string* group = nullptr;
    for (MenuNode& node : level) {
        // A separator goes only between two nodes whose groups differ, never before the first
        // node.
        if (group && *group != node.element.group)
            addSeparator();
        group = &node.element.group;
        const QString label = QString::fromStdString(node.element.label);
        if (node.isSubmenu) {
            auto* const submenu = new CommandMenu(this, std::move(node.kids), assignMarks);
            submenu->setTitle(label);
            addMenu(submenu);
            continue;
        }
        // The command creates the action itself; the pair is kept so updateContents can hand that
        // action back to the same command.
        m_items.emplace_back(node.command->addToMenu(label, this), node.command);
    }
    // State is read on every opening rather than at build time, so enabling changes made by
    // handlers show up without rebuilding.
    connect(this, &QMenu::aboutToShow, this, &CommandMenu::updateContents);
}

void CommandMenu::updateContents()
{
    for (const auto& [item, command] : m_items) {
        const CommandState state = command->getState();
        command->updateMenuItem(this, item, state);
    }
}

void buildMenuBar(QMenuBar* menuBar)
{
    MenuTree tree;
    for (Command* const command : commandSet())
        insertIntoMenuTree(tree, command, command->menuPath());
    sortMenuNodes(tree);
    assignMnemonics(tree);
    for (MenuNode& node : tree) {
        // Top-level leaves come from one-element menu paths and are skipped, so such commands
        // appear in no menu.
        if (!node.isSubmenu)
            continue;
        auto* const menu = new CommandMenu(menuBar, std::move(node.kids), true);
        menu->setTitle(QString::fromStdString(node.element.label));
        menuBar->addMenu(menu);
    }
}

CommandMenu* buildPopupMenu(QWidget* window)
{
    MenuTree tree;
    for (Command* const command : commandSet()) {
        // Enabled is checked once at build time, so a command disabled now is left out of this
        // menu entirely instead of showing greyed.
        if (!command->popupPath().empty() && command->getState().enabled)
            insertIntoMenuTree(tree, command, command->popupPath());
    }
    // Popup labels get no mnemonic marks; any "&" in them is removed.
    return new CommandMenu(window, std::move(tree), false);
}
