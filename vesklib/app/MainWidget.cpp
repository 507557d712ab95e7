/*
 * Keeps the application's main widget in a QPointer, which Qt clears when the widget is destroyed,
 * so mainWidget then returns null without a call to setMainWidget.
 */
#include "vesklib/app/MainWidget.h"

#include <QPointer>
#include <QWidget>

namespace {

QPointer<QWidget>& mainWidgetPointer()
{
    static QPointer<QWidget> widget;
    return widget;
}

} // namespace

void setMainWidget(QWidget* widget)
{
    mainWidgetPointer() = widget;
}

QWidget* mainWidget()
{
    return mainWidgetPointer().data();
}
