#pragma once
// Applies the values of a tweak file to every registered tweak system, as if
// a client had sent them.
#include "rserver/rfile.h"

namespace RServer {

class Loader : public RFile::Loader {
public:
    static constexpr int maxDirectoryLength = 2048;

    explicit Loader(const char* fileName) : RFile::Loader(fileName) {}

    void setDirectory(const char* path) override;
    void intValue(const char* name, int value, bool hasRange, int min, int max) override;
    void intList(const char* name, int count, const int* values, bool hasRange, int min, int max) override;
    void floatValue(const char* name, float value, bool hasRange, float min, float max) override;
    void floatList(const char* name, int count, const float* values, bool hasRange, float min,
                   float max) override;
    void stringValue(const char* name, const char* text) override;
    void boolValue(const char* name, int value) override;

private:
    // Directory + "/" + name; false (with a message) when too long.
    bool buildPath(const char* name);

    char m_directory[maxDirectoryLength + 1] = {};
    bool m_directoryValid = true;
    char m_path[maxDirectoryLength + 1] = {};
};

// False when the file cannot be read.
bool loadTweakFile(const char* fileName);

} // namespace RServer
