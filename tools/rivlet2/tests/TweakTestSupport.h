/*
 * Declares the helpers the tweak tests share. RecordingInterface stores a line in lines for seven
 * kinds of report: directories, single bools, float list entries, float and int entries, enum
 * entries and string values. Every other report is dropped, so a test can check only those kinds.
 * DebugCapture redirects Core's debug output into a buffer while it lives and restores the earlier
 * hook when destroyed.
 */
#pragma once
// Helpers shared by the tweak tests: a tweak interface that records every
// report as a line, and a capture of the debug output.
#include "rserver/tweaksystem.h"

#include <string>
#include <vector>

namespace TweakTest {

class RecordingInterface final : public RServer::TweakInterface {
public:
    // Public so a test can compare it directly; each recorded report appends one line, in call
    // order.
    std::vector<std::string> lines;

    void directory(const char* directory, const char* name) override;
    // Not recorded: a report of this kind leaves lines unchanged, as do the other inline empty
    // overrides.
    void boolList(const char*, const char*, std::span<const std::uint8_t>) override {}
    void boolListEntry(const char*, const char*, std::span<const std::uint8_t>) override {}
    void boolValue(const char* directory, const char* name, int value, int index) override;
    void boolEntry(const char*, const char*, int, int) override {}
    void floatList(const char*, const char*, int, RServer::FloatElementReader, const void*) override {}
    void floatListEntry(const char* directory, const char* name, float min, float max, int count,
                        RServer::FloatElementReader reader, const void* list) override;
    void floatValue(const char*, const char*, float, int) override {}
    void floatEntry(const char* directory, const char* name, float min, float max, float value,
                    int index) override;
    void intList(const char*, const char*, std::span<const int>) override {}
    void intListEntry(const char*, const char*, int, int, std::span<const int>) override {}
    void intValue(const char*, const char*, int, int) override {}
    void intEntry(const char* directory, const char* name, int min, int max, int value, int index) override;
    void enumList(const char*, const char*, std::span<const char* const>) override {}
    void enumValue(const char*, const char*, const char*, int) override {}
    void enumListEntry(const char*, const char*, std::span<const char* const>,
                       std::span<const char* const>) override {}
    void enumEntry(const char* directory, const char* name, std::span<const char* const> choices,
                   const char* value, int index) override;
    void stringList(const char*, const char*, std::span<const char* const>) override {}
    void stringValue(const char* directory, const char* name, const char* text, int index) override;
};

// Collects everything printed through Core::debugPrintf while it lives.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    // Not copyable, because a copy's destructor would restore the saved hook a second time.
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::string text() const;
    // Copies the whole capture under the lock on every call, so a polling loop pays for that copy
    // each round.
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }
};

} // namespace TweakTest
