/*
 * Owns one heap block from Core::allocArray holding count value-initialised elements, built with
 * placement new and destroyed explicitly before the block is freed. Resizing discards the old
 * elements and builds new ones. Moves transfer the block and leave the source empty; copies are
 * not allowed.
 */
#pragma once
// A fixed-size array whose elements are reallocated as a whole.
#include "Core/Alloc.h"

#include <new>
#include <utility>

namespace Core {

template <class T>
class cArray {
public:
    explicit cArray(int size = 0) { setSize(size, true); }
    ~cArray() { releaseBlock(); }

    cArray(cArray&& other) noexcept : m_count(other.m_count), m_items(other.m_items)
    {
        other.m_count = 0;
        other.m_items = nullptr;
    }
    cArray& operator=(cArray&& other) noexcept
    {
        // The self-check keeps a self-move from releasing its own block.
        if (this != &other) {
            releaseBlock();
            m_count = std::exchange(other.m_count, 0);
            m_items = std::exchange(other.m_items, nullptr);
        }
        return *this;
    }
    cArray(const cArray&) = delete;
    cArray& operator=(const cArray&) = delete;

    // Elements are never carried over. Without force an existing block is kept
    // unless the new size is 0.
    void setSize(int size, bool force)
    {
        if (size < 0)
            size = 0;
        // Returns early even with force, so setSize(4, true) on a four-element array keeps its
        // contents.
        if (size == m_count)
            return;
        // Example: with four elements, setSize(8, false) keeps the four, setSize(8, true) builds
        // eight fresh ones, and setSize(0, false) empties the array.
        if (!force && size != 0 && m_items)
            return;
        releaseBlock();
        if (size == 0)
            return;
        void* block = Core::allocArray(sizeof(T) * static_cast<std::size_t>(size), __FILE__, 193);
        // The old block is already released, so a failed allocation leaves the array empty with
        // count 0.
        if (!block)
            return;
        m_items = static_cast<T*>(block);
        for (int i = 0; i < size; ++i)
            new (m_items + i) T();
        m_count = size;
    }

    int count() const { return m_count; }
    T* items() { return m_items; }
    const T* items() const { return m_items; }
    T& operator[](int index) { return m_items[index]; }
    const T& operator[](int index) const { return m_items[index]; }
    T* begin() { return m_items; }
    T* end() { return m_items + m_count; }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_count; }

private:
    void releaseBlock()
    {
        // Elements are destroyed before their memory is freed; with m_count 0 and a null block
        // this only passes null to Core::free.
        for (int i = 0; i < m_count; ++i)
            m_items[i].~T();
        Core::free(m_items);
        m_items = nullptr;
        m_count = 0;
    }

    int m_count = 0;
    T* m_items = nullptr;
};

} // namespace Core
