#pragma once

#include <QTreeWidget>

// The attribute list of a parameter page: three columns (name, "=", value), no
// header and no scroll bars; it asks for the room its rows need so the pane
// around it scrolls. Losing focus clears the current row.
class ParamListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit ParamListView(QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Recomputes the size hint after rows came or went.
    void contentsChanged();

protected:
    void focusOutEvent(QFocusEvent* event) override;
};
