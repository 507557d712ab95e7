/*
 * Sizes a borderless three-column tree to fit all its rows, so the pane around it scrolls instead
 * of the list. It also turns Return and Space on the current row into signals. The owner must call
 * contentsChanged after adding or removing rows so the columns refit and the layout asks for a new
 * hint.
 */
#include "vesklib/views/ParamListView.h"

#include <QHeaderView>
#include <QKeyEvent>

ParamListView::ParamListView(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(3);
    setHeaderHidden(true);
    setAllColumnsShowFocus(true);
    setFrameStyle(QFrame::NoFrame);
    setRootIsDecorated(true);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize ParamListView::sizeHint() const
{
    int rows = 0;
    int height = 0;
    for (QTreeWidgetItemIterator it(const_cast<ParamListView*>(this)); *it; ++it) {
        ++rows;
        height += rowHeight(indexFromItem(*it));
    }
    // When rows exist but none reports a height, each row counts as one font line: 4 rows with a
    // 14-pixel font ask for 56 pixels plus the frame.
    if (rows > 0 && height == 0)
        height = rows * fontMetrics().height();
    int width = 0;
    for (int column = 0; column < columnCount(); ++column)
        width += sizeHintForColumn(column);
    return QSize(width + 2 * frameWidth(), height + 2 * frameWidth());
}

// The minimum equals the full hint, so a layout never squeezes the list; with both scroll bars
// off, squeezed rows would be out of reach.
QSize ParamListView::minimumSizeHint() const { return sizeHint(); }

void ParamListView::contentsChanged()
{
    for (int column = 0; column < columnCount(); ++column)
        resizeColumnToContents(column);
    updateGeometry();
}

void ParamListView::keyPressEvent(QKeyEvent* event)
{
    QTreeWidgetItem* const item = currentItem();
    // Without a current row, every key keeps its default tree behaviour.
    if (!item) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit returnPressed(item);
        break;
    case Qt::Key_Space:
        emit spacePressed(item);
        break;
    // Other keys go to the tree unchanged, and the early return leaves acceptance to the base
    // class.
    default:
        QTreeWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ParamListView::focusOutEvent(QFocusEvent* event)
{
    QTreeWidget::focusOutEvent(event);
    clearSelection();
    setCurrentItem(nullptr);
    // This explicit emit makes every loss of focus report a null current row to listeners,
    // whatever the two calls before it signalled.
    emit currentItemChanged(nullptr, nullptr);
}
