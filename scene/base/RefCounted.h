#pragma once

#include <cstdint>

// Base of objects shared through RefCount. A new object has count 0; the
// release that leaves the count at 0 or below deletes it.
class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) : m_refCount(0) {}
    RefCounted& operator=(const RefCounted&) { return *this; }
    virtual ~RefCounted() = default;

    void addRef() { ++m_refCount; }

    int32_t release() {
        const int32_t count = --m_refCount;
        if (count <= 0) {
            delete this;
            return 0;
        }
        return count;
    }

    int32_t refCount() const { return m_refCount; }

protected:
    // Lowers the count without deleting; for owners that delete later.
    int32_t dropRef() { return --m_refCount; }

private:
    int32_t m_refCount = 0;
};
