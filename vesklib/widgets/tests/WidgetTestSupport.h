#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <functional>

// The one application object of a widget test program.
QApplication& testApplication();

// Sends a mouse event with the given global position straight to the widget.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons);

// Runs the action once the next modal dialog or popup is showing.
void whenModalShows(std::function<void(QWidget*)> action);
