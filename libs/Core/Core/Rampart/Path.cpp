/*
 * Splits a path into elements and rebuilds it in normalised form. A relative path is resolved
 * against the current() record. set first joins a relative path onto current() with a backslash.
 * It then walks the text one element at a time, skipping empty and "." elements and letting ".."
 * cancel the previous kept element. Kept elements are packed into one shared text buffer and
 * addressed through a pointer array, and the normalised record is rebuilt from them. The free
 * helpers treat both slash kinds as separators and judge a path absolute by its first non-space
 * character.
 */
#include "Core/Rampart/Path.h"

#include "Core/Utf8.h"

#include <cstring>

namespace Core {

cPath::cPath()
    : m_current(m_currentText, bufferSize, false), m_normalised(m_normalisedText, bufferSize, false)
{
    // All three buffers start empty, so current(), normalised() and set() read terminated text
    // before any path is set.
    m_currentText[0] = '\0';
    m_normalisedText[0] = '\0';
    m_elementText[0] = '\0';
}

const char* cPath::element(int index) const
{
    // Any index outside 0..count()-1 yields the shared empty text rather than null; before any set
    // every index is out of range.
    if (index < 0 || index >= m_count)
        return emptyText;
    return m_elements[index];
}

void cPath::set(const char* path)
{
    // A null path is read as empty, so set(nullptr) normalises the current directory itself.
    const char* const source = path ? path : emptyText;
    char fullText[bufferSize];
    fullText[0] = '\0';
    cRefString full(fullText, bufferSize, false);
    // fullText was cleared first, so input too long for the 256-byte buffer leaves full empty
    // rather than half-copied.
    if (isAbsolutePath(source)) {
        full.assignIfFits(source);
    } else {
        full.assignIfFits(m_current.text());
        full.append("\\");
        full.append(source);
    }

    // Elements past the last slot are counted, so ".." cancels them first.
    m_count = 0;
    // dropped counts elements discarded for lack of slots or bytes; used is the next free byte in
    // m_elementText.
    int dropped = 0;
    int used = 0;
    const char* p = skipSeparators(full.text());
    for (;;) {
        // Leading spaces of each element are skipped, but spaces before the next separator stay
        // part of it.
        p = skipSpaces(skipSeparators(p));
        if (!*p)
            break;
        const char* end = findSeparator(p);
        const int length = static_cast<int>(end - p);
        const char* element = p;
        p = end;
        if (length == 0)
            continue;
        if (length == 1 && element[0] == '.')
            continue;
        // E.g. "a\b\..\c" keeps a and b, ".." pops b, and c takes b's bytes, so normalised()
        // becomes "\a\c".
        if (length == 2 && element[0] == '.' && element[1] == '.') {
            if (dropped > 0) {
                --dropped;
            } else if (m_count > 0) {
                --m_count;
                // Rewinding used to the popped element's start lets the next element reuse its
                // bytes.
                used = static_cast<int>(m_elements[m_count] - m_elementText);
            }
            continue;
        }
        // The +1 is the terminator stored after each element.
        if (m_count == maxElements || used + length + 1 > bufferSize) {
            ++dropped;
            continue;
        }
        std::memcpy(m_elementText + used, element, static_cast<std::size_t>(length));
        m_elementText[used + length] = '\0';
        m_elements[m_count++] = m_elementText + used;
        used += length + 1;
    }

    // With no elements left the normalised text is just "\".
    m_normalised.assignIfFits("\\");
    for (int i = 0; i < m_count; ++i) {
        if (i > 0)
            m_normalised.append("\\");
        m_normalised.append(m_elements[i]);
    }
}

// Edits the record in place rather than through set. An absolute path replaces it, ".." cuts at
// the last backslash (or empties it when there is none), and "." does nothing. Any other path is
// appended after a backslash only when the whole result fits the capacity.
void changePath(cRefString& string, const char* path)
{
    if (!path || !*path)
        return;
    if (isAbsolutePath(path)) {
        string.assignIfFits(path);
        return;
    }
    if (std::strcmp(path, "..") == 0) {
        if (!string.buffer() || string.capacity() < 0)
            return;
        char* last = std::strrchr(string.buffer(), '\\');
        *(last ? last : string.buffer()) = '\0';
        return;
    }
    if (std::strcmp(path, ".") == 0)
        return;
    // Length, backslash, path and terminator: "a" followed by "b" needs 1 + 1 + 1 + 1 = 4 bytes.
    const int needed = string.length() + 1 + strLength(path) + 1;
    if (needed > string.capacity())
        return;
    string.append("\\");
    string.append(path);
}

const char* skipSpaces(const char* text)
{
    const char* p = text;
    for (;;) {
        const char* at = p;
        // Each step decodes one whole UTF-8 character, so a multi-byte space is skipped entirely
        // and the returned pointer is always at a character start.
        if (!*p || !isSpace(utf8Next(p)))
            return at;
    }
}

const char* skipSeparators(const char* text)
{
    while (isSeparator(static_cast<unsigned char>(*text)))
        ++text;
    return text;
}

const char* findSeparator(const char* text)
{
    while (*text && !isSeparator(static_cast<unsigned char>(*text)))
        ++text;
    return text;
}

bool isSeparator(int byte)
{
    return byte == '\\' || byte == '/';
}

bool isAbsolutePath(const char* text)
{
    // Null text is not absolute; leading spaces are ignored, so " \a" and " /a" both count as
    // absolute.
    return text && isSeparator(static_cast<unsigned char>(*skipSpaces(text)));
}

} // namespace Core
