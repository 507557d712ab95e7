#pragma once

#include "malvor/Malvor.h"
#include "malvor/StatementList.h"
#include "oss_factory.h"
#include "scene/base/MessageOutput.h"

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <vector>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

extern char** environ;

namespace malvortest {

// An interpreter whose own output forwards every shown line to a string.
struct Session {
    StringMessageOutput captured;
    Malvor malvor{"", nullptr, false};

    Session() {
        ossInit();
        malvor.ownOutput().forward = &captured;
    }

    // Compiles and runs; false when either reported an error.
    bool run(const std::string& text, const std::string& fileName = "") {
        std::unique_ptr<StatementList> program = malvor.compile(fileName, text, "test");
        return program && malvor.run(program.get());
    }

    std::string text() const { return captured.text(); }
    bool shows(const std::string& line) const { return captured.text().find(line) != std::string::npos; }

    std::string variable(const char* name) const {
        const Variable* const value = malvor.variables.get(StringToken(name));
        return value ? value->toString() : "<unset>";
    }
    std::string typeOf(const char* name) const {
        const Variable* const value = malvor.variables.get(StringToken(name));
        return value ? value->typeName() : "<unset>";
    }
};

// A scratch directory under /tmp removed with its files at the end.
struct TempDir {
    std::string path;

    TempDir() {
        char pattern[] = "/tmp/malvor-test-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string write(const std::string& name, const std::string& content) const {
        const std::string file = path + "/" + name;
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
};

struct Outcome {
    int status = -1;
    std::string output;
};

// Runs a program with an argument vector; standard output and error go to
// one file in the directory. A program killed by a signal gives status -1.
inline Outcome runProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const TempDir& dir) {
    const std::string outputPath = dir.path + "/program.out";
    std::vector<std::string> storage = arguments;
    storage.insert(storage.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    Outcome outcome;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream file(outputPath);
    std::stringstream text;
    text << file.rdbuf();
    outcome.output = text.str();
    return outcome;
}

#ifdef MALVOR_PROGRAM
// Runs the malvor program.
inline Outcome runProgram(const std::vector<std::string>& arguments, const TempDir& dir) {
    return runProgram(MALVOR_PROGRAM, arguments, dir);
}
#endif

}  // namespace malvortest
