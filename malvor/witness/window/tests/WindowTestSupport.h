#pragma once

#include "malvor/MalvorWitnesses.h"
#include "malvor/tests/MalvorTestSupport.h"
#include "malvor/witness/general/GeneralWitnesses.h"
#include "malvor/witness/window/WindowWitnesses.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace windowtest {

// An in-process interpreter with the engine's, the general and the window
// commands.
struct WindowSession : malvortest::Session {
    WindowSession() {
        registerMalvorWitnesses(malvor);
        registerGeneralWitnesses(malvor);
        registerWindowWitnesses(malvor);
    }
};

// While it lives, hands the next modal window that opens to the handler,
// which inspects it and should close it; a window the handler leaves open
// is closed on the next tick, so a failing test cannot hang.
class ModalHandler {
public:
    explicit ModalHandler(std::function<void(QWidget*)> handler) : m_handler(std::move(handler)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start(5);
    }

    int handled() const { return m_handled; }

private:
    void tick() {
        QWidget* const modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (modal == m_last) {
            if (auto* const dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
            return;
        }
        m_last = modal;
        ++m_handled;
        m_handler(modal);
    }

    std::function<void(QWidget*)> m_handler;
    QTimer m_timer;
    QPointer<QWidget> m_last;
    int m_handled = 0;
};

}  // namespace windowtest
