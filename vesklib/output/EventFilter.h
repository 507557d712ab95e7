#pragma once

#include <QBasicTimer>
#include <QObject>

#include <cstdint>
#include <functional>

// Watches every event of the application and derives the ticks that menus,
// panes and documents use:
// - idle() once after each spell of user input, as soon as the event queue
//   is empty (not while a toolbar button is held);
// - background(int) from 1000 ms after the last input, then every 500 ms
//   while no mouse button is held and no modal dialog or popup blocks the
//   main window; its argument counts every emission of the process;
// - focus(QObject*) on focus-in and mouse presses.
// Input is what a user causes (keys pressed, buttons, wheel, focus, window
// changes, drops); mouse moves, key releases, enter, leave, paint, timer and
// Qt's internal events are not.
class EventFilter : public QObject {
    Q_OBJECT
public:
    // Created on first use as a child of the application.
    static EventFilter* instance();

    // Replaces the millisecond clock (tests).
    void setClock(std::function<std::uint32_t()> clock);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void idle();
    void background(int count);
    void focus(QObject* object);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    EventFilter();

    std::uint32_t now() const;
    // Runs the timer at once while idle() is due, otherwise by the deadline.
    void schedule();

    QBasicTimer m_timer;
    int m_interval = -1;
    std::uint32_t m_deadline = 0;
    bool m_idleSent = false;
    bool m_buttonDown = false;
    bool m_pressOnToolbar = false;
    std::function<std::uint32_t()> m_clock;
};
