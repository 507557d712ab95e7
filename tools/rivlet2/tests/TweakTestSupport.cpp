/*
 * Implements the shared test helpers. RecordingInterface turns each report it handles into one
 * line of the form directory|name|kind and values. DebugCapture installs a hook on Core's debug
 * output that appends each printed text to one shared string, guarded by a mutex against text().
 * All captures share that string, so only one should live at a time.
 */
#include "TweakTestSupport.h"

#include <Core/Debug.h>

#include <mutex>

namespace TweakTest {

namespace {

std::mutex captureMutex;
std::string captured;
Core::DebugOutputHook previousHook = nullptr;

// Appends the printed text unchanged; the first argument is ignored.
bool captureHook(const char*, const char* text)
{
    const std::lock_guard lock(captureMutex);
    captured += text;
    return false;
}

// For example, directory "a" and name "b" give "a|b|".
std::string entryLine(const char* directory, const char* name)
{
    return std::string(directory) + "|" + name + "|";
}

} // namespace

void RecordingInterface::directory(const char* directory, const char* name)
{
    lines.push_back(entryLine(directory, name) + "dir");
}

void RecordingInterface::boolValue(const char* directory, const char* name, int value, int index)
{
    lines.push_back(entryLine(directory, name) + "bool " + std::to_string(value) + " " + std::to_string(index));
}

void RecordingInterface::floatListEntry(const char* directory, const char* name, float min, float max,
                                        int count, RServer::FloatElementReader reader, const void* list)
{
    // std::to_string prints a float with six decimals, so the ends appear as, for example,
    // 0.000000 1.000000; each element is fetched through reader.
    std::string line = entryLine(directory, name) + "floats " + std::to_string(min) + " " +
                       std::to_string(max) + " :";
    for (int i = 0; i < count; ++i)
        line += " " + std::to_string(reader(list, i));
    lines.push_back(line);
}

void RecordingInterface::floatEntry(const char* directory, const char* name, float min, float max, float value,
                                    int index)
{
    lines.push_back(entryLine(directory, name) + "float " + std::to_string(min) + " " + std::to_string(max) +
                    " " + std::to_string(value) + " " + std::to_string(index));
}

void RecordingInterface::intEntry(const char* directory, const char* name, int min, int max, int value,
                                  int index)
{
    lines.push_back(entryLine(directory, name) + "int " + std::to_string(min) + " " + std::to_string(max) + " " +
                    std::to_string(value) + " " + std::to_string(index));
}

void RecordingInterface::enumEntry(const char* directory, const char* name, std::span<const char* const> choices,
                                   const char* value, int index)
{
    // The choices are printed in order, then "= value index"; for example, choices one and two
    // with value two at index 1 give "enum one two = two 1".
    std::string line = entryLine(directory, name) + "enum";
    for (const char* choice : choices)
        line += std::string(" ") + choice;
    lines.push_back(line + " = " + value + " " + std::to_string(index));
}

void RecordingInterface::stringValue(const char* directory, const char* name, const char* text, int index)
{
    lines.push_back(entryLine(directory, name) + "string " + text + " " + std::to_string(index));
}

DebugCapture::DebugCapture()
{
    const std::lock_guard lock(captureMutex);
    // Clearing first means text() returns only what was printed while this capture lives.
    captured.clear();
    // The hook that was in place before is saved here and put back by the destructor.
    previousHook = Core::setDebugOutputHook(captureHook);
}

DebugCapture::~DebugCapture()
{
    Core::setDebugOutputHook(previousHook);
}

std::string DebugCapture::text() const
{
    const std::lock_guard lock(captureMutex);
    return captured;
}

} // namespace TweakTest
