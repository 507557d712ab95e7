#pragma once

#include "malvor/Malvor.h"
#include "malvor/StatementList.h"
#include "oss_factory.h"
#include "scene/base/MessageOutput.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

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

}  // namespace malvortest
