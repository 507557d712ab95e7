#pragma once

#include "vesklib/commands/MenuTree.h"

#include <QToolBar>

#include <utility>
#include <vector>

class Command;
class QMainWindow;
class QShortcut;

// A toolbar built from one level of a menu tree. Its buttons follow their
// commands' state after every idle period, and show disabled while another
// window is active.
class CommandToolbar : public QToolBar {
    Q_OBJECT
public:
    CommandToolbar(QMainWindow* window, MenuTree level, bool first);

    const std::vector<std::pair<QWidget*, Command*>>& items() const { return m_items; }

public slots:
    void updateContents();

private:
    QMainWindow* m_window;
    std::vector<std::pair<QWidget*, Command*>> m_items;
};

// Creates the window's toolbars from the toolbar paths; toolbars that get
// no widget are removed again.
void buildToolbars(QMainWindow* window);
// One shortcut per distinct key of the command set, on the window; a key
// shared by several commands runs doCommand() of each.
std::vector<QShortcut*> bindAccelerators(QWidget* window);
