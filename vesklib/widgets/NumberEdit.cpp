/*
 * m_value holds the edited value in internal units and m_committed the last reported one. The text
 * shows value*scale+offset with m_digits decimals. Typed text is parsed, clamped and unscaled in
 * textChanged. A Lazy field leaves the change pending, with default buttons suspended, until
 * Return, Enter or focus loss calls checkChanged, which emits both changed signals. A left press
 * starts a vertical drag that accumulates unrounded in m_dragBase; release or focus loss ends it
 * and commits.
 */
#include "vesklib/widgets/NumberEdit.h"

#include <QCursor>
#include <QDoubleValidator>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// The cap keeps 10^digits within float range; digits 2 gives 100, and 0 or less gives 1.
float powerOfTen(int digits) { return digits <= 0 ? 1.0f : std::pow(10.0f, static_cast<float>(std::min(digits, 30))); }

}  // namespace

NumberEdit::NumberEdit(QWidget* parent, int w, float heightScale, float min, float max, int digits, bool pow2,
                       float scale, float offset, int flags)
    : DisableUndo<QLineEdit>(parent), m_w(w), m_heightScale(heightScale), m_min(min), m_max(max), m_digits(digits),
      m_pow2(pow2), m_scale(scale), m_offset(offset), m_flags(flags) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setValidator(new QDoubleValidator(this));
    connect(this, &QLineEdit::textChanged, this, &NumberEdit::textChanged);
    connect(this, &QLineEdit::returnPressed, this, &NumberEdit::checkChanged);
}

QSize NumberEdit::sizeHint() const {
    const QSize base = QLineEdit::sizeHint();
    // The width is always m_w; only the height follows the base hint.
    return QSize(m_w, static_cast<int>(static_cast<float>(base.height()) * m_heightScale));
}

float NumberEdit::nearestPowerOfTwo(float x) {
    // The negated test also sends NaN to 0.
    if (!(x >= 0.5f))
        return 0.0f;
    float power = 1.0f;
    // Doubles while x > 1.5*power. For x = 3: 1 becomes 2, then 3 > 3 fails, so the result is 2.
    // For x = 3.1 the result is 4.
    while (power < 32768.0f && x - power > power * 2.0f - x)
        power *= 2.0f;
    return power;
}

void NumberEdit::set(float value) {
    // Setting a value also commits it; mouseMoveEvent restores m_committed afterwards when it
    // needs a pending value.
    m_value = m_committed = value;
    const int shown = std::clamp(m_digits, 0, 30);
    // For example, scale 100, offset 0, digits 1 and value 0.5 show "50.0".
    setText(QString::asprintf("%.*f", shown, static_cast<double>(value * m_scale + m_offset)));
}

void NumberEdit::setText(const QString& text) {
    m_lastText = text;
    QLineEdit::setText(text);
    // Recording the text in m_lastText first makes the echoed textChanged return at once.
    m_buttons.restoreDefaults();
}

float NumberEdit::clamped(float displayed) const {
    if (displayed > m_max)
        displayed = m_max;
    if (displayed < m_min)
        displayed = m_min;
    return displayed;
}

void NumberEdit::textChanged(const QString& text) {
    // Text equal to the last text set or seen is an echo and is ignored.
    if (text == m_lastText)
        return;
    // Unparsable text makes toFloat return 0, and infinities or NaN also become 0.
    float typed = text.isNull() ? 0.0f : text.toFloat();
    if (!std::isfinite(typed))
        typed = 0.0f;
    // Clamping works in displayed units, before the offset and scale are taken off; a zero scale
    // divides by 1.
    if (!(m_flags & Unclamped))
        typed = clamped(typed);
    const float candidate = (typed - m_offset) / (m_scale != 0.0f ? m_scale : 1.0f);
    m_lastText = text;
    // m_lastText is updated even when the value does not change.
    if (candidate == m_value)
        return;
    m_value = candidate;
    // A field that is not Lazy reports each typed change at once.
    if (!(m_flags & Lazy)) {
        checkChanged();
        return;
    }
    if (m_value == m_committed)
        m_buttons.restoreDefaults();
    else
        m_buttons.suspendDefaults(this);
}

void NumberEdit::checkChanged() {
    // The defaults come back even when nothing changed, for example on Return after typing the old
    // value again.
    m_buttons.restoreDefaults();
    if (m_value == m_committed)
        return;
    m_committed = m_value;
    emit changed(m_value);
    emit changed(this, m_value);
}

void NumberEdit::keyPressEvent(QKeyEvent* event) {
    // Return, Enter and Escape are taken only while a change is pending; otherwise they reach the
    // base class and so the dialog.
    if (isPending()) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit returnPressed();
            event->accept();
            return;
        case Qt::Key_Escape:
            // set(m_committed) rewrites both the text and the value from the committed number.
            m_buttons.restoreDefaults();
            set(m_committed);
            event->accept();
            return;
        default:
            break;
        }
    }
    DisableUndo<QLineEdit>::keyPressEvent(event);
}

void NumberEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !m_dragging) {
        m_dragBase = m_value;
        m_dragOrigin = event->globalPosition().toPoint();
        m_dragging = true;
        // The cursor stays hidden for the whole drag and comes back as an I-beam in endDrag.
        setCursor(Qt::BlankCursor);
        emit editing(true);
    }
    // Moves the text cursor without starting a selection drag.
    QLineEdit::mousePressEvent(event);
    // Releasing through the base class at once places the text cursor without starting a selection
    // drag. It does not call this class's mouseReleaseEvent, so the value drag stays active.
    QMouseEvent release(QEvent::MouseButtonRelease, event->position(), event->globalPosition(), event->button(),
                        event->buttons() & ~event->button(), event->modifiers());
    QLineEdit::mouseReleaseEvent(&release);
}

float NumberEdit::dragTarget(float displayed, int dy) const {
    // In pow2 mode each pixel multiplies by 1.015, and the 0.25 floor lets 0 grow. For example, 4
    // with dy 10 becomes about 4.64.
    if (m_pow2)
        return std::max(displayed, 0.25f) * std::pow(1.015f, static_cast<float>(dy));
    const float range = m_max - m_min;
    // The linear step is range/256 per pixel; a field from 0 to 100 moves about 0.39 per pixel.
    const float step = range / 256.0f;
    // blend is 0 for ranges up to 512 and rises to 1 at 1024. Above that, the rate scales with
    // |displayed|^1.1 relative to the larger bound and is at least 1.
    const float blend = std::clamp((range - 512.0f) / 512.0f, 0.0f, 1.0f);
    float rate = step;
    if (blend > 0.0f) {
        const float big = std::max(std::fabs(m_min), std::fabs(m_max));
        // For example, range 0..2048 gives step 8. At 2048, k = 8. At 100, k ≈ 0.29 is raised to
        // 1.
        const float k = std::max(step * std::pow(std::fabs(displayed), 1.1f) / std::pow(big, 1.1f), 1.0f);
        rate = (1.0f - blend) * step + blend * k;
    }
    return displayed + static_cast<float>(dy) * rate;
}

void NumberEdit::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) {
        QLineEdit::mouseMoveEvent(event);
        return;
    }
    // Positive dy means upward movement. Because the cursor is put back at the origin, dy is the
    // movement since the previous event.
    const int dy = m_dragOrigin.y() - event->globalPosition().toPoint().y();
    const float scale = m_scale != 0.0f ? m_scale : 1.0f;
    // Dragging works in displayed units and always clamps, whatever the Unclamped flag says.
    const float v = clamped(dragTarget(m_dragBase * scale + m_offset, dy));
    const float unit = powerOfTen(m_digits);
    // Rounds to m_digits decimals. With digits 1, 2.46 becomes floor(25.1)/10 = 2.5.
    float rounded = std::floor(v * unit + 0.5f) / unit;
    if (m_pow2)
        rounded = nearestPowerOfTwo(rounded);
    // The base keeps the unrounded value so that small steps add up.
    m_dragBase = (v - m_offset) / scale;
    const float newValue = (rounded - m_offset) / scale;
    if (newValue != m_value) {
        // set() would commit the new value, so the old commit is put back and the change stays
        // pending for checkChanged.
        const float committed = m_committed;
        set(newValue);
        m_committed = committed;
        // Without ReportOnRelease, each drag step that changes the value reports.
        if (!(m_flags & ReportOnRelease))
            checkChanged();
    }
    // The cursor is moved back only after real movement, so the next dy is again measured from the
    // press point.
    if (dy != 0 || event->globalPosition().toPoint().x() != m_dragOrigin.x())
        QCursor::setPos(m_dragOrigin);
}

void NumberEdit::endDrag() {
    if (!m_dragging)
        return;
    m_dragging = false;
    setCursor(Qt::IBeamCursor);
    // This commits whatever the drag left pending, which covers ReportOnRelease.
    checkChanged();
    emit editing(false);
}

void NumberEdit::mouseReleaseEvent(QMouseEvent* event) {
    endDrag();
    QLineEdit::mouseReleaseEvent(event);
}

void NumberEdit::focusOutEvent(QFocusEvent* event) {
    endDrag();
    // A drag was already committed by endDrag, so this call only commits a pending typed value.
    checkChanged();
    QLineEdit::focusOutEvent(event);
}
