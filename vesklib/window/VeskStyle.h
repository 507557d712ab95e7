#pragma once

#include <QProxyStyle>

// The application's widget style: Qt's "Fusion" with narrower scroll bars,
// tabs and splitter handles and no frames around status-bar sections.
class VeskStyle : public QProxyStyle {
    Q_OBJECT
public:
    VeskStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
