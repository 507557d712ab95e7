/*
 * Shared helpers for the scene tests: a scratch directory that lives as long as its owner,
 * whole-file binary read and write, and a shell runner that captures combined output. The
 * directory is made once in the constructor and removed recursively in the destructor, so tests
 * build paths with file() and never clean up after themselves.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A temporary folder removed with the fixture.
class SceneTempDir {
public:
    SceneTempDir() {
        char pattern[] = "/tmp/scene_test_XXXXXX";
        // mkdtemp fills in the XXXXXX in place and returns null on failure; then m_path stays
        // empty and the destructor removes nothing.
        const char* const made = mkdtemp(pattern);
        if (made)
            m_path = made;
    }
    ~SceneTempDir() {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs a shell command with standard error folded into standard output;
// returns its exit status and collects the output.
inline int runCommand(const std::string& command, std::string& output) {
    output.clear();
    // Appending 2>&1 folds standard error into the captured text.
    FILE* const pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    // pclose returns the raw wait status of the shell, not a decoded exit code; -1 means the pipe
    // could not be opened.
    return pclose(pipe);
}
