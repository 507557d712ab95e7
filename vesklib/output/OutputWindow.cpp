#include "vesklib/output/OutputWindow.h"

#include "vesklib/output/OutputTrapper.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

OutputWindow::OutputWindow(QWidget* parent) : QPlainTextEdit(parent)
{
    connect(outputTrapper(), &OutputTrapper::lockedOutput, this, &OutputWindow::appendLine);
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("courier new"), 8);
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);
    setFrameStyle(QFrame::NoFrame);
}

void OutputWindow::appendLine(const QString& text)
{
    // A trapped line ends in its newline; a paragraph needs none.
    appendPlainText(text.endsWith(QLatin1Char('\n')) ? text.chopped(1) : text);
}

QMenu* OutputWindow::createPopupMenu(const QPoint& position)
{
    QMenu* const menu = createStandardContextMenu(position);
    menu->addAction(QStringLiteral("Clear"), this, &QPlainTextEdit::clear);
    return menu;
}

bool OutputWindow::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* const key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ControlModifier) && (key->key() == Qt::Key_A || key->key() == Qt::Key_C)) {
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void OutputWindow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* const menu = createPopupMenu(event->pos());
    menu->exec(event->globalPos());
    delete menu;
}
