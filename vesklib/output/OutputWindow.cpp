/*
 * Shows trapped output lines in a read-only, unwrapped, small monospace plain-text pane. The
 * constructor connects the trapper's lockedOutput signal to appendLine. appendLine drops the
 * trailing newline and passes the rest through shownText before appending it as a paragraph. The
 * context menu adds Clear to the standard one, and Ctrl+A and Ctrl+C are claimed as shortcut
 * overrides so that the edit handles them itself.
 */
#include "vesklib/output/OutputWindow.h"

#include "vesklib/output/OutputTrapper.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

OutputWindow::OutputWindow(QWidget* parent) : QPlainTextEdit(parent)
{
    // The held-back stream is used, so lines printed while a frame draws arrive here only after
    // unlock, still in order.
    connect(outputTrapper(), &OutputTrapper::lockedOutput, this, &OutputWindow::appendLine);
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("courier new"), 8);
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);
    setFrameStyle(QFrame::NoFrame);
}

namespace {

// The line as the pane shows it: a control character other than tab and line
// feed, NUL included, as "\xNN", and a surrogate without its partner as U+FFFD.
QString shownText(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A valid pair is copied as both units, and the loop skips the low one; for example,
        // U+1F600 is stored as two units and stays whole.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            shown += c;
            shown += text[++i];
            continue;
        }
        if (c.isSurrogate()) {
            shown += QChar(QChar::ReplacementCharacter);
            continue;
        }
        const char16_t code = c.unicode();
        // For example, a bell (0x07) becomes the four characters "\x07" and DEL becomes "\x7F",
        // while tab and line feed pass through unchanged.
        if ((code < 0x20 && code != u'\t' && code != u'\n') || code == 0x7F) {
            shown += QString::asprintf("\\x%02X", unsigned(code));
            continue;
        }
        shown += c;
    }
    return shown;
}

} // namespace

void OutputWindow::appendLine(const QString& text)
{
    // A trapped line ends in its newline; a paragraph needs none.
    const QStringView line = text.endsWith(QLatin1Char('\n')) ? QStringView(text).chopped(1) : QStringView(text);
    appendPlainText(shownText(line));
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
            // Accepting the override makes Qt deliver the key as an ordinary key press to this
            // widget rather than firing a window shortcut.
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
    // exec blocks until the menu closes, so the menu can be deleted right away.
    delete menu;
}
