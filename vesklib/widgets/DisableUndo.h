#pragma once

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

// A line edit that leaves Ctrl+Z and Ctrl+Y to the document's undo and redo and
// drops its own Undo and Redo menu entries.
template <class T>
class DisableUndo : public T {
public:
    using T::T;

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride)
            return T::event(event);
        auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & Qt::ControlModifier))
            return T::event(event);
        switch (key->key()) {
        case Qt::Key_Z:
        case Qt::Key_Y:
            // Left unclaimed, so the application's undo and redo shortcuts fire.
            return QWidget::event(event);
        case Qt::Key_A:
        case Qt::Key_C:
        case Qt::Key_V:
        case Qt::Key_X:
            event->accept();
            return true;
        default:
            return T::event(event);
        }
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (isUndoKey(event)) {
            QWidget::keyPressEvent(event);
            return;
        }
        T::keyPressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = T::createStandardContextMenu();
        const auto actions = menu->actions();
        // Undo, Redo and the separator after them.
        for (int i = 0; i < 3 && i < actions.size(); ++i)
            menu->removeAction(actions[i]);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

private:
    static bool isUndoKey(const QKeyEvent* event) {
        return (event->modifiers() & Qt::ControlModifier) &&
               (event->key() == Qt::Key_Z || event->key() == Qt::Key_Y);
    }
};
