/*
 * Keeps the last committed text apart from what is being typed. While the two differ, the field's
 * LazyDefaultButtons takes the default state from the dialog's buttons. Return, Enter or focus
 * loss goes through checkChanged, which gives the defaults back and emits lazyChange only when the
 * text really differs. Escape restores the committed text.
 */
#include "vesklib/widgets/LazyLineEdit.h"

#include <QKeyEvent>

LazyLineEdit::LazyLineEdit(QWidget* parent, const char* name) : QLineEdit(parent) {
    if (name)
        setObjectName(QString::fromUtf8(name));
    connect(this, &QLineEdit::returnPressed, this, &LazyLineEdit::checkChanged);
    connect(this, &QLineEdit::textChanged, this, &LazyLineEdit::checkLazy);
}

void LazyLineEdit::setText(const QString& text) {
    // Updating the committed text before the base setText makes the resulting textChanged reach
    // checkLazy with equal texts, so the defaults are restored instead of suspended.
    m_committedText = text;
    QLineEdit::setText(text);
}

void LazyLineEdit::checkLazy() {
    if (text() != m_committedText)
        m_buttons.suspendDefaults(this);
    else
        m_buttons.restoreDefaults();
}

void LazyLineEdit::checkChanged() {
    m_buttons.restoreDefaults();
    if (text() == m_committedText)
        return;
    m_committedText = text();
    emit lazyChange(m_committedText);
}

void LazyLineEdit::keyPressEvent(QKeyEvent* event) {
    if (text() != m_committedText) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Accepting the key keeps Return from reaching the dialog's default button; the
            // emitted returnPressed reaches checkChanged through the constructor's connection.
            emit returnPressed();
            event->accept();
            return;
        case Qt::Key_Escape:
            m_buttons.restoreDefaults();
            // The base setText leaves m_committedText as it is, and the textChanged it causes then
            // finds equal texts.
            QLineEdit::setText(m_committedText);
            event->accept();
            return;
        default:
            break;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void LazyLineEdit::focusOutEvent(QFocusEvent* event) {
    checkChanged();
    QLineEdit::focusOutEvent(event);
    emit lostFocus();
}
