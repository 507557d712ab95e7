/*
 * Constructs, copies, moves and resizes cGenString, which holds its own heap buffer from
 * Core::alloc and marks it with the ownsBuffer flag. Every constructor first runs the default one
 * to set the flags, then sizes a buffer directly or through setCapacity. m_capacity counts the
 * terminator byte. setCapacity does the actual reallocation, and reserve rounds requests up to a
 * power-of-two buffer size before calling it. ensureCapacity grows to an exact size, and
 * growCallback forwards a growth request made on the base record to reserve.
 */
#include "Core/Rampart/RefString.h"

#include "Core/Memory.h"
#include "Core/Utf8.h"

#include <cstring>
#include <utility>

namespace Core {

// A cGenString always owns its buffer; bit 0 says so, so that formatting
// through the base record releases the buffer it replaces.
cGenString::cGenString()
{
    m_flags = ownsBuffer | growable | sized;
}

cGenString::cGenString(int capacity, bool growable) : cGenString()
{
    if (!growable)
        m_flags &= ~cRefString::growable;
    if (capacity < 0)
        capacity = 0;
    // The extra byte is for the terminator. If allocation fails, the string keeps the state the
    // default constructor left.
    char* buffer = static_cast<char*>(Core::alloc(static_cast<std::size_t>(capacity) + 1, __FILE__, __LINE__));
    if (!buffer)
        return;
    buffer[0] = '\0';
    m_text = buffer;
    m_capacity = capacity + 1;
}

cGenString::cGenString(const char* text) : cGenString()
{
    assign(text);
}

cGenString::cGenString(const cRefString& other) : cGenString()
{
    assign(other);
}

cGenString::cGenString(const cGenString& other) : cGenString()
{
    assign(other);
}

cGenString::cGenString(cGenString&& other) noexcept : cGenString()
{
    m_text = std::exchange(other.m_text, nullptr);
    m_capacity = std::exchange(other.m_capacity, 0);
    // The source keeps its flags but no buffer or capacity.
    m_flags = other.m_flags;
}

cGenString::cGenString(const char* text, int count, bool growable) : cGenString()
{
    if (!growable)
        m_flags &= ~cRefString::growable;
    const char* source = text ? text : emptyText;
    // A null text copies as empty. A negative count takes the whole text; otherwise utf8ByteOffset
    // turns count into a byte length.
    const int bytes = count < 0 ? strLength(source) : utf8ByteOffset(source, count);
    if (bytes == 0)
        return;
    setCapacity(bytes);
    // Stops if allocation failed, since setCapacity then leaves the buffer as it was.
    if (!m_text || m_capacity < bytes + 1)
        return;
    std::memcpy(m_text, source, static_cast<std::size_t>(bytes));
    m_text[bytes] = '\0';
}

cGenString::~cGenString()
{
    Core::free(m_text);
    m_text = nullptr;
    m_flags = 0;
}

cGenString& cGenString::operator=(const cGenString& other)
{
    if (this != &other)
        assign(other);
    return *this;
}

cGenString& cGenString::operator=(cGenString&& other) noexcept
{
    if (this == &other)
        return *this;
    // The old buffer is released before the other's is taken; the self check above keeps it from
    // freeing the buffer it would take.
    Core::free(m_text);
    m_text = std::exchange(other.m_text, nullptr);
    m_capacity = std::exchange(other.m_capacity, 0);
    m_flags = other.m_flags;
    return *this;
}

cGenString& cGenString::operator=(const char* text)
{
    assign(text);
    return *this;
}

void cGenString::reserve(int n)
{
    if (n <= 0 || (m_text && room() >= n))
        return;
    // The buffer size is the smallest power of two above n: n = 100 starts at 64, doubles to 128,
    // and sets capacity 127. Requests below 4 start from 4. long long keeps the doubling from
    // overflowing near 2^31, and sizes past 0x7FFFFFFE fall back to n.
    long long bufferSize = powerOfTwoBelow(static_cast<std::uint32_t>(n > 4 ? n : 4));
    while (bufferSize - 1 < n)
        bufferSize *= 2;
    setCapacity(bufferSize - 1 > 0x7FFFFFFE ? n : static_cast<int>(bufferSize - 1));
}

void cGenString::setCapacity(int n)
{
    if (n < 0 || n == room())
        return;
    const int textLength = length();
    // Never shrinks below the current text, so a shrinking request stops at the length.
    if (n < textLength)
        n = textLength;
    char* buffer = static_cast<char*>(Core::alloc(static_cast<std::size_t>(n) + 1, __FILE__, __LINE__));
    // If allocation fails, the old buffer and capacity stay as they were.
    if (!buffer)
        return;
    if (m_text)
        std::memcpy(buffer, m_text, static_cast<std::size_t>(textLength) + 1);
    else
        buffer[0] = '\0';
    Core::free(m_text);
    m_text = buffer;
    m_capacity = n + 1;
}

void cGenString::ensureCapacity(int n)
{
    // Grows to exactly n, without reserve's rounding.
    if (room() < n)
        setCapacity(n);
}

void cGenString::growCallback(cRefString& record, int wanted)
{
    // The record must really be a cGenString, because the cast is unchecked.
    static_cast<cGenString&>(record).reserve(wanted);
}

} // namespace Core
