/*
 * Builds the demo's main windows. An extra window copies this one through PaneManager and, when
 * asked, gets one untyped pane. The default layout puts a View pane on the left and a vertical
 * stack of Layers, Attributes and Output on the right.
 */
#include "app/CustomMainWindow.h"

#include "vesklib/panes/PaneContents.h"
#include "vesklib/panes/PaneSplitter.h"

#include <QList>

CustomMainWindow::CustomMainWindow(CustomMainWindow* copyFrom) : PaneManager(copyFrom) {}

MainWindow* CustomMainWindow::createWindow(bool withPane)
{
    auto* const window = new CustomMainWindow(this);
    if (withPane) {
        auto* const pane = new PaneContents(window->centralSplitter(), window);
        pane->setTypeByName(QString());
    }
    return window;
}

void CustomMainWindow::setupPanes(PaneSplitter* splitter)
{
    splitter->setOrientation(Qt::Horizontal);
    auto* const view = new PaneContents(splitter, this);
    view->setTypeByName(QStringLiteral("View"));
    auto* const stack = new PaneSplitter(Qt::Vertical, splitter);
    for (const char* type : {"Layers", "Attributes", "Output"}) {
        auto* const pane = new PaneContents(stack, this);
        pane->setTypeByName(QString::fromLatin1(type));
    }
    // Sizes follow the order the children were added: 500 for the view and 200 for the stack, then
    // 100, 300 and 300 for Layers, Attributes and Output.
    splitter->setSizes({500, 200});
    stack->setSizes({100, 300, 300});
}
