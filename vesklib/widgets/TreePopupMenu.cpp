/*
 * Builds nested menus from '/'-separated paths. addPath peels off the first element, creates one
 * child TreePopupMenu per name and stores leaves with their id and checked state. build turns them
 * into actions in map order and marks a submenu checked when anything beneath it is. idOf reads
 * the id back from the chosen action.
 */
#include "vesklib/widgets/TreePopupMenu.h"

#include <QPalette>

TreePopupMenu::TreePopupMenu(QWidget* parent) : QMenu(parent) {
    // Looks like a list rather than a menu.
    QPalette palette = this->palette();
    // Using the Base colour for Button makes the menu look like a list.
    palette.setColor(QPalette::Active, QPalette::Button, palette.color(QPalette::Active, QPalette::Base));
    setPalette(palette);
}

void TreePopupMenu::addPath(const QString& path, int id, bool checked) {
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        // A second leaf with the same name replaces the first one's id and state.
        m_entries[path] = {id, checked};
        return;
    }
    const QString name = path.left(slash);
    TreePopupMenu*& submenu = m_submenus[name];
    if (!submenu) {
        // Parenting to this menu deletes submenus with it.
        submenu = new TreePopupMenu(this);
        submenu->setTitle(name);
    }
    submenu->addPath(path.mid(slash + 1), id, checked);
}

bool TreePopupMenu::build() {
    bool anyChecked = false;
    for (const auto& [name, submenu] : m_submenus) {
        const bool checked = submenu->build();
        QAction* action = addMenu(submenu);
        // A submenu action is checked when it leads to the checked entry.
        action->setCheckable(true);
        action->setChecked(checked);
        anyChecked = anyChecked || checked;
    }
    for (const auto& [name, entry] : m_entries) {
        QAction* action = addAction(name);
        // idOf reads this data back.
        action->setData(entry.first);
        action->setCheckable(true);
        action->setChecked(entry.second);
        anyChecked = anyChecked || entry.second;
    }
    return anyChecked;
}

int TreePopupMenu::idOf(const QAction* action) {
    // Submenu actions and actions without data give -1.
    if (!action || action->menu() || !action->data().isValid())
        return -1;
    return action->data().toInt();
}
