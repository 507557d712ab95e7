/*
 * Draws a pane's 11-pixel title label in a 7-point font. Its background and text colours come from
 * the application's default palette, depending on whether the pane is active.
 */
#include "vesklib/panes/PaneTitle.h"

#include <QPalette>

PaneTitle::PaneTitle(QWidget* pane) : QLabel(pane)
{
    setFixedHeight(11);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QFont small("small fonts");
    small.setPointSize(7);
    setFont(small);
    setAutoFillBackground(true);
    setActive(false);
}

void PaneTitle::setActive(bool active)
{
    // The desktop's selection colours stand in for the caption colours.
    QPalette system;
    QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
    QColor a = system.color(group, QPalette::Highlight);
    QColor b = active ? system.color(group, QPalette::Highlight).lighter(130) : system.color(group, QPalette::Mid);
    // The background is the channel-wise midpoint of the highlight and a second colour: a lighter
    // highlight when active, Mid when inactive.
    QColor back((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
    QColor text = active ? system.color(group, QPalette::HighlightedText) : system.color(group, QPalette::Text);
    QPalette own = palette();
    own.setColor(QPalette::Window, back);
    own.setColor(QPalette::WindowText, text);
    setPalette(own);
}
