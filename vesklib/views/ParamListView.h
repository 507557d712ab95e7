#pragma once

#include <QTreeWidget>

// The attribute list of a parameter page: three columns (name, "=", value), no
// header and no scroll bars; it asks for the room its rows need so the pane
// around it scrolls. Return and Space report the current row. Losing focus
// clears the current row.
class ParamListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit ParamListView(QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Recomputes the size hint after rows came or went.
    void contentsChanged();

signals:
    void returnPressed(QTreeWidgetItem* item);
    void spacePressed(QTreeWidgetItem* item);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
