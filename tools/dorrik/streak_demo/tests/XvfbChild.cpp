/*
 * Helpers that let a test run its own binary again under a private Xvfb server. startServer
 * launches Xvfb and reads back the display it chose; runUnderXvfb spawns this executable with a
 * gtest filter, a child flag, a fresh home and that display, waits for it, then stops the server
 * and deletes the home. spin pumps the Qt event loop for a wall-clock span, and
 * GridSceneCommandLine builds an argv-style array for the program.
 */
#include "XvfbChild.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <vector>

extern char** environ;

// Reads the executable's path from /proc/self/exe, which readlink does not null-terminate, hence
// the explicit length; yields an empty string on failure.
std::string selfPath()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

namespace {

// Starts Xvfb on a display it picks itself (-displayfd), so tests run side by
// side never race for a display number as "xvfb-run -a" does. The display
// number, or -1 when the server did not start.
int startServer(pid_t& server)
{
    int report[2];
    // Close-on-exec keeps the pipe out of Xvfb except through the duplicate made on fd 3.
    if (::pipe2(report, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // fd 3 matches the "-displayfd 3" argument, so Xvfb writes its display number into the pipe.
    posix_spawn_file_actions_adddup2(&actions, report[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                    const_cast<char*>("-screen"), const_cast<char*>("0"), const_cast<char*>("1280x1024x24"),
                    const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), nullptr};
    const int spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(report[1]);
    if (spawned != 0) {
        ::close(report[0]);
        return -1;
    }
    // The server writes the number and a line feed once it accepts clients.
    std::string text;
    char byte = 0;
    // Reads at most 16 bytes, stopping at the line feed; any read failure leaves byte without one.
    while (text.size() < 16 && ::read(report[0], &byte, 1) == 1 && byte != '\n')
        text.push_back(byte);
    ::close(report[0]);
    // Anything but digits ended by a line feed counts as a failed start, and the server is stopped
    // and reaped.
    if (byte != '\n' || text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        ::kill(server, SIGTERM);
        ::waitpid(server, nullptr, 0);
        return -1;
    }
    return std::stoi(text);
}

} // namespace

bool xvfbInstalled()
{
    return std::system("command -v Xvfb > /dev/null 2>&1") == 0;
}

// Returns the child's exit code, or -1 when Xvfb did not start, the child could not be spawned, or
// it did not exit normally.
int runUnderXvfb(const char* childFlag, const std::string& filter, const std::string& homeName,
                 const std::string& program)
{
    pid_t server = 0;
    const int display = startServer(server);
    if (display < 0)
        return -1;
    // A new home for every run: what an earlier run stored (its window's place
    // and size, its recent files) must not shape this one.
    const std::filesystem::path home =
        std::filesystem::path(::testing::TempDir()) / (homeName + "_" + std::to_string(::getpid()));
    std::error_code error;
    // Errors are collected into error and ignored; a failed create would surface later in the
    // child.
    std::filesystem::remove_all(home, error);
    std::filesystem::create_directories(home, error);
    std::vector<std::string> arguments = {program, "--gtest_filter=" + filter};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // These settings go first; inherited entries with the same names, and any XAUTHORITY, are left
    // out so the child only sees the private display and home.
    std::vector<std::string> variables = {std::string(childFlag) + "=1", "QT_QPA_PLATFORM=xcb", "HOME=" + home.string(),
                                          "XDG_CONFIG_HOME=" + (home / "config").string(), "RIVLET_PORT=0",
                                          "DISPLAY=:" + std::to_string(display)};
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        bool replaced = false;
        for (const char* name : {"QT_QPA_PLATFORM=", "HOME=", "XDG_CONFIG_HOME=", "DISPLAY=", "XAUTHORITY="})
            replaced = replaced || variable.rfind(name, 0) == 0;
        if (!replaced)
            variables.push_back(variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    int status = 0;
    // posix_spawn does no PATH search, so program must be a path such as the one selfPath gives.
    const bool started = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) == 0;
    if (started)
        ::waitpid(child, &status, 0);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    std::filesystem::remove_all(home, error);
    return started && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program's own path is copied into a null-terminated buffer that the object owns, so
// arguments[0] stays valid as long as the object lives.
GridSceneCommandLine::GridSceneCommandLine()
{
    const std::string self = selfPath();
    program.assign(self.begin(), self.end());
    program.push_back('\0');
    arguments[0] = program.data();
    arguments[1] = scene;
}

// Each processEvents call is limited to 20 ms, so the loop checks the timer often and overshoots
// by little.
void spin(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}
