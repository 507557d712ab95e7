#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

class EdgeChunk;
struct EdgeDesc;

// A node's edges, at most one per description, found by hashing the
// description (open addressing with linear probing). The index holds a
// reference on each edge. Its own order is arbitrary and changes as edges
// come and go; sorted() gives the description order.
//
// Edges of neighbouring first vertices land near one another, which keeps
// a mesh built in vertex order on few pages; should many edges share one
// first vertex, every edge is scattered on its own hash instead.
//
// A slot keeps, in the 16 bits above a 48-bit address, 8 bits of the hash
// and the distance from the slot the hash chose, so that probes and
// removals rarely have to read the edges themselves. Should an edge ever
// lie above 48 bits, the index drops the tags and reads the edges instead.
class EdgeIndex {
public:
    // Visits the occupied slots; the index must not change meanwhile.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = EdgeChunk*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = EdgeChunk*;

        const_iterator(const uintptr_t* at, const uintptr_t* end, uintptr_t addressMask)
            : m_at(at), m_end(end), m_addressMask(addressMask) {
            skipEmpty();
        }
        EdgeChunk* operator*() const { return reinterpret_cast<EdgeChunk*>(*m_at & m_addressMask); }
        const_iterator& operator++() {
            ++m_at;
            skipEmpty();
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }
        bool operator!=(const const_iterator& other) const { return m_at != other.m_at; }

    private:
        void skipEmpty() {
            while (m_at != m_end && !*m_at)
                ++m_at;
        }
        const uintptr_t* m_at;
        const uintptr_t* m_end;
        uintptr_t m_addressMask;
    };

    EdgeIndex() = default;
    EdgeIndex(const EdgeIndex&) = delete;
    EdgeIndex& operator=(const EdgeIndex&) = delete;
    ~EdgeIndex();

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const_iterator begin() const { return const_iterator(m_slots.get(), m_slots.get() + m_capacity, addressMask()); }
    const_iterator end() const {
        return const_iterator(m_slots.get() + m_capacity, m_slots.get() + m_capacity, addressMask());
    }

    EdgeChunk* find(const EdgeDesc& desc) const;
    bool contains(const EdgeChunk* edge) const;
    // Starts fetching the slots where a lookup of the description begins,
    // so that the lookup need not wait for them.
    void prefetch(const EdgeDesc& desc) const;
    // Makes room for the given number of edges in all.
    void reserve(size_t count);
    // Takes a reference on the edge; false, taking none, when an edge of the
    // same description is in already.
    bool insert(EdgeChunk* edge);
    // Takes the edge out when it is in; its reference is dropped last, as it
    // may be the edge's last one.
    bool erase(EdgeChunk* edge);
    // The edges in description order.
    std::vector<EdgeChunk*> sorted() const;
    // Moves on with every insertion and removal, so that a walk in
    // description order can tell that its order went stale.
    uint32_t version() const { return m_version; }

private:
    static constexpr size_t npos = ~size_t(0);

    uintptr_t addressMask() const;
    EdgeChunk* edgeIn(uintptr_t slot) const { return reinterpret_cast<EdgeChunk*>(slot & addressMask()); }
    uintptr_t slotFor(EdgeChunk* edge, uint64_t hash, size_t distance) const;
    size_t distanceOf(size_t at, uintptr_t slot) const;
    size_t slotOf(const EdgeChunk* edge) const;
    uint64_t hashOf(const EdgeDesc& desc) const;
    // Places an edge known to be absent, the index having room; returns its
    // distance from its home slot.
    size_t place(EdgeChunk* edge, uint64_t hash);
    void rehash(size_t capacity);
    void dropTags();

    // Zeroed slots; a large table asks for huge pages, as a big mesh reaches
    // all over it.
    struct SlotsFree {
        void operator()(uintptr_t* slots) const;
    };
    using Slots = std::unique_ptr<uintptr_t[], SlotsFree>;
    static Slots newSlots(size_t count);

    Slots m_slots;
    size_t m_capacity = 0;
    size_t m_size = 0;
    uint32_t m_version = 0;
    bool m_tagged = true;
    // Whether edges of neighbouring first vertices share slot groups.
    bool m_grouped = true;
};
