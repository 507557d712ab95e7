/*
 * Holds the system commands. exit sets the owner's errorFlag. abort runs an optional process-wide
 * hook and ends the process. fatal reports joined text as an error, and msg prints joined text
 * under a section named by its category. system spawns an external program with posix_spawnp and
 * waits for it. time records a steady-clock start in execute and prints the elapsed time when
 * undone, which the destructor also triggers when beginUndo allows.
 */
#include "malvor/witness/general/SystemWitnesses.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// One hook for the whole process, shared by every AbortWitness and replaced through
// setShutdownHook.
AbortWitness::ShutdownHook shutdownHook = nullptr;

struct ClockReading {
    int seconds = 0;
    int microseconds = 0;
};

ClockReading readClock() {
    // Only differences between readings mean anything, since the steady clock's epoch is
    // unspecified. 12345678 microseconds split into 12 seconds and 345678 microseconds.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const long long micro = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    return {static_cast<int>(micro / 1000000), static_cast<int>(micro % 1000000)};
}

}  // namespace

// ---- exit

void ExitWitness::work() {
    // Only sets the owner's errorFlag; work itself returns normally.
    owner.errorFlag = true;
}

WitnessInfo ExitWitness::makeInfo(Malvor& owner) {
    return generalInfo<ExitWitness>(owner, "exit",
                                    "Quits the current scrivance (less aggressive version of abort)",
                                    "system");
}

// ---- abort

AbortWitness::AbortWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_exitCode);
}

AbortWitness::ShutdownHook AbortWitness::setShutdownHook(ShutdownHook hook) {
    const ShutdownHook previous = shutdownHook;
    shutdownHook = hook;
    // Returns the old hook so a caller can put it back.
    return previous;
}

void AbortWitness::work() {
    // The hook runs first because std::exit does not return.
    if (shutdownHook)
        shutdownHook();
    std::exit(m_exitCode.value);
}

WitnessInfo AbortWitness::makeInfo(Malvor& owner) {
    return generalInfo<AbortWitness>(
        owner, "abort",
        "Terminates the Malvor process with extreme prejudice (more aggressive version of exit)", "system");
}

// ---- fatal

FatalWitness::FatalWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_str);
    addParameter(m_join);
}

void FatalWitness::work() {
    // Passed through "%s" so a percent sign in the text is not read as a format.
    error("%s", joinStrings(m_str, m_join.value).c_str());
}

WitnessInfo FatalWitness::makeInfo(Malvor& owner) {
    return generalInfo<FatalWitness>(owner, "fatal", "Aborts Malvor, printing an error message", "system");
}

// ---- msg

MsgWitness::MsgWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_str);
    addParameter(m_category);
    addParameter(m_join);
    addParameter(m_verbose);
}

void MsgWitness::work() {
    const std::string text = joinStrings(m_str, m_join.value);
    // The section is named by "category" and lasts until work returns.
    SectionScope scope(owner.messageOutput, StringToken(m_category.value));
    if (m_verbose.value)
        printVerbose("%s", text.c_str());
    else
        print("%s", text.c_str());
}

WitnessInfo MsgWitness::makeInfo(Malvor& owner) {
    return generalInfo<MsgWitness>(owner, "msg", "Displays output messages", "system");
}

// ---- system

SystemWitness::SystemWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_argv);
    addParameter(m_fatalErrors);
}

// A failure stops the script when "fatal_errors" is set; otherwise it is
// only reported and the result stays false.
void SystemWitness::fail(const std::string& text) {
    if (m_fatalErrors.value)
        error("%s", text.c_str());
    else
        print("%s", text.c_str());
}

void SystemWitness::work() {
    m_result.value = false;
    // A missing or empty program is always an error, even when fatal_errors is off.
    if (m_argv.size() == 0 || m_argv.items.front().value.empty()) {
        error("system() needs a program to run");
        return;
    }
    // One element is a command line for the shell; more are the program and
    // its exact arguments, run without one.
    std::string shell = "/bin/sh", dashC = "-c";
    std::vector<char*> arguments;
    // ["ls -l"] becomes /bin/sh -c "ls -l". ["ls", "-l"] runs ls directly with one argument, found
    // through PATH by posix_spawnp. The pointers refer into shell, dashC and m_argv's strings,
    // which all outlive the spawn.
    if (m_argv.size() == 1) {
        arguments.push_back(shell.data());
        arguments.push_back(dashC.data());
    }
    for (stringVariable& element : m_argv.items)
        arguments.push_back(element.value.data());
    arguments.push_back(nullptr);
    const char* const program = arguments.front();

    // The program writes to the same terminal: our buffered lines go first.
    std::fflush(stdout);
    pid_t child = 0;
    // posix_spawnp returns its error number instead of setting errno, hence strerror(failure).
    const int failure = posix_spawnp(&child, program, nullptr, nullptr, arguments.data(), environ);
    if (failure != 0) {
        fail(std::string("system() can't start ") + program + ": " + std::strerror(failure));
        return;
    }
    int status = 0;
    // Waits again when a signal interrupts waitpid. Any other failure is reported and the result
    // stays false.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            fail(std::string("system() lost ") + program + ": " + std::strerror(errno));
            return;
        }
    }
    if (WIFSIGNALED(status)) {
        fail(std::string("system() ") + program + " was killed by signal " +
             std::to_string(WTERMSIG(status)));
        return;
    }
    // -1 covers a status that is neither a normal exit nor a signal. The result is true only for
    // exit code 0. A non-zero code is reported only when fatal_errors is set.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_result.value = code == 0;
    if (code != 0 && m_fatalErrors.value)
        error("system() exit code %d", code);
}

WitnessInfo SystemWitness::makeInfo(Malvor& owner) {
    return generalInfo<SystemWitness>(owner, "system", "ANSI style system() call", "system");
}

// ---- time

TimeWitness::TimeWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_message);
}

TimeWitness::~TimeWitness() {
    // Runs undo from the destructor only when beginUndo returns true, then closes with finishUndo.
    if (!beginUndo())
        return;
    undo();
    finishUndo();
}

void TimeWitness::execute(StatementList* block) {
    // The start is taken before the base execute runs the block. done is set after it returns.
    const ClockReading start = readClock();
    m_startSeconds = start.seconds;
    m_startMicroseconds = start.microseconds;
    GeneralWitness::execute(block);
    done = true;
}

void TimeWitness::undo() {
    const ClockReading now = readClock();
    int seconds = now.seconds - m_startSeconds;
    int fraction = now.microseconds - m_startMicroseconds;
    // Borrows a second when the microseconds go negative. From 5.900000 to 7.100000, seconds is 2
    // and the fraction is -800000, which becomes 1 and 200000, printed as "1.200000s" right after
    // the message.
    if (fraction < 0) {
        --seconds;
        fraction += 1000000;
    }
    print("%s%d.%06ds", m_message.value.c_str(), seconds, fraction);
    GeneralWitness::undo();
}

WitnessInfo TimeWitness::makeInfo(Malvor& owner) {
    return generalInfo<TimeWitness>(owner, "time",
                                    "Provides statistics for a chapter of scrivance, such as duration",
                                    "system", false, true);
}
