/*
 * Adjusts the Fusion style through a proxy: three metrics get fixed pixel sizes, status-bar item
 * frames are not drawn, and everything else falls through to Fusion.
 */
#include "vesklib/window/VeskStyle.h"

#include <QStyleFactory>

// The proxy takes ownership of the created Fusion style.
VeskStyle::VeskStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

int VeskStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return 14;
    case PM_TabBarTabVSpace:
        return 6;
    case PM_SplitterWidth:
        return 4;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void VeskStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    if (element == PE_FrameStatusBarItem)
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
