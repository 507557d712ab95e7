#pragma once

#include <QPlainTextEdit>

// The Output pane: a read-only plain-text view of every line the output
// trapper delivers. (A plain-text edit: Qt 6's rich-text edit lays each
// appended paragraph out anew and takes seconds per ten thousand lines.)
class OutputWindow : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit OutputWindow(QWidget* parent);

    // The text edit's own context menu plus "Clear".
    QMenu* createPopupMenu(const QPoint& position);

public slots:
    // Adds one line as a paragraph of plain text; any text is taken (the
    // trapper has made bytes that were no UTF-8 into U+FFFD).
    void appendLine(const QString& text);

protected:
    // Ctrl+A and Ctrl+C select and copy in the pane instead of reaching a
    // shortcut of the window.
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};
