/*
 * Helpers for widget tests: one lazily built application object, synthetic mouse events delivered
 * straight to a widget, and a short polling timer that hands the next visible popup or modal
 * widget to a callback.
 */
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QCoreApplication>

#include <clocale>
#include <memory>

QApplication& testApplication() {
    // Static because the application keeps using argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "widgets_test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        auto* app = new QApplication(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        return app;
    }();
    return *application;
}

void sendMouse(QWidget* widget, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
    const QPointF local = widget->mapFromGlobal(QPointF(global));
    QMouseEvent event(type, local, QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void whenModalShows(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget* shown = QApplication::activePopupWidget();
        if (!shown)
            shown = QApplication::activeModalWidget();
        if (!shown || !shown->isVisible())
            return;
        // Stopped and deleted before the action runs, so a nested event loop inside the action
        // cannot fire it again.
        timer->stop();
        timer->deleteLater();
        action(shown);
    });
    timer->start();
}
