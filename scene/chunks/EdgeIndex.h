#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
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
private:
    using Key = std::array<int32_t, 4>;
    // An edge with a copy of its description's indices, so that sorting and
    // searching stay off the edges.
    struct Entry {
        Key key;
        EdgeChunk* edge;
    };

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

    // A place in the description order that holds while edges come and go.
    // Made, it puts the edges in order once; the index then tells it of
    // every edge taken in or let go, so that it never hands out an edge that
    // has left, and meets an edge that came in ahead of its place there.
    class Cursor {
    public:
        explicit Cursor(const EdgeIndex& index);
        ~Cursor();
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;

        // Moves on to the next edge of the index in description order and
        // returns it; null at the end, which the cursor then keeps to.
        EdgeChunk* advance();
        // The edge the cursor stands on: null before the first advance, at
        // the end, and once that edge has left the index.
        EdgeChunk* current() const { return m_current; }
        // Past the last edge, or the index is gone.
        bool ended() const { return m_state == State::Ended; }

    private:
        friend class EdgeIndex;
        enum class State { Before, At, Ended };

        bool ahead(const Key& key) const { return m_state == State::Before || (m_state == State::At && m_key < key); }
        void inserted(EdgeChunk* edge);
        void erased(const EdgeChunk* edge);
        void end();

        const EdgeIndex* m_index;
        Cursor* m_previous = nullptr;
        Cursor* m_next = nullptr;
        // The edges as they were when the cursor was made; those that left
        // since are nulled. The ones before m_at are behind the cursor.
        std::vector<Entry> m_order;
        size_t m_at = 0;
        // Edges that came in ahead of the cursor since it was made.
        std::map<Key, EdgeChunk*> m_arrived;
        State m_state = State::Before;
        Key m_key{};
        EdgeChunk* m_current = nullptr;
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
    // How many times any index has put its edges in description order
    // (sorted() and every cursor made).
    static uint64_t sortsMade();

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
    std::vector<Entry> sortedEntries() const;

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
    // The cursors over this index, told of every insertion and removal.
    mutable Cursor* m_cursors = nullptr;
    bool m_tagged = true;
    // Whether edges of neighbouring first vertices share slot groups.
    bool m_grouped = true;
};
