#pragma once

#include <cstddef>

// Intrusive smart pointer. T provides addRef() and release() (RefCounted or
// an own count, as images have).
template <class T>
class RefCount {
public:
    RefCount() = default;
    RefCount(std::nullptr_t) {}
    RefCount(T* pointer) : m_pointer(pointer) { acquire(m_pointer); }
    RefCount(const RefCount& other) : m_pointer(other.m_pointer) { acquire(m_pointer); }
    template <class U>
    RefCount(const RefCount<U>& other) : m_pointer(other.get()) { acquire(m_pointer); }
    RefCount(RefCount&& other) noexcept : m_pointer(other.m_pointer) { other.m_pointer = nullptr; }
    ~RefCount() { drop(m_pointer); }

    // The new target is referenced before the old one is released, so
    // self-assignment and targets owned by the old one stay alive.
    RefCount& operator=(T* pointer) {
        acquire(pointer);
        T* const old = m_pointer;
        m_pointer = pointer;
        drop(old);
        return *this;
    }
    RefCount& operator=(const RefCount& other) { return *this = other.m_pointer; }
    RefCount& operator=(RefCount&& other) noexcept {
        if (this != &other) {
            T* const old = m_pointer;
            m_pointer = other.m_pointer;
            other.m_pointer = nullptr;
            drop(old);
        }
        return *this;
    }

    T* get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    T& operator*() const { return *m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }
    operator T*() const { return m_pointer; }

private:
    static void acquire(T* pointer) {
        if (pointer)
            pointer->addRef();
    }
    static void drop(T* pointer) {
        if (pointer)
            pointer->release();
    }

    T* m_pointer = nullptr;
};

// Releases each non-null pointer of a range that owns one reference apiece.
template <class T>
void releaseRange(T* const* begin, T* const* end) {
    for (; begin != end; ++begin)
        if (*begin)
            (*begin)->release();
}
