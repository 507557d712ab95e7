#pragma once
// A path split into at most 16 elements and rebuilt normalised, with "\" as
// the separator of the rebuilt text; "\" and "/" both split.
#include "Core/Rampart/RefString.h"

namespace Core {

class cPath {
public:
    static constexpr int bufferSize = 256;
    static constexpr int maxElements = 16;

    cPath();
    cPath(const cPath&) = delete;
    cPath& operator=(const cPath&) = delete;

    // Relative paths are taken from current(). Elements past the sixteenth
    // are dropped.
    void set(const char* path);

    cRefString& current() { return m_current; }
    const cRefString& current() const { return m_current; }
    const cRefString& normalised() const { return m_normalised; }
    int count() const { return m_count; }
    const char* element(int index) const;

private:
    char m_currentText[bufferSize];
    char m_normalisedText[bufferSize];
    cRefString m_current;
    cRefString m_normalised;
    char m_elementText[bufferSize];
    const char* m_elements[maxElements];
    int m_count = 0;
};

// Changes a path held in a fixed record (never grows it).
void changePath(cRefString& string, const char* path);

const char* skipSpaces(const char* text);
const char* skipSeparators(const char* text);
const char* findSeparator(const char* text);
bool isSeparator(int byte);
bool isAbsolutePath(const char* text);

} // namespace Core
