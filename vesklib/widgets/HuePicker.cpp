/*
 * A vertical strip mapping value 0 at the bottom to 1 at the top, drawn as hues at full saturation
 * and value, or as greys from black to white. The image is rebuilt on each resize at the widget's
 * height, and the chosen value is marked by an XOR line. A press starts a drag and emits
 * editing(true), moves emit changed, and release or focus loss end the drag with editing(false).
 */
#include "vesklib/widgets/HuePicker.h"

#include "pixelgrove/colour.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

HuePicker::HuePicker(QWidget* parent, bool grey) : QLabel(parent), m_grey(grey) {
    buildStrip(256);
    setMinimumHeight(2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QSize HuePicker::sizeHint() const { return QSize(stripWidth(), 256); }

void HuePicker::buildStrip(int height) {
    // At least two rows keep height minus one from being zero.
    height = std::max(height, 2);
    QImage strip(stripWidth(), height, QImage::Format_ARGB32);
    for (int i = 0; i < height; ++i) {
        // Row 0 maps to 1 and the last row to 0; with height 256, row 255 gives 0.
        const float b = 1.0f - static_cast<float>(i) / static_cast<float>(height - 1);
        float r = b, g = b, bl = b;
        if (!m_grey)
            HSVColor{b, 1.0f, 1.0f}.toRGB(r, g, bl);
        const QRgb pixel = qRgba(static_cast<int>(r * 255.0f), static_cast<int>(g * 255.0f),
                                 static_cast<int>(bl * 255.0f), 255);
        auto* line = reinterpret_cast<QRgb*>(strip.scanLine(i));
        std::fill(line, line + strip.width(), pixel);
    }
    setPixmap(QPixmap::fromImage(strip));
}

void HuePicker::set(float value) {
    // set does not emit changed, so updates from the picker do not echo back.
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void HuePicker::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    buildStrip(height());
}

void HuePicker::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    QPainter painter(this);
    // XOR drawing keeps the marker visible over any hue or grey.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(Qt::white);
    const int top = height() - 1;
    // With height 101, top is 100, and a value of 0.25 draws the line at y 75.
    const int y = top - static_cast<int>(static_cast<float>(top) * m_value);
    painter.drawLine(0, y, stripWidth(), y);
}

void HuePicker::mousePressEvent(QMouseEvent* event) {
    if (!m_dragging) {
        m_dragging = true;
        emit editing(true);
    }
    mouseMoveEvent(event);
}

void HuePicker::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    const float span = static_cast<float>(std::max(height() - 1, 1));
    // With height 101, a press at y 50 gives 0.5; points dragged above or below the strip clamp to
    // 1 or 0.
    const float v = std::clamp(1.0f - static_cast<float>(event->position().y()) / span, 0.0f, 1.0f);
    if (v == m_value)
        return;
    m_value = v;
    update();
    emit changed(v);
}

void HuePicker::endDrag() {
    if (!m_dragging)
        return;
    m_dragging = false;
    emit editing(false);
}

void HuePicker::mouseReleaseEvent(QMouseEvent*) { endDrag(); }

void HuePicker::focusOutEvent(QFocusEvent* event) {
    endDrag();
    QLabel::focusOutEvent(event);
}
