/*
 * Temporarily clears the default flag of a dialog's default push buttons, so Return reaches a
 * field, and sets it again on restore or destruction. Buttons destroyed meanwhile are dropped from
 * the set.
 */
#include "vesklib/widgets/LazyDefaultButtons.h"

#include <QDialog>
#include <QPushButton>

LazyDefaultButtons::~LazyDefaultButtons() { restoreDefaults(); }

void LazyDefaultButtons::suspendDefaults(QWidget* field) {
    // A repeated call while suspended is a no-op, so buttons already cleared are not lost from the
    // set.
    if (!m_buttons.empty() || !field)
        return;
    auto* dialog = qobject_cast<QDialog*>(field->window());
    if (!dialog)
        return;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (!button->isDefault())
            continue;
        m_buttons.insert(button);
        button->setDefault(false);
        connect(button, &QObject::destroyed, this, &LazyDefaultButtons::removeWidget);
    }
}

void LazyDefaultButtons::restoreDefaults() {
    for (QPushButton* button : m_buttons) {
        button->setDefault(true);
        disconnect(button, &QObject::destroyed, this, &LazyDefaultButtons::removeWidget);
    }
    m_buttons.clear();
}

// Compared as QObject pointers, since destroyed reports the object once its QPushButton part is
// already gone.
void LazyDefaultButtons::removeWidget(QObject* object) {
    for (auto it = m_buttons.begin(); it != m_buttons.end(); ++it) {
        if (static_cast<QObject*>(*it) == object) {
            m_buttons.erase(it);
            return;
        }
    }
}
