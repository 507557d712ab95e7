#pragma once

#include <QSplitter>

// A splitter of the pane tree; its children are panes and further splitters,
// its widget order always equals its child order.
class PaneSplitter : public QSplitter {
    Q_OBJECT
public:
    PaneSplitter(Qt::Orientation orientation, QWidget* parent);
};
