/*
 * Panes resize live while dragging and cannot be collapsed to zero.
 */
#include "vesklib/panes/PaneSplitter.h"

PaneSplitter::PaneSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    setOpaqueResize(true);
    setChildrenCollapsible(false);
}
