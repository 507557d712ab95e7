#pragma once

#include "vesklib/panes/PaneManager.h"

// The demo's main window: the four pane types and their default layout.
class CustomMainWindow : public PaneManager {
    Q_OBJECT
public:
    explicit CustomMainWindow(CustomMainWindow* copyFrom = nullptr);

    MainWindow* createWindow(bool withPane) override;
    // View on the left; Layers, Attributes and Output stacked on the right.
    void setupPanes(PaneSplitter* splitter) override;
};
