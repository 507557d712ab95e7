#include "XvfbChild.h"

#include <QApplication>
#include <QElapsedTimer>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

std::string selfPath()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

int runUnderXvfb(const char* childFlag, const std::string& filter, const std::string& home,
                 const std::string& program)
{
    std::vector<std::string> arguments = {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", program,
                                          "--gtest_filter=" + filter};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = {std::string(childFlag) + "=1", "QT_QPA_PLATFORM=xcb", "HOME=" + home,
                                          "XDG_CONFIG_HOME=" + home + "/config", "RIVLET_PORT=0"};
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("QT_QPA_PLATFORM=", 0) != 0 && variable.rfind("HOME=", 0) != 0 &&
            variable.rfind("XDG_CONFIG_HOME=", 0) != 0)
            variables.push_back(variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "xvfb-run", nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

GridSceneCommandLine::GridSceneCommandLine()
{
    const std::string self = selfPath();
    program.assign(self.begin(), self.end());
    program.push_back('\0');
    arguments[0] = program.data();
    arguments[1] = scene;
}

void spin(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}
