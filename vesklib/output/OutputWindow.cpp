#include "vesklib/output/OutputWindow.h"

#include "vesklib/output/OutputTrapper.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextCursor>

OutputWindow::OutputWindow(QWidget* parent) : QTextEdit(parent)
{
    connect(outputTrapper(), &OutputTrapper::lockedOutput, this, &OutputWindow::appendLine);
    setReadOnly(true);
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::NoWrap);
    QFont font(QStringLiteral("courier new"), 8);
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);
    setFrameStyle(QFrame::NoFrame);
}

void OutputWindow::appendLine(const QString& text)
{
    // Inserted as plain text: a section prefix such as "<qt>" is no markup.
    QScrollBar* const bar = verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (!document()->isEmpty())
        cursor.insertBlock();
    // A trapped line ends in its newline; a paragraph needs none.
    cursor.insertText(text.endsWith(QLatin1Char('\n')) ? text.chopped(1) : text);
    if (atEnd)
        bar->setValue(bar->maximum());
}

QMenu* OutputWindow::createPopupMenu(const QPoint& position)
{
    QMenu* const menu = createStandardContextMenu(position);
    menu->addAction(QStringLiteral("Clear"), this, &QTextEdit::clear);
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
    return QTextEdit::event(event);
}

void OutputWindow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* const menu = createPopupMenu(event->pos());
    menu->exec(event->globalPos());
    delete menu;
}
