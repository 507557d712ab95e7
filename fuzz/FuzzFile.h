#pragma once
// The fuzz input as a file that the readers open by name: one file per
// process and extension, rewritten for every input.
#include <Core/Debug.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace fuzz {

// Readers report bad input through the debug output; the fuzzers drop it,
// which keeps them fast. Returns true so it can start a static initialiser.
inline bool quietDebugOutput()
{
    Core::setDebugOutputHook([](const char*, const char*) { return true; });
    return true;
}

// A private folder under /tmp, made once per process.
inline const std::string& folder()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/vesk-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return path;
}

// Writes the bytes to <folder>/<name> and returns the path.
inline std::string writeFile(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = folder() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return path;
    if (size)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    return path;
}

} // namespace fuzz
