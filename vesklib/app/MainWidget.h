#pragma once

class QWidget;

// The application's main window, for code that needs "the" main widget
// (dialogs without a parent, the event filter's input check).
void setMainWidget(QWidget* widget);
// Null when none is set or it was destroyed.
QWidget* mainWidget();
