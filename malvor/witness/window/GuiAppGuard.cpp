/*
 * Creates or borrows the Qt application for one window command's scope and keeps the one
 * process-wide lookup for the dialogs' parent widget. An existing application is used only when it
 * is a QApplication on the calling thread. Otherwise one is made with an empty program name, and
 * the destructor deletes only that one.
 */
#include "malvor/witness/window/GuiAppGuard.h"

#include <QApplication>
#include <QFont>
#include <QThread>

#include <clocale>

namespace {

GuiAppGuard::MainWidgetLookup mainWidgetLookup = nullptr;

}  // namespace

GuiAppGuard::GuiAppGuard() {
    QCoreApplication* const existing = QCoreApplication::instance();
    if (existing) {
        auto* const widgets = qobject_cast<QApplication*>(existing);
        if (widgets && QThread::currentThread() == widgets->thread())
            m_application = widgets;
        // The early return leaves m_created null, so the destructor never deletes an application
        // it did not make.
        return;
    }
    // The argument count and array are members because QApplication requires them to stay valid
    // for its whole lifetime.
    m_created = new QApplication(m_argumentCount, m_arguments);
    // Qt switched the C locale to the environment's; numbers stay in "C".
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle(QStringLiteral("windows"));
    QApplication::setFont(QFont(QStringLiteral("Helvetica"), 9));
    m_application = m_created;
}

GuiAppGuard::~GuiAppGuard() { delete m_created; }

QWidget* GuiAppGuard::mainWidget() { return mainWidgetLookup ? mainWidgetLookup() : nullptr; }

void GuiAppGuard::setMainWidgetLookup(MainWidgetLookup lookup) { mainWidgetLookup = lookup; }
