/*
 * Connects core library callbacks to Qt: message and Yes/No boxes parented to the main widget, and
 * an override cursor that follows the busy state.
 */
#include "vesklib/app/FrameworkHooks.h"

#include "vesklib/app/MainWidget.h"
#include "vesklib/output/OutputTrapper.h"

#include "Core/Debug.h"
#include "scene/base/BusyState.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QWidget>

namespace {

void showMessageBox(const char* caption, const char* text)
{
    // Caption and text are converted from the local 8-bit encoding.
    QMessageBox::critical(mainWidget(), QString::fromLocal8Bit(caption), QString::fromLocal8Bit(text));
}

bool askYesNo(const char* caption, const char* text)
{
    return QMessageBox::question(mainWidget(), QString::fromLocal8Bit(caption), QString::fromLocal8Bit(text),
                                 QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

// A view that hides the mouse keeps it hidden while busy.
void showBusy(bool busy)
{
    // Qt stacks override cursors, so each busy call must be matched by a later non-busy call that
    // restores the cursor.
    if (!busy) {
        QApplication::restoreOverrideCursor();
        return;
    }
    const QWidget* const focus = QApplication::focusWidget();
    if (focus && focus->cursor().shape() == Qt::BlankCursor)
        QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    else
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

} // namespace

void installFrameworkHooks()
{
    static bool installed = false;
    if (installed)
        return;
    // The flag is set before the hooks are installed, so a repeat call made during installation
    // returns at once.
    installed = true;
    outputTrapper();
    Core::setMessageBoxHook(&showMessageBox);
    Core::setYesNoBoxHook(&askYesNo);
    BusyState::addListener(&showBusy);
}
