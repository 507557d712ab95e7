#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The (owner, value) locks held on a vertex or an edge, in the order taken.
// The first N live inside the list, so the usual few cost no allocation.
template <class Owner, int N>
class LockList {
public:
    using Lock = std::pair<Owner*, int32_t>;

    LockList() : m_heap(nullptr) {}
    LockList(const LockList& other) : m_heap(nullptr) { append(other); }
    LockList(LockList&& other) noexcept : m_heap(nullptr) { take(other); }
    LockList& operator=(const LockList& other) {
        if (this != &other) {
            freeHeap();
            append(other);
        }
        return *this;
    }
    LockList& operator=(LockList&& other) noexcept {
        if (this != &other) {
            freeHeap();
            take(other);
        }
        return *this;
    }
    ~LockList() { freeHeap(); }

    Lock* begin() { return data(); }
    Lock* end() { return data() + m_size; }
    const Lock* begin() const { return data(); }
    const Lock* end() const { return data() + m_size; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const Lock& operator[](size_t i) const { return data()[i]; }
    Lock& back() { return data()[m_size - 1]; }

    void emplace_back(Owner* owner, int32_t value) {
        if (m_size == m_capacity)
            grow();
        data()[m_size++] = Lock(owner, value);
    }
    void pop_back() { --m_size; }
    Lock* erase(Lock* at) {
        std::move(at + 1, end(), at);
        --m_size;
        return at;
    }

private:
    // Past the inline room the locks move to the heap, whose pointer then
    // takes the inline room's place.
    bool spilled() const { return m_capacity > N; }
    Lock* data() { return spilled() ? m_heap : m_inline; }
    const Lock* data() const { return spilled() ? m_heap : m_inline; }

    void grow() {
        const uint32_t capacity = m_capacity * 2;
        Lock* const fresh = new Lock[capacity];
        std::copy(begin(), end(), fresh);
        if (spilled())
            delete[] m_heap;
        m_heap = fresh;
        m_capacity = capacity;
    }

    // Leaves the list empty with its inline room.
    void freeHeap() {
        if (spilled())
            delete[] m_heap;
        m_heap = nullptr;
        m_capacity = N;
        m_size = 0;
    }

    void append(const LockList& other) {
        for (const Lock& lock : other)
            emplace_back(lock.first, lock.second);
    }

    void take(LockList& other) {
        if (other.spilled())
            m_heap = other.m_heap;
        else
            std::copy(other.m_inline, other.m_inline + other.m_size, m_inline);
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        other.m_heap = nullptr;
        other.m_size = 0;
        other.m_capacity = N;
    }

    union {
        Lock m_inline[N];
        Lock* m_heap;
    };
    uint32_t m_size = 0;
    uint32_t m_capacity = N;
};

// Locks that few vertices and edges ever hold, in the order taken; one null
// pointer until the first is taken.
class RareLockList {
public:
    using Lock = std::pair<void*, int32_t>;

    RareLockList() = default;
    RareLockList(const RareLockList& other) { *this = other; }
    RareLockList(RareLockList&&) noexcept = default;
    RareLockList& operator=(const RareLockList& other) {
        if (this != &other)
            m_locks = other.empty() ? nullptr : std::make_unique<std::vector<Lock>>(*other.m_locks);
        return *this;
    }
    RareLockList& operator=(RareLockList&&) noexcept = default;

    bool empty() const { return !m_locks; }
    size_t size() const { return m_locks ? m_locks->size() : 0; }

    void emplace_back(void* owner, int32_t value) {
        if (!m_locks)
            m_locks = std::make_unique<std::vector<Lock>>();
        m_locks->emplace_back(owner, value);
    }
    // Removes the first equal lock, if any.
    void remove(void* owner, int32_t value) {
        if (!m_locks)
            return;
        const auto it = std::find(m_locks->begin(), m_locks->end(), Lock(owner, value));
        if (it != m_locks->end())
            m_locks->erase(it);
        if (m_locks->empty())
            m_locks.reset();
    }

private:
    std::unique_ptr<std::vector<Lock>> m_locks;
};
