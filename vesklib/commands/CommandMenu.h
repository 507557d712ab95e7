#pragma once

#include "vesklib/commands/MenuTree.h"

#include <QMenu>

#include <utility>
#include <vector>

class Command;
class QMenuBar;

// A popup menu built from one level of a menu tree; it asks its commands
// for their state each time it opens.
class CommandMenu : public QMenu {
    Q_OBJECT
public:
    CommandMenu(QWidget* parent, MenuTree level, bool assignMarks);

    const std::vector<std::pair<QAction*, Command*>>& items() const { return m_items; }

public slots:
    void updateContents();

private:
    std::vector<std::pair<QAction*, Command*>> m_items;
};

// Fills the menu bar from the menu paths of the command set; one-element
// paths are not shown.
void buildMenuBar(QMenuBar* menuBar);
// The context menu of the commands with a popup path that are enabled now;
// the caller owns it.
CommandMenu* buildPopupMenu(QWidget* window);
