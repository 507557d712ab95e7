/*
 * Implements the FileSelector command: work() clears the result, gets a widget application usable
 * on this thread through a GuiAppGuard, then runs Qt's open or save file dialog parented to the
 * main widget and stores the chosen path. filterText builds the dialog's ";;"-separated filter
 * string from the filters parameter.
 */
#include "malvor/witness/window/FileSelectWitness.h"

#include "malvor/witness/window/GuiAppGuard.h"

#include "scene/base/BusyState.h"

#include <QFileDialog>

FileSelectWitness::FileSelectWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_open);
    addParameter(m_title);
    addParameter(m_file);
    addParameter(m_filters);
}

WitnessInfo FileSelectWitness::makeInfo(Malvor& owner) {
    return generalInfo<FileSelectWitness>(
        owner, "FileSelector",
        "Displays a file selector dialog, returning the name of the file, or an empty string if the dialog was "
        "dismissed",
        "gui");
}

std::string FileSelectWitness::filterText(const stringListVariable& filters) {
    std::string text;
    for (const stringVariable& filter : filters)
        text += filter.value + ";;";
    // Example: filters {"Images (*.png)"} give "Images (*.png);;All Files (*)"; an empty list
    // gives just "All Files (*)".
    return text + "All Files (*)";
}

void FileSelectWitness::work() {
    // Cleared first, so an error return or a dismissed dialog leaves an empty result.
    m_result.value.clear();
    GuiAppGuard guard;
    if (!guard.application()) {
        error("%s", noGuiApplicationMessage);
        return;
    }
    const QString title = QString::fromStdString(m_title.value);
    const QString initial = QString::fromStdString(m_file.value);
    const QString filter = QString::fromStdString(filterText(m_filters));
    QWidget* const parent = GuiAppGuard::mainWidget();
    BusyState idle(false);
    // Both Qt dialogs return an empty string when cancelled; that empty string becomes the result.
    const QString chosen = m_open.value ? QFileDialog::getOpenFileName(parent, title, initial, filter)
                                        : QFileDialog::getSaveFileName(parent, title, initial, filter);
    m_result.value = chosen.toStdString();
}
