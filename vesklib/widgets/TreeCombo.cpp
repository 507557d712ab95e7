/*
 * Records each item's group in m_groups, keyed by the item's text. When any group is non-empty,
 * clicks and showPopup open a TreePopupMenu built from the group/item paths, with item indices as
 * ids. The replaceable s_clock timestamps each close, so a click landing just after the menu
 * closed does not open it again.
 */
#include "vesklib/widgets/TreeCombo.h"

#include "vesklib/widgets/TreePopupMenu.h"

#include <QMouseEvent>
#include <QPointer>

#include <chrono>

namespace {

int64_t steadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// One clock shared by every TreeCombo.
TreeCombo::Clock s_clock = steadyMilliseconds;

// A click within this time after the popup closed is the click that closed it.
constexpr int64_t reopenDelay = 124;

}  // namespace

TreeCombo::TreeCombo(QWidget* parent) : QComboBox(parent) {}

// A null clock brings back the steady clock.
void TreeCombo::setClock(Clock clock) { s_clock = clock ? clock : steadyMilliseconds; }

void TreeCombo::insertTreeItem(const QString& text, int index) {
    // Splits at the last slash, so "a/b/c" gives group "a/b" and item "c"; text without a slash
    // gets an empty group.
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    const QString group = slash < 0 ? QString() : text.left(slash);
    const QString item = slash < 0 ? text : text.mid(slash + 1);
    // Items with the same text share one entry, and the last insert decides its group.
    m_groups[item] = group;
    insertItem(index < 0 ? count() : index, item);
}

QString TreeCombo::groupOf(const QString& itemText) const {
    const auto it = m_groups.find(itemText);
    return it == m_groups.end() ? QString() : it->second;
}

bool TreeCombo::hasGroups() const {
    for (const auto& [item, group] : m_groups)
        if (!group.isEmpty())
            return true;
    return false;
}

void TreeCombo::mousePressEvent(QMouseEvent* event) {
    if (!hasGroups()) {
        QComboBox::mousePressEvent(event);
        return;
    }
    // With groups, only a left press on a non-empty combo opens the menu.
    if (count() == 0 || event->button() != Qt::LeftButton)
        return;
    // For example, a close at 1000 ms and a click at 1100 ms gives 100 ≤ 124, so the menu stays
    // shut.
    if (s_clock() - m_lastClose > reopenDelay)
        showPopup();
}

void TreeCombo::showPopup() {
    if (hasGroups())
        showTreePopup();
    else
        QComboBox::showPopup();
}

void TreeCombo::showTreePopup() {
    // The owner may delete the combo while the menu runs.
    const QPointer<TreeCombo> self(this);
    const QPointer<TreePopupMenu> menu = new TreePopupMenu(this);
    for (int i = 0; i < count(); ++i) {
        const QString text = itemText(i);
        const QString group = groupOf(text);
        // Each item's index is its id, and the current item is marked checked.
        menu->addPath(group.isEmpty() ? text : group + QLatin1Char('/') + text, i, i == currentIndex());
    }
    menu->build();
    const QAction* chosen = menu->exec(mapToGlobal(QPoint(0, height())));
    // If the combo or the menu was destroyed during exec, nothing else is touched.
    if (!self || !menu)
        return;
    const int id = TreePopupMenu::idOf(chosen);
    m_lastClose = s_clock();
    delete menu;
    // An id of -1 (no choice or a submenu), the current index or an index no longer present
    // changes nothing and sends no activated.
    if (id < 0 || id == currentIndex() || id >= count())
        return;
    setCurrentIndex(id);
    emit activated(id);
}
