#pragma once
// Helpers shared by the image library's tests.
#include <string>
#include <vector>

namespace pixelgroveTest {

// A directory under /tmp removed with its files when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs Debian's Python on a script text with the given arguments (no shell);
// returns its standard output, and sets ok to whether it exited with 0.
std::string runPython(const std::string& script, const std::vector<std::string>& arguments, bool& ok);

bool writeFile(const std::string& path, const void* data, size_t size);
std::vector<unsigned char> readFile(const std::string& path);

// Collects what the library prints through the core debug output.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    const std::string& text() const;
    void clear();
};

} // namespace pixelgroveTest
