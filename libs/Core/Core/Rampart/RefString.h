#pragma once
// The string record: a terminated UTF-8 text held as a read-only view, a
// caller's fixed buffer or a growable heap buffer (cGenString). Positions are
// code points; sizes and capacities are bytes.
#include "Core/Array/Array.h"

#include <cstdarg>

namespace Core {

// Constant empty text read wherever a record or argument has no text.
extern const char* const emptyText;

class cRefString;
class cGenString;

// Must leave the record with capacity of at least wanted + 1, text kept.
using GrowCallback = void (*)(cRefString& record, int wanted);

class cRefString {
public:
    enum Flag : unsigned {
        ownsBuffer = 0x1,
        growable = 0x2,
        sized = 0x4,
    };

    cRefString() = default;
    // A view: capacity -1, never written.
    explicit cRefString(const char* text);
    // A caller's buffer of the given capacity (terminator included).
    cRefString(char* buffer, int capacity, bool owns);
    ~cRefString();
    cRefString(const cRefString&) = delete;
    cRefString& operator=(const cRefString&) = delete;

    void release();
    void clear();

    // Never null.
    const char* text() const { return m_text ? m_text : emptyText; }
    // The buffer, or null when there is none.
    char* buffer() const { return m_text; }
    int capacity() const { return m_capacity; }
    unsigned flags() const { return m_flags; }
    int length() const;
    int charCount() const;
    int room() const;
    bool isEmpty() const { return !m_text || !m_text[0]; }
    bool isGrowable() const { return (m_flags & growable) != 0; }
    bool isSized() const { return (m_flags & sized) != 0; }
    void setGrowable(bool on);
    const char* charPointer(int index) const;

    // Return 0 when done, else the needed size (nothing changed).
    int assign(const cRefString& other, GrowCallback grow = nullptr);
    int assign(const char* text, GrowCallback grow = nullptr);
    int append(const cRefString& other, GrowCallback grow = nullptr);
    int append(const char* text, GrowCallback grow = nullptr);
    bool assignIfFits(const char* text);
    int appendChar(int codePoint, GrowCallback grow);
    int appendChar(char byte);
    int replace(int index, int count, const cRefString& source, int sourceIndex, int sourceCount,
                GrowCallback grow = nullptr);
    int replace(int index, int count, const char* source, int sourceIndex, int sourceCount,
                GrowCallback grow = nullptr);

    // Growable: the result's length. Fixed: the room (text cut at it), or 0.
    int format(const char* format, ...);
    int vformat(const char* format, va_list arguments);

    // Number replaced, or -1 when room ran out without a callback.
    int replaceChar(int from, int to, GrowCallback grow = nullptr);
    int replaceAnyOf(const char* set, int to, GrowCallback grow = nullptr);
    void truncate(int n);
    void trimLeft();
    void trimRight();
    int find(int codePoint, int from = 0) const;
    int findLast(int codePoint) const;
    cGenString mid(int index, int count) const;
    cArray<cGenString> split(int separator) const;

protected:
    char* m_text = nullptr;
    int m_capacity = 0;
    unsigned m_flags = 0;
};

// The growable string: always owns its buffer; every operation grows it.
class cGenString : public cRefString {
public:
    cGenString();
    cGenString(int capacity, bool growable);
    cGenString(const char* text);
    explicit cGenString(const cRefString& other);
    cGenString(const cGenString& other);
    cGenString(cGenString&& other) noexcept;
    // The first count characters (-1: all).
    cGenString(const char* text, int count, bool growable);
    ~cGenString();

    cGenString& operator=(const cGenString& other);
    cGenString& operator=(cGenString&& other) noexcept;
    cGenString& operator=(const char* text);

    int assign(const cRefString& other) { return cRefString::assign(other, growCallback); }
    int assign(const char* text) { return cRefString::assign(text, growCallback); }
    int append(const cRefString& other) { return cRefString::append(other, growCallback); }
    int append(const char* text) { return cRefString::append(text, growCallback); }
    int appendChar(int codePoint) { return cRefString::appendChar(codePoint, growCallback); }
    int replace(int index, int count, const cRefString& source, int sourceIndex, int sourceCount)
    {
        return cRefString::replace(index, count, source, sourceIndex, sourceCount, growCallback);
    }
    int replace(int index, int count, const char* source, int sourceIndex, int sourceCount)
    {
        return cRefString::replace(index, count, source, sourceIndex, sourceCount, growCallback);
    }
    int replaceChar(int from, int to) { return cRefString::replaceChar(from, to, growCallback); }
    int replaceAnyOf(const char* set, int to) { return cRefString::replaceAnyOf(set, to, growCallback); }

    // Room for at least n bytes of text, in power-of-two buffers of at least 4.
    void reserve(int n);
    // A buffer of exactly n + 1 bytes; never cuts the text.
    void setCapacity(int n);
    void ensureCapacity(int n);
    static void growCallback(cRefString& record, int wanted);
};

// Byte-wise comparison with null read as empty.
int compareText(const char* a, const char* b);
bool textEquals(const cRefString& a, const cRefString& b);

} // namespace Core
