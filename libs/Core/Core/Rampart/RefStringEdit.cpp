// In-place edits, searches and pieces of string records.
#include "Core/Rampart/RefString.h"

#include "Core/Utf8.h"

#include <cstring>

namespace Core {

namespace {

// Decodes the set one code point at a time, so a multi-byte character in the set matches as a
// whole; a null set matches nothing.
bool inSet(const char* set, int c)
{
    const char* s = set ? set : emptyText;
    while (*s) {
        if (utf8Next(s) == c)
            return true;
    }
    return false;
}

// Replaces every character that `matches` accepts by `to`.
template <class Match>
int replaceMatching(cRefString& record, int to, GrowCallback grow, Match matches)
{
    // Views and records with no buffer are left alone and report 0 replacements.
    if (!record.buffer() || record.capacity() < 0)
        return 0;
    char encoded[8];
    const int newLength = utf8Encode(encoded, to);
    int replaced = 0;
    int offset = 0;
    int length = record.length();
    // length is updated after each replacement, so the text is never measured again mid-loop.
    while (offset < length) {
        const char* at = record.buffer() + offset;
        const char* after = at;
        const int c = utf8Decode(at, after);
        const int oldLength = static_cast<int>(after - at);
        if (!matches(c)) {
            offset += oldLength;
            continue;
        }
        // The size change for one replacement: replacing 'é' (2 bytes) by 'e' (1 byte) gives -1.
        const int delta = newLength - oldLength;
        // Room is checked again at every match, so a shortfall partway through returns -1 and
        // keeps the replacements already made.
        if (length + delta + 1 > record.capacity()) {
            if (!grow)
                return -1;
            grow(record, length + delta);
            if (!record.buffer() || length + delta + 1 > record.capacity())
                return -1;
        }
        char* text = record.buffer();
        // Moves the tail, terminator included, so the new encoding fits exactly where the old one
        // was.
        if (delta != 0)
            std::memmove(text + offset + newLength, text + offset + oldLength,
                         static_cast<std::size_t>(length - offset - oldLength) + 1);
        std::memcpy(text + offset, encoded, static_cast<std::size_t>(newLength));
        length += delta;
        // Stepping past the written bytes keeps a replacement from being matched again, e.g. when
        // replacing 'a' by 'a'.
        offset += newLength;
        ++replaced;
    }
    return replaced;
}

} // namespace

int cRefString::replaceChar(int from, int to, GrowCallback grow)
{
    return replaceMatching(*this, to, grow, [from](int c) { return c == from; });
}

int cRefString::replaceAnyOf(const char* set, int to, GrowCallback grow)
{
    return replaceMatching(*this, to, grow, [set](int c) { return inSet(set, c); });
}

void cRefString::truncate(int n)
{
    if (!m_text || m_capacity < 0)
        return;
    const int oldLength = length();
    // Negative n counts from the end: n = -2 on "hello" cuts at 5 - 2 = 3, leaving "hel".
    const int cut = n >= 0 ? utf8ByteOffset(m_text, n) : utf8ByteOffset(m_text, utf8Length(m_text) + n);
    if (cut >= oldLength)
        return;
    // The cut tail is zero-filled rather than only terminated, clearing the old bytes up to the
    // former length.
    std::memset(m_text + cut, 0, static_cast<std::size_t>(oldLength - cut));
}

void cRefString::trimLeft()
{
    if (!m_text || m_capacity < 0)
        return;
    const char* p = m_text;
    // Bytes are tested one at a time, so only single-byte spaces are trimmed.
    while (*p && isSpace(static_cast<unsigned char>(*p)))
        ++p;
    if (p != m_text)
        std::memmove(m_text, p, std::strlen(p) + 1);
}

void cRefString::trimRight()
{
    if (!m_text || m_capacity < 0)
        return;
    int end = length();
    while (end > 0 && isSpace(static_cast<unsigned char>(m_text[end - 1])))
        m_text[--end] = '\0';
}

int cRefString::find(int codePoint, int from) const
{
    if (!m_text)
        return -1;
    const char* p = m_text;
    // index counts code points, so both from and the result are code-point positions.
    for (int index = 0; *p; ++index) {
        const int c = utf8Next(p);
        if (index >= from && c == codePoint)
            return index;
    }
    return -1;
}

int cRefString::findLast(int codePoint) const
{
    int found = -1;
    if (!m_text)
        return -1;
    const char* p = m_text;
    // Walks the whole text, keeping the index of the last match.
    for (int index = 0; *p; ++index) {
        if (utf8Next(p) == codePoint)
            found = index;
    }
    return found;
}

cGenString cRefString::mid(int index, int count) const
{
    // text() keeps a record with no buffer from giving a null start; the copy is not growable.
    return cGenString(text() + utf8ByteOffset(text(), index), count, false);
}

cArray<cGenString> cRefString::split(int separator) const
{
    if (isEmpty())
        return cArray<cGenString>();
    // Pieces are one more than the separators: "a,b," splits into "a", "b" and "".
    int pieces = 1;
    const char* p = m_text;
    while (*p) {
        if (utf8Next(p) == separator)
            ++pieces;
    }
    cArray<cGenString> result(pieces);
    // A short array means allocation failed; its elements are returned empty.
    if (result.count() != pieces)
        return result;
    int piece = 0;
    const char* start = m_text;
    p = m_text;
    for (;;) {
        const char* at = p;
        const bool end = !*p;
        // The end of the text is treated as a final separator, so the last piece is written too.
        const int c = end ? 0 : utf8Next(p);
        if (!end && c != separator)
            continue;
        const int bytes = static_cast<int>(at - start);
        cGenString& element = result[piece++];
        // setCapacity gives bytes + 1, room for the piece and its terminator; an empty piece gets
        // only the terminator.
        element.setCapacity(bytes);
        if (bytes > 0 && element.buffer()) {
            std::memcpy(element.buffer(), start, static_cast<std::size_t>(bytes));
            element.buffer()[bytes] = '\0';
        }
        if (end)
            break;
        start = p;
    }
    return result;
}

} // namespace Core
