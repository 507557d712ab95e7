/*
 * Turns the application's event stream into idle, background and focus signals. An
 * application-wide event filter sees every event, moves the deadline 1000 ms ahead on each input
 * event and tracks the mouse buttons. One basic timer on the same object emits idle and
 * background. schedule() picks the timer's interval from that shared state: zero until idle() has
 * gone out, so the timer fires once pending events are handled, and after that the time left to
 * the deadline.
 */
#include "vesklib/output/EventFilter.h"

#include "vesklib/app/MainWidget.h"
#include "vesklib/output/DropChecks.h"

#include "Core/System.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimerEvent>
#include <QWidget>

namespace {

// Shared by every filter object, so the count carries on if the filter is built again.
int s_backgroundCount = 0;

// The longest the timer sleeps while waiting for a deadline.
constexpr int longestWait = 100;

// Qt 6 posts many internal events (update requests, queued calls, layout
// and hover events) that are no user activity, so activity is the events a
// user causes, less mouse moves, key releases, enter and leave.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

bool onToolbar(QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget->inherits("QToolBar"))
            return true;
    }
    return false;
}

// Signed difference of two wrapping millisecond stamps.
int32_t since(std::uint32_t stamp, std::uint32_t now)
{
    // Unsigned subtraction wraps, so the sign stays right across the counter's overflow: stamp
    // 0xFFFFFFF0 and now 0x10 give 32.
    return static_cast<int32_t>(now - stamp);
}

} // namespace

EventFilter* EventFilter::instance()
{
    // QPointer turns null if the application deletes its child filter, so a later call builds a
    // new one.
    static QPointer<EventFilter> filter;
    if (!filter)
        filter = new EventFilter;
    return filter;
}

EventFilter::EventFilter() : QObject(QCoreApplication::instance())
{
    // Background ticks start no earlier than one second after construction.
    m_deadline = now() + 1000;
    if (QCoreApplication* const application = QCoreApplication::instance())
        application->installEventFilter(this);
    schedule();
}

void EventFilter::setClock(std::function<std::uint32_t()> clock)
{
    m_clock = std::move(clock);
}

std::uint32_t EventFilter::now() const
{
    return m_clock ? m_clock() : Core::tickCount();
}

bool EventFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (isInput(type)) {
        m_deadline = now() + 1000;
        // The timer has been running slowly since the last idle(); rescheduling at zero lets the
        // next idle() come as soon as the queue empties.
        if (m_idleSent) {
            m_idleSent = false;
            schedule();
        }
    }
    if (type == QEvent::MouseButtonPress) {
        m_buttonDown = true;
        const auto* const mouse = static_cast<QMouseEvent*>(event);
        // A press on a toolbar or on any widget inside one holds back idle() until the buttons are
        // up.
        if (onToolbar(QApplication::widgetAt(mouse->globalPosition().toPoint())))
            m_pressOnToolbar = true;
    } else if (type == QEvent::MouseButtonRelease) {
        const auto* const mouse = static_cast<QMouseEvent*>(event);
        // buttons() lists those still held after this release, so the state resets only when the
        // last of left, right and middle is up.
        if (!(mouse->buttons() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton))) {
            m_buttonDown = false;
            m_pressOnToolbar = false;
            schedule();
        }
    }
    if (type == QEvent::FocusIn || type == QEvent::MouseButtonPress)
        emit focus(watched);
    // No event is consumed, so every watched object still receives it.
    return false;
}

void EventFilter::timerEvent(QTimerEvent* event)
{
    // Other timers started on this object go on to QObject.
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    if (!m_idleSent && !m_pressOnToolbar) {
        m_idleSent = true;
        emit idle();
    }
    const std::uint32_t time = now();
    if (since(m_deadline, time) > 0) {
        // While a button is held, or a modal dialog or popup blocks the main widget, the tick is
        // put off a full second instead of firing.
        if (!m_buttonDown && acceptsInput(mainWidget())) {
            emit background(s_backgroundCount++);
            m_deadline = time + 500;
        } else {
            m_deadline = time + 1000;
        }
    }
    schedule();
}

void EventFilter::schedule()
{
    int interval = 0;
    if (m_idleSent || m_pressOnToolbar) {
        const int32_t left = -since(m_deadline, now());
        // Example: a deadline 350 ms away gives 100, 40 ms away gives 40, and one already passed
        // gives 1, so the timer does not spin at zero while it waits.
        interval = left < 1 ? 1 : (left > longestWait ? longestWait : left);
    }
    // Restarting an active timer would push its next shot back, so an unchanged interval leaves it
    // running.
    if (interval == m_interval && m_timer.isActive())
        return;
    m_interval = interval;
    m_timer.start(interval, this);
}
