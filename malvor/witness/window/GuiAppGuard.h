#pragma once

class QApplication;
class QWidget;

// Makes sure a Qt application exists while a window command runs: when none
// exists it creates one and deletes it again at the end of the scope.
class GuiAppGuard {
public:
    using MainWidgetLookup = QWidget* (*)();

    GuiAppGuard();
    ~GuiAppGuard();
    GuiAppGuard(const GuiAppGuard&) = delete;
    GuiAppGuard& operator=(const GuiAppGuard&) = delete;

    // The application in use, or null when windows cannot be made here: the
    // existing core application is not a widget application, or this is not
    // its thread.
    QApplication* application() const { return m_application; }

    // The parent of the commands' dialogs: the application's main widget,
    // which the application tells through the lookup; null without one.
    static QWidget* mainWidget();
    static void setMainWidgetLookup(MainWidgetLookup lookup);

private:
    int m_argumentCount = 1;
    char m_programName[1] = {'\0'};
    char* m_arguments[2] = {m_programName, nullptr};
    QApplication* m_created = nullptr;
    QApplication* m_application = nullptr;
};

// The error of a window command that finds no usable application.
inline constexpr const char* noGuiApplicationMessage =
    "Can't open a window: no Qt widget application runs on this thread";
