/*
 * Takes the parser's reports and turns each into the setter calls a client request would make, on
 * every registered tweak system, through a NullTweakInterface instead of a session's interface.
 * setDirectory sets the directory that later names are joined to, and a directory that is too long
 * makes every value skipped until the next one. A system receives a value after its range, and for
 * lists after setLength.
 */
#include "rserver/tweakfile.h"

#include "riv/printable.h"
#include "rserver/tweaksystem.h"

#include <Core/Debug.h>

#include <cstring>

namespace RServer {

namespace {

constexpr EntryType intType = RIV::typeInt;
constexpr EntryType floatType = RIV::typeFloat;
// List types are the base type with the formList bit added.
constexpr EntryType intListType = RIV::typeInt | RIV::formList;
constexpr EntryType floatListType = RIV::typeFloat | RIV::formList;

} // namespace

void Loader::setDirectory(const char* path)
{
    // Leading slashes are dropped, so "/a/b" and "a/b" store the same directory and buildPath adds
    // the only separator.
    while (*path == '/')
        ++path;
    // m_directory holds maxDirectoryLength + 1 bytes, so any path that passes this test fits the
    // strcpy with its terminator. On failure an empty directory is stored and buildPath rejects
    // names until the next setDirectory.
    m_directoryValid = std::strlen(path) <= std::size_t(maxDirectoryLength);
    if (!m_directoryValid) {
        Core::debugPrintf("Tweak file: directory too long - its values are skipped\n");
        path = "";
    }
    std::strcpy(m_directory, path);
}

bool Loader::buildPath(const char* name)
{
    if (!m_directoryValid)
        return false;
    const std::size_t directoryLength = std::strlen(m_directory);
    const std::size_t nameLength = std::strlen(name);
    // With a 2040-byte directory, a 7-byte name gives exactly 2048 bytes, and the terminator fills
    // the last byte of m_path; an 8-byte name is rejected. An empty directory still gets the
    // separator, so "x" becomes "/x".
    if (directoryLength + 1 + nameLength > std::size_t(maxDirectoryLength)) {
        Core::debugPrintf("Tweak file: path too long - value skipped: %s\n", RIV::printable(name).c_str());
        return false;
    }
    std::memcpy(m_path, m_directory, directoryLength);
    m_path[directoryLength] = '/';
    std::memcpy(m_path + directoryLength + 1, name, nameLength + 1);
    return true;
}

void Loader::intValue(const char* name, int value, bool hasRange, int min, int max)
{
    if (!buildPath(name))
        return;
    NullTweakInterface interface;
    forEachTweakSystem([&](TweakSystem& system) {
        if (hasRange)
            system.setIntRange(interface, m_path, intType, min, max);
        // Index -1 marks a single value, not a list item.
        system.setInt(interface, m_path, intType, value, -1);
    });
}

void Loader::intList(const char* name, int count, const int* values, bool hasRange, int min, int max)
{
    if (!buildPath(name))
        return;
    NullTweakInterface interface;
    forEachTweakSystem([&](TweakSystem& system) {
        if (hasRange)
            system.setIntRange(interface, m_path, intListType, min, max);
        // The length is set before the items, which then go in at indices 0 to count-1.
        system.setLength(interface, m_path, count);
        for (int i = 0; i < count; ++i)
            system.setInt(interface, m_path, intListType, values[i], i);
    });
}

void Loader::floatValue(const char* name, float value, bool hasRange, float min, float max)
{
    if (!buildPath(name))
        return;
    NullTweakInterface interface;
    forEachTweakSystem([&](TweakSystem& system) {
        if (hasRange)
            system.setFloatRange(interface, m_path, floatType, min, max);
        system.setFloat(interface, m_path, floatType, value, -1);
    });
}

void Loader::floatList(const char* name, int count, const float* values, bool hasRange, float min, float max)
{
    if (!buildPath(name))
        return;
    NullTweakInterface interface;
    forEachTweakSystem([&](TweakSystem& system) {
        if (hasRange)
            system.setFloatRange(interface, m_path, floatListType, min, max);
        system.setLength(interface, m_path, count);
        for (int i = 0; i < count; ++i)
            system.setFloat(interface, m_path, floatListType, values[i], i);
    });
}

void Loader::stringValue(const char* name, const char* text)
{
    if (!buildPath(name))
        return;
    NullTweakInterface interface;
    forEachTweakSystem([&](TweakSystem& system) {
        // Strings and bools always use the plain typeString and typeBool and never take a range.
        system.setString(interface, m_path, RIV::typeString, text, -1);
    });
}

void Loader::boolValue(const char* name, int value)
{
    if (!buildPath(name))
        return;
    NullTweakInterface interface;
    forEachTweakSystem([&](TweakSystem& system) { system.setBool(interface, m_path, RIV::typeBool, value, -1); });
}

bool loadTweakFile(const char* fileName)
{
    // The loader lives only for this call, and the result is parse's.
    Loader loader(fileName);
    return loader.parse();
}

} // namespace RServer
