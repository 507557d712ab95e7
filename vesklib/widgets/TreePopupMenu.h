#pragma once

#include <QMenu>

#include <map>
#include <utility>

// The popup of a TreeCombo: items in nested submenus named after their group path.
class TreePopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TreePopupMenu(QWidget* parent);

    // Adds an entry under the submenus named by the path's '/'-separated elements.
    void addPath(const QString& path, int id, bool checked);
    // Fills the menu, submenus first, both in name order; true when anything below is checked.
    bool build();

    // The id of a chosen action, -1 for none.
    static int idOf(const QAction* action);

private:
    std::map<QString, TreePopupMenu*> m_submenus;
    std::map<QString, std::pair<int, bool>> m_entries;
};
