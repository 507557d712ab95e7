#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <memory>
#include <utility>
#include <vector>

// The (owner, value) locks held on a vertex or an edge, in the order taken.
// The first N live inside the list, so the usual few cost no allocation.
// Owners and values are kept in two arrays, values in the narrow type the
// owners' values fit (a face's corner or edge number), so that a lock takes
// 9 bytes rather than a padded pair's 16; the iterators hand out pairs by
// value.
template <class Owner, int N, class Value = int32_t>
class LockList {
public:
    using Lock = std::pair<Owner*, int32_t>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Lock;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Lock;

        const_iterator() = default;
        const_iterator(const LockList* list, uint32_t at) : m_list(list), m_at(at) {}
        Lock operator*() const { return (*m_list)[m_at]; }
        Lock operator[](difference_type n) const { return (*m_list)[m_at + static_cast<uint32_t>(n)]; }
        const_iterator& operator++() {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int) {
            const const_iterator was = *this;
            ++m_at;
            return was;
        }
        const_iterator& operator--() {
            --m_at;
            return *this;
        }
        const_iterator& operator+=(difference_type n) {
            m_at = static_cast<uint32_t>(m_at + n);
            return *this;
        }
        const_iterator operator+(difference_type n) const {
            return const_iterator(m_list, static_cast<uint32_t>(m_at + n));
        }
        difference_type operator-(const const_iterator& other) const {
            return static_cast<difference_type>(m_at) - static_cast<difference_type>(other.m_at);
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }
        bool operator!=(const const_iterator& other) const { return m_at != other.m_at; }
        uint32_t index() const { return m_at; }

    private:
        const LockList* m_list = nullptr;
        uint32_t m_at = 0;
    };
    using iterator = const_iterator;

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

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, static_cast<uint32_t>(size())); }
    size_t size() const { return spilled() ? m_heap->size : m_inlineSize; }
    bool empty() const { return size() == 0; }
    Lock operator[](size_t i) const { return Lock(owners()[i], values()[i]); }
    Lock back() const { return (*this)[size() - 1]; }

    void emplace_back(Owner* owner, int32_t value) {
        const size_t at = size();
        if (at == capacity())
            grow();
        owners()[at] = owner;
        values()[at] = static_cast<Value>(value);
        setSize(at + 1);
    }
    void pop_back() { setSize(size() - 1); }
    const_iterator erase(const_iterator at) {
        const uint32_t i = at.index();
        const size_t count = size();
        std::move(owners() + i + 1, owners() + count, owners() + i);
        std::move(values() + i + 1, values() + count, values() + i);
        setSize(count - 1);
        return const_iterator(this, i);
    }

private:
    static_assert(N > 0 && N < 255);
    static constexpr uint8_t spilledMark = 0xFF;

    // Past the inline room the locks move to one heap block: a header, the
    // owners, then the values.
    struct Block {
        uint32_t size;
        uint32_t capacity;
        Owner** owners() { return reinterpret_cast<Owner**>(this + 1); }
        Value* values() { return reinterpret_cast<Value*>(owners() + capacity); }
    };
    static_assert(sizeof(Block) % alignof(Owner*) == 0 && alignof(Owner*) % alignof(Value) == 0);

    bool spilled() const { return m_inlineSize == spilledMark; }
    size_t capacity() const { return spilled() ? m_heap->capacity : N; }
    void setSize(size_t size) {
        if (spilled())
            m_heap->size = static_cast<uint32_t>(size);
        else
            m_inlineSize = static_cast<uint8_t>(size);
    }
    Owner** owners() { return spilled() ? m_heap->owners() : m_owners; }
    Owner* const* owners() const { return spilled() ? m_heap->owners() : m_owners; }
    Value* values() { return spilled() ? m_heap->values() : m_values; }
    const Value* values() const { return spilled() ? m_heap->values() : m_values; }

    void grow() {
        const size_t count = size();
        const uint32_t capacity = static_cast<uint32_t>(this->capacity() * 2);
        void* const memory = ::operator new(sizeof(Block) + capacity * (sizeof(Owner*) + sizeof(Value)));
        Block* const fresh = new (memory) Block{static_cast<uint32_t>(count), capacity};
        std::copy(owners(), owners() + count, fresh->owners());
        std::copy(values(), values() + count, fresh->values());
        if (spilled())
            ::operator delete(m_heap);
        m_heap = fresh;
        m_inlineSize = spilledMark;
    }

    // Leaves the list empty with its inline room.
    void freeHeap() {
        if (spilled())
            ::operator delete(m_heap);
        m_heap = nullptr;
        m_inlineSize = 0;
    }

    void append(const LockList& other) {
        for (size_t i = 0; i < other.size(); ++i)
            emplace_back(other.owners()[i], other.values()[i]);
    }

    void take(LockList& other) {
        if (other.spilled()) {
            m_heap = other.m_heap;
        } else {
            std::copy(other.m_owners, other.m_owners + other.m_inlineSize, m_owners);
            std::copy(other.m_values, other.m_values + other.m_inlineSize, m_values);
        }
        m_inlineSize = other.m_inlineSize;
        other.m_heap = nullptr;
        other.m_inlineSize = 0;
    }

    // The heap pointer shares the owners' room only, so that the values and
    // the size byte fill what would be the list's padding.
    union {
        Owner* m_owners[N];
        Block* m_heap;
    };
    Value m_values[N] = {};
    uint8_t m_inlineSize = 0;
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
