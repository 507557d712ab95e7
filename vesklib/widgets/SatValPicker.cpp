/*
 * Paints a saturation-by-value picture for the current hue into the label's pixmap. The picture is
 * built lazily: a hue or size change sets m_regenerate, and the next paintEvent rebuilds it. A
 * ring drawn in XOR marks the chosen pair. A press starts a drag, and while the left button is
 * held the position maps to saturation and value in 0..1 and emits changed. Release or focus loss
 * ends the drag. set() moves the marker without emitting.
 */
#include "vesklib/widgets/SatValPicker.h"

#include <QImage>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

// Hue, saturation and value (0..255) to a pixel by the six-sector rule.
QRgb sectorColour(float hue, float sat, float value) {
    // Only the fractional part of the hue counts, so -0.25 acts as 0.75. Six times that picks the
    // sector, and min keeps rounding from reaching sector 6.
    const float h = (hue - std::floor(hue)) * 6.0f;
    const int sector = std::min(static_cast<int>(h), 5);
    const float f = h - static_cast<float>(sector);
    // sat runs 0..1 and value 0..255. For hue 0, sat 1 and value 255, this gives p = 0 and t = 0,
    // so sector 0 yields pure red.
    const float p = value * (1.0f - sat);
    const float q = value * (1.0f - sat * f);
    const float t = value * (1.0f - sat * (1.0f - f));
    float r = value, g = t, b = p;
    switch (sector) {
    case 1: r = q, g = value, b = p; break;
    case 2: r = p, g = value, b = t; break;
    case 3: r = p, g = q, b = value; break;
    case 4: r = t, g = p, b = value; break;
    case 5: r = value, g = p, b = q; break;
    default: break;
    }
    // Channels are truncated to integers.
    return qRgb(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b));
}

}  // namespace

SatValPicker::SatValPicker(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    setMinimumSize(2, 2);
    // The pixmap is built to the widget's size, so the background need not be cleared first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Click focus lets focusOutEvent end a drag.
    setFocusPolicy(Qt::ClickFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QSize SatValPicker::sizeHint() const { return QSize(256, 256); }

void SatValPicker::set(float sat, float val) {
    if (sat == m_sat && val == m_val)
        return;
    m_sat = sat;
    m_val = val;
    update();
}

void SatValPicker::setHue(float hue) {
    if (hue == m_hue)
        return;
    m_hue = hue;
    // Only the hue changes the picture; sat and val only move the marker.
    m_regenerate = true;
    update();
}

void SatValPicker::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // A resize back to the size already built needs no rebuild.
    if (pixmap().size() != event->size())
        m_regenerate = true;
}

void SatValPicker::buildPicture() {
    // At least 2 pixels keeps w-1 and h-1 from being 0 in the divisions below.
    const int w = std::max(width(), 2);
    const int h = std::max(height(), 2);
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // The top row has value 255 and the bottom row 0. With h = 256, y = 255 gives 0.
        const float value = 255.0f - static_cast<float>(y) * 255.0f / static_cast<float>(h - 1);
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = sectorColour(m_hue, static_cast<float>(x) / static_cast<float>(w - 1), value);
    }
    setPixmap(QPixmap::fromImage(picture));
    m_regenerate = false;
    ++m_builds;
}

void SatValPicker::paintEvent(QPaintEvent* event) {
    if (m_regenerate)
        buildPicture();
    QLabel::paintEvent(event);
    QPainter painter(this);
    // XOR keeps the ring visible on any colour.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(Qt::white);
    const int left = static_cast<int>(static_cast<float>(width() - 1) * m_sat) - 4;
    // The y axis is flipped so val 1 is at the top. With height 256 and val 1, top is 255 - 255 -
    // 4 = -4.
    const int top = (height() - 1) - static_cast<int>(static_cast<float>(height() - 1) * m_val) - 4;
    painter.drawEllipse(QRect(left, top, 12, 12));
}

void SatValPicker::mousePressEvent(QMouseEvent* event) {
    if (!m_dragging) {
        // editing(true) is sent once per drag.
        m_dragging = true;
        emit editing(true);
    }
    // The press also picks the point under it; mouseMoveEvent acts only while the left button is
    // down.
    mouseMoveEvent(event);
}

void SatValPicker::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF at = event->position();
    // Clamping pins positions outside the widget to the edges. With width 101, x = 50 gives 0.5.
    const float s = std::clamp(static_cast<float>(at.x()) / static_cast<float>(std::max(width() - 1, 1)), 0.0f, 1.0f);
    const float v =
        std::clamp(1.0f - static_cast<float>(at.y()) / static_cast<float>(std::max(height() - 1, 1)), 0.0f, 1.0f);
    if (s == m_sat && v == m_val)
        return;
    m_sat = s;
    m_val = v;
    update();
    emit changed(s, v);
}

void SatValPicker::endDrag() {
    if (!m_dragging)
        return;
    m_dragging = false;
    emit editing(false);
}

// A release of any button ends the drag.
void SatValPicker::mouseReleaseEvent(QMouseEvent*) { endDrag(); }

void SatValPicker::focusOutEvent(QFocusEvent* event) {
    endDrag();
    QLabel::focusOutEvent(event);
}
