// Whole-program tests start themselves again on a virtual X display: the
// parent runs the child on an Xvfb server of its own and checks its exit status.
#pragma once

#include <QApplication>
#include <QList>
#include <QWidget>

#include <string>
#include <vector>

// The path of the running test program.
std::string selfPath();

// Whether the virtual X server is installed.
bool xvfbInstalled();

// Runs program (this test program by default) with the tests of filter on a
// virtual X server of its own, in the xcb platform with the environment
// variable childFlag set and a new, empty home named after homeName, removed
// afterwards; the child's exit status, or -1.
int runUnderXvfb(const char* childFlag, const std::string& filter, const std::string& homeName,
                 const std::string& program = selfPath());

// The command line of the demo on its grid scene, run from this test
// program; the application keeps references to count and arguments.
struct GridSceneCommandLine {
    GridSceneCommandLine();

    std::vector<char> program;
    char scene[18] = "graphics|grid.lum";
    char* arguments[3] = {};
    int count = 2;
};

// Handles events for the given time.
void spin(int milliseconds);

// The first widget of class T in any top-level window, or null.
template <class T>
T* findInWindows()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const QList<T*> found = top->findChildren<T*>();
        if (!found.isEmpty())
            return found.front();
    }
    return nullptr;
}
