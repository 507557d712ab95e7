#pragma once

#include <QLabel>

// The thin title bar of a pane, in the caption colours of the palette.
class PaneTitle : public QLabel {
    Q_OBJECT
public:
    explicit PaneTitle(QWidget* pane);
    void setActive(bool active);
};
