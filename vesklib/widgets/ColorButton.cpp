/*
 * Paints a flat button in a held colour and hands that colour out by click, drag and drop. set
 * stores the colour and repaints the Button palette entry with color(), which in mono mode is the
 * luminance grey, so clicks, drags and the paint all show the same value while heldColor keeps the
 * original. A drag carries one cVector3 in TypedDrag data; an incoming drag is taken only when it
 * decodes, does not come from this button and, in mono mode, is grey, and a drop stores the colour
 * and emits dropped.
 */
#include "vesklib/widgets/ColorButton.h"

#include "vesklib/widgets/TypedDrag.h"
#include "vesklib/widgets/WidgetServices.h"

#include "Tallix/Vector/Vector3.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

using ColorDrag = TypedDrag<Tallix::cVector3>;

int channelByte(float channel) {
    // Negative values and NaN give 0, values above 1 clamp to 255, and the rest truncate: 0.5
    // gives 127.
    if (!(channel > 0.0f))
        return 0;
    return static_cast<int>(std::min(channel * 255.0f, 255.0f));
}

bool decodeColor(const QMimeData* data, Tallix::cVector3& colour) {
    return decodeSingle<Tallix::cVector3>(data, colour, TypedDragHeader::current());
}

}  // namespace

ColorButton::ColorButton(QWidget* parent, int w, int h, int index, const cColor3& initial)
    : QPushButton(parent), m_w(w), m_h(h), m_index(index) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    setFlat(true);
    setAutoDefault(false);
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    setAutoFillBackground(true);
    set(initial);
    connect(this, &QAbstractButton::clicked, this, qOverload<>(&ColorButton::clicked));
}

QSize ColorButton::sizeHint() const { return QSize(m_w, m_h); }

cColor3 ColorButton::color() const {
    if (!m_mono)
        return m_colour;
    const float grey = luminance(m_colour);
    return cColor3{grey, grey, grey};
}

void ColorButton::set(const cColor3& colour) {
    m_colour = colour;
    const cColor3 shown = color();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Button, QColor(channelByte(shown.r), channelByte(shown.g), channelByte(shown.b)));
    setPalette(palette);
}

void ColorButton::setMono(bool mono) {
    m_mono = mono;
    set(m_colour);
}

void ColorButton::clicked() {
    const cColor3 handed = color();
    emit clicked(handed);
    emit clicked(m_index, handed);
}

void ColorButton::dropped() {
    const cColor3 handed = color();
    emit dropped(handed);
    emit dropped(m_index, handed);
}

QMimeData* ColorButton::colorDragData() const {
    const cColor3 handed = color();
    const Tallix::cVector3 element(handed.r, handed.g, handed.b);
    return new ColorDrag(&element, &element + 1, TypedDragHeader::current());
}

void ColorButton::mouseMoveEvent(QMouseEvent* event) {
    // A drag starts only when the left button is held and the pointer has left the button's
    // rectangle; other moves keep the normal button handling.
    if (!(event->buttons() & Qt::LeftButton) || rect().contains(event->position().toPoint())) {
        QPushButton::mouseMoveEvent(event);
        return;
    }
    // Releases the pressed look before the drag runs.
    setDown(false);
    auto* drag = new QDrag(this);
    drag->setMimeData(colorDragData());
    drag->exec(Qt::CopyAction);
}

void ColorButton::dragEnterEvent(QDragEnterEvent* event) {
    Tallix::cVector3 colour;
    if (!WidgetServices::acceptsInput(this) || event->source() == this || !decodeColor(event->mimeData(), colour))
        return;
    if (m_mono && !(colour.x == colour.y && colour.y == colour.z))
        return;
    event->acceptProposedAction();
    // Shows the accepted drag as pressed; dragLeaveEvent and dropEvent clear it.
    setDown(true);
}

void ColorButton::dragLeaveEvent(QDragLeaveEvent*) { setDown(false); }

void ColorButton::dropEvent(QDropEvent* event) {
    Tallix::cVector3 colour;
    if (decodeColor(event->mimeData(), colour)) {
        set(cColor3{colour.x, colour.y, colour.z});
        event->acceptProposedAction();
        dropped();
    }
    setDown(false);
}
