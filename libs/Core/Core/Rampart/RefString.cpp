/*
 * Implements the string record's storage rules and its copy, append, replace and format
 * operations. Each write checks the byte size it needs, terminator included, against m_capacity; a
 * view's capacity of -1 fails every such check. When room runs out, an operation either returns
 * the needed size with nothing changed or calls the grow callback. In that case it re-reads the
 * buffer, which may have moved. replace first copies a source that lies inside its own buffer,
 * using a scratch copy kept on the stack when small, before it grows the buffer or shifts the
 * tail.
 */
#include "Core/Rampart/RefString.h"

#include "Core/Printf.h"
#include "Core/Utf8.h"

#include <cstring>

namespace Core {

namespace {
// Backs emptyText, so every empty read points at the same single terminator byte.
const char s_emptyText[1] = {'\0'};

std::size_t size(int bytes)
{
    return static_cast<std::size_t>(bytes);
}

// A copy of a byte range, kept on the stack when small.
class TextCopy {
public:
    TextCopy(const char* text, int length)
    {
        // Lengths under 256 use the local array, which still has a byte for the terminator (length
        // 255 ends at index 255); longer ones are copied to the heap.
        m_text = length < static_cast<int>(sizeof(m_local)) ? m_local
                                                            : static_cast<char*>(Core::allocUntagged(size(length) + 1));
        // If the heap allocation fails, the copy falls back to empty text rather than null, so
        // text() is always terminated.
        if (!m_text) {
            m_length = 0;
            m_text = m_local;
        } else {
            m_length = length;
            std::memcpy(m_text, text, size(length));
        }
        m_text[m_length] = '\0';
    }
    ~TextCopy()
    {
        // Only heap copies are freed; the local array goes with the object.
        if (m_text != m_local)
            Core::free(m_text);
    }
    TextCopy(const TextCopy&) = delete;
    TextCopy& operator=(const TextCopy&) = delete;

    const char* text() const { return m_text; }
    int length() const { return m_length; }

private:
    char m_local[256];
    char* m_text;
    int m_length;
};

} // namespace

const char* const emptyText = s_emptyText;

cRefString::cRefString(const char* text) : m_text(const_cast<char*>(text)), m_capacity(-1), m_flags(0) {}

// sized is always set here; ownsBuffer alone decides whether the destructor frees the buffer.
cRefString::cRefString(char* buffer, int capacity, bool owns)
    : m_text(buffer), m_capacity(capacity), m_flags(sized | (owns ? ownsBuffer : 0u))
{
}

cRefString::~cRefString()
{
    if (m_flags & ownsBuffer)
        Core::free(m_text);
}

void cRefString::release()
{
    // Frees the buffer whatever ownsBuffer says, then resets every field, so the record ends with
    // no text and no flags.
    Core::free(m_text);
    m_text = nullptr;
    m_capacity = 0;
    m_flags = 0;
}

void cRefString::clear()
{
    // Drops the buffer pointer without freeing it and clears the ownership, growable and sized
    // flags.
    m_text = nullptr;
    m_capacity = 0;
    m_flags &= ~(ownsBuffer | growable | sized);
}

int cRefString::length() const
{
    return m_text ? static_cast<int>(std::strlen(m_text)) : 0;
}

int cRefString::charCount() const
{
    return utf8Length(m_text);
}

// Bytes of text the record can hold: capacity less the terminator for a buffer (capacity 256 gives
// 255), the current length for a view, 0 with no text.
int cRefString::room() const
{
    if (!m_text)
        return 0;
    if (m_capacity < 0)
        return length();
    return m_capacity - 1;
}

void cRefString::setGrowable(bool on)
{
    if (on)
        m_flags |= growable;
    else
        m_flags &= ~growable;
}

const char* cRefString::charPointer(int index) const
{
    if (!m_text)
        return emptyText;
    return m_text + utf8ByteOffset(m_text, index);
}

int cRefString::assign(const cRefString& other, GrowCallback grow)
{
    return assign(other.m_text, grow);
}

int cRefString::assign(const char* text, GrowCallback grow)
{
    // Index 0 with count -1 is the whole-text case of replace, so assign overwrites everything
    // with all of text.
    return replace(0, -1, text, 0, -1, grow);
}

int cRefString::append(const cRefString& other, GrowCallback grow)
{
    return append(other.m_text, grow);
}

int cRefString::append(const char* text, GrowCallback grow)
{
    const int otherLength = strLength(text);
    const int ownLength = length();
    // The needed size counts the terminator: "ab" plus "cde" needs 6 bytes; against a view's -1
    // capacity it always exceeds.
    const int needed = ownLength + otherLength + 1;
    if (needed > m_capacity) {
        if (!grow)
            return needed;
        // The text may lie in this buffer, which growing can move.
        const bool inside = text && m_text && text >= m_text && text < m_text + ownLength + 1;
        // The offset is taken before growing because growing may move the buffer and leave text
        // pointing at freed memory.
        const long offset = inside ? text - m_text : 0;
        grow(*this, ownLength + otherLength);
        if (inside)
            text = m_text + offset;
        if (m_text && needed > m_capacity)
            return needed;
    }
    if (!m_text || otherLength == 0)
        return 0;
    // memmove, because text may be part of this same buffer.
    std::memmove(m_text + ownLength, text, size(otherLength));
    m_text[ownLength + otherLength] = '\0';
    return 0;
}

bool cRefString::assignIfFits(const char* text)
{
    const int textLength = strLength(text);
    // Null text counts as length 0 and writes only a terminator; a view's -1 capacity refuses any
    // text.
    if (!m_text || textLength + 1 > m_capacity)
        return false;
    std::memmove(m_text, text ? text : emptyText, size(textLength) + 1);
    return true;
}

int cRefString::appendChar(int codePoint, GrowCallback grow)
{
    char encoded[8];
    // utf8Encode returns the number of bytes written, which is where the terminator goes.
    encoded[utf8Encode(encoded, codePoint)] = '\0';
    return append(encoded, grow);
}

int cRefString::appendChar(char byte)
{
    const char single[2] = {byte, '\0'};
    return append(single, nullptr);
}

int cRefString::replace(int index, int count, const cRefString& source, int sourceIndex, int sourceCount,
                        GrowCallback grow)
{
    return replace(index, count, source.m_text, sourceIndex, sourceCount, grow);
}

int cRefString::replace(int index, int count, const char* source, int sourceIndex, int sourceCount,
                        GrowCallback grow)
{
    // The replaced byte range of this text.
    const bool whole = m_text && index == 0 && count == -1;
    int oldLength = 0;
    int rangeStart = 0;
    int rangeLength = 0;
    if (whole) {
        oldLength = length();
        rangeLength = oldLength;
    } else if (m_text) {
        oldLength = length();
        // -1 is the end; other negative indexes count back (-2: second to last).
        rangeStart = index == -1 ? oldLength : utf8ByteOffset(m_text, index);
        // count code points are measured from rangeStart: "héllo" with index 1 and count 2 gives
        // rangeStart 1 and rangeEnd 1 + 3 = 4, covering "él".
        const int rangeEnd = count < 0 ? oldLength : utf8ByteOffset(m_text + rangeStart, count) + rangeStart;
        rangeLength = rangeEnd - rangeStart;
    }

    // The source's byte range.
    const char* sourceStart = source;
    int sourceLength = 0;
    if (source && *source) {
        // sourceIndex and sourceCount are code points, converted to a byte start and a byte
        // length; count -1 takes the rest.
        sourceStart = source + utf8ByteOffset(source, sourceIndex);
        sourceLength = sourceCount < 0 ? strLength(sourceStart) : utf8ByteOffset(sourceStart, sourceCount);
    }

    // Size after the edit, terminator included: old bytes less the replaced range plus the source
    // bytes plus 1.
    const int newSize = oldLength - rangeLength + sourceLength + 1;
    // With no buffer and nothing to write, the result is already right and no growth is asked for.
    if (!m_text && newSize == 1)
        return 0;
    // Copy the source first when it lies in this buffer: growing and moving
    // the tail would overwrite it.
    const bool inside = sourceLength > 0 && m_text && sourceStart >= m_text && sourceStart <= m_text + oldLength;
    // When the source is not inside, the copy holds empty text and stays on the stack.
    TextCopy copy(inside ? sourceStart : emptyText, inside ? sourceLength : 0);
    if (inside)
        sourceStart = copy.text();
    if (newSize > m_capacity) {
        if (!grow)
            return newSize;
        grow(*this, newSize - 1);
        if (!m_text || newSize > m_capacity)
            return newSize;
    }
    // A whole replacement or an empty record has no tail to keep, so the source is written from
    // the start.
    if (whole || oldLength == 0) {
        std::memcpy(m_text, sourceStart, size(sourceLength));
        m_text[sourceLength] = '\0';
        return 0;
    }
    // Shifts the tail, terminator included, to just past where the source will go; memmove because
    // the ranges overlap.
    if (sourceLength != rangeLength) {
        const int tail = oldLength - rangeStart - rangeLength;
        std::memmove(m_text + rangeStart + sourceLength, m_text + rangeStart + rangeLength, size(tail) + 1);
    }
    std::memcpy(m_text + rangeStart, sourceStart, size(sourceLength));
    return 0;
}

int cRefString::format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int result = vformat(format, arguments);
    va_end(arguments);
    return result;
}

int cRefString::vformat(const char* format, va_list arguments)
{
    if (m_flags & growable) {
        va_list measure;
        // Measuring uses a copy of the argument list because the list is consumed and is still
        // needed for the real print.
        va_copy(measure, arguments);
        const int needed = Core::vsprintf(nullptr, format, measure);
        va_end(measure);
        if (needed == 0) {
            if (m_text && m_capacity > 0)
                m_text[0] = '\0';
            return 0;
        }
        // A view (capacity -1) always gets a fresh buffer, as does any record whose room is short
        // of the measured length.
        if (room() < needed || m_capacity < 0) {
            char* buffer = static_cast<char*>(Core::alloc(size(needed) + 1, __FILE__, __LINE__));
            if (!buffer)
                return 0;
            if (m_flags & ownsBuffer)
                Core::free(m_text);
            m_text = buffer;
            // Capacity counts the terminator, so the buffer holds exactly the measured text.
            m_capacity = needed + 1;
            m_flags |= ownsBuffer;
        }
        return Core::vsnprintf(m_text, m_capacity, format, arguments) < 0 ? 0 : needed;
    }
    // A view is never written.
    if (!m_text || m_capacity < 0 || room() <= 0)
        return 0;
    Core::vsnprintf(m_text, m_capacity, format, arguments);
    // The result is the room, not the length printed, so it cannot show whether the output was
    // cut.
    return room();
}

int compareText(const char* a, const char* b)
{
    // Null on either side is read as empty, so null equals "".
    return strCompare(a ? a : emptyText, b ? b : emptyText);
}

bool textEquals(const cRefString& a, const cRefString& b)
{
    return compareText(a.text(), b.text()) == 0;
}

} // namespace Core
