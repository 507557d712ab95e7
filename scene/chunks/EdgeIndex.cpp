/*
 * Keeps a node's edges in an open-addressed hash table with linear probing, keyed by the four
 * indices of each edge's description, and hands them out in description order. While tagging
 * holds, each slot packs an edge address with an 8-bit hash fingerprint and an 8-bit probe
 * distance, which find, insert and erase read so they can skip most edge reads. Rehash rebuilds
 * the table when capacity or hashing mode changes. The index takes a reference on each edge it
 * holds and releases it on erase or destruction. Cursors join an intrusive list on the index, take
 * a sorted snapshot when made, and are told of every insertion and removal, so they merge new
 * edges in and skip departed ones.
 */
#include "scene/chunks/EdgeIndex.h"

#include "scene/chunks/EdgeChunk.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

// Tags live in the top 16 bits of a slot, so this layout needs 64-bit pointers.
static_assert(sizeof(uintptr_t) == 8, "the edge index tags 64-bit addresses");

namespace {

// Capacities start here and only double, so they stay powers of two and a hash is reduced to a
// slot with a mask.
constexpr size_t firstCapacity = 16;
constexpr int addressBits = 48;
// Mask of the 48 address bits a tagged slot keeps for its edge.
constexpr uintptr_t lowAddress = (uintptr_t(1) << addressBits) - 1;
// A stored distance of 255 means "this or more"; distanceOf then recomputes the true distance from
// the edge's hash.
constexpr size_t unknownDistance = 0xFF;
// How many slots ahead a pass over the slots fetches the edges it will read.
constexpr size_t prefetchAhead = 8;

// Scrambles all 64 bits so that nearby inputs land far apart; it serves both the description hash
// and the choice of slot group.
uint64_t mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

// The count is left out, as descriptions compare by their indices alone.
uint64_t scatteredHashOf(const EdgeDesc& desc) {
    // Packs two indices into one word, the first in the high half: indices 3 and 5 give 3 << 32 |
    // 5.
    const auto pairOf = [&](int i) {
        return static_cast<uint64_t>(static_cast<uint32_t>(desc.indices[i])) << 32 |
               static_cast<uint32_t>(desc.indices[i + 1]);
    };
    // The second pair is mixed before the xor, so two equal pairs do not cancel to zero.
    return mix(pairOf(0) ^ mix(pairOf(2) + 0x9E3779B97F4A7C15ull));
}

// std::array compares lexicographically, so keys order by first index, then second, and so on.
std::array<int32_t, 4> keyOf(const EdgeChunk& edge) {
    return {edge.indices[0], edge.indices[1], edge.indices[2], edge.indices[3]};
}

uintptr_t fingerprintOf(uint64_t hash) { return static_cast<uintptr_t>(hash >> 56); }

// Edges starting at sixteen neighbouring vertices share a group of 64
// slots (512 bytes), the group chosen by hashing; a mesh built or taken
// apart in vertex order then reuses the same few pages of the table.
constexpr int groupBits = 6;
// First indices that differ only in their low four bits share a group: 32 to 47 all shift to 2.
constexpr int vertexShift = 4;
// A probe this long in grouped mode means that many edges share a first
// vertex (a fan); the index then scatters every edge on its own hash.
constexpr size_t longestGroupedProbe = 2 << groupBits;

// The home slot is the first vertex's group, in bits 6 and up, plus six scattered bits within the
// group. The top byte is taken from the scattered hash, so fingerprints still tell apart
// descriptions of one group.
uint64_t groupedHashOf(const EdgeDesc& desc) {
    const uint64_t scattered = scatteredHashOf(desc);
    const uint64_t group = mix(static_cast<uint32_t>(desc.indices[0]) >> vertexShift) << groupBits;
    const uint64_t inGroup = scattered & ((uint64_t(1) << groupBits) - 1);
    constexpr uint64_t fingerprintBits = uint64_t(0xFF) << 56;
    return ((group | inGroup) & ~fingerprintBits) | (scattered & fingerprintBits);
}

// 2 MiB; tables needing at least twice this take the aligned path in newSlots.
constexpr size_t hugePage = size_t(2) << 20;

// A tally of sorts across all indices; relaxed ordering, since nothing else is synchronised
// through it.
std::atomic<uint64_t> s_sortsMade{0};

}  // namespace

// Both paths in newSlots hand back memory that std::free accepts.
void EdgeIndex::SlotsFree::operator()(uintptr_t* slots) const { std::free(slots); }

EdgeIndex::Slots EdgeIndex::newSlots(size_t count) {
    const size_t bytes = count * sizeof(uintptr_t);
    // Below 4 MiB plain zeroed memory is used: 262144 slots take 2 MiB and stay here, while
    // 1048576 slots take 8 MiB and go to huge pages.
    if (bytes < 2 * hugePage) {
        void* const slots = std::calloc(count, sizeof(uintptr_t));
        if (!slots)
            throw std::bad_alloc();
        return Slots(static_cast<uintptr_t*>(slots));
    }
    // aligned_alloc needs a size that is a multiple of the alignment, so the request is rounded up
    // to whole 2 MiB pages.
    const size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
    void* const slots = std::aligned_alloc(hugePage, rounded);
    if (!slots)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only a hint: its result is ignored, and the table works the same without huge pages.
    madvise(slots, rounded, MADV_HUGEPAGE);
#endif
    // Only the bytes the slots use are zeroed; reads never go past m_capacity.
    std::memset(slots, 0, bytes);
    return Slots(static_cast<uintptr_t*>(slots));
}

EdgeIndex::~EdgeIndex() {
    // Cursors are ended and unlinked first, so each then reports ended() and its own destructor
    // leaves the list alone.
    for (Cursor* cursor = m_cursors; cursor;) {
        Cursor* const next = cursor->m_next;
        cursor->end();
        cursor = next;
    }
    m_cursors = nullptr;
    // The slots are emptied before any edge goes, in case one's destruction
    // reaches back here.
    const Slots slots = std::move(m_slots);
    // Mask and capacity are read before the reset, so the loop can still decode the moved-out
    // slots.
    const uintptr_t mask = addressMask();
    const size_t capacity = m_capacity;
    m_capacity = 0;
    m_size = 0;
    for (size_t i = 0; i < capacity; ++i)
        if (slots[i])
            reinterpret_cast<EdgeChunk*>(slots[i] & mask)->release();
}

// Untagged slots hold the plain address, so every bit is kept.
uintptr_t EdgeIndex::addressMask() const { return m_tagged ? lowAddress : ~uintptr_t(0); }

uintptr_t EdgeIndex::slotFor(EdgeChunk* edge, uint64_t hash, size_t distance) const {
    const auto address = reinterpret_cast<uintptr_t>(edge);
    if (!m_tagged)
        return address;
    // The fingerprint goes in bits 56 to 63 and the distance in bits 48 to 55. Distances of 255 or
    // more saturate at the unknown marker.
    return address | fingerprintOf(hash) << 56 | static_cast<uintptr_t>(std::min(distance, unknownDistance)) << 48;
}

uint64_t EdgeIndex::hashOf(const EdgeDesc& desc) const {
    return m_grouped ? groupedHashOf(desc) : scatteredHashOf(desc);
}

size_t EdgeIndex::distanceOf(size_t at, uintptr_t slot) const {
    // The tag is used when it is exact. Otherwise (untagged or saturated) the distance comes from
    // the edge's own hash: with capacity 16, home 14 and slot 1, (1 - 14) & 15 = 3, which counts
    // the wrap.
    const size_t tagged = (slot >> addressBits) & 0xFF;
    if (m_tagged && tagged != unknownDistance)
        return tagged;
    const size_t home = static_cast<size_t>(hashOf(edgeIn(slot)->desc())) & (m_capacity - 1);
    return (at - home) & (m_capacity - 1);
}

EdgeChunk* EdgeIndex::find(const EdgeDesc& desc) const {
    // An empty index may have no table at all, so the lookup returns before the mask is used.
    if (m_size == 0)
        return nullptr;
    const uint64_t hash = hashOf(desc);
    const uintptr_t fingerprint = m_tagged ? fingerprintOf(hash) : 0;
    // Untagged, both the fingerprint and its mask are zero, so every occupied slot goes on to the
    // full index comparison.
    const uintptr_t fingerprintMask = m_tagged ? 0xFF : 0;
    const size_t mask = m_capacity - 1;
    for (size_t at = static_cast<size_t>(hash) & mask;; at = (at + 1) & mask) {
        const uintptr_t slot = m_slots[at];
        // Insert keeps the table at most three quarters full, so an empty slot always ends a
        // probe.
        if (!slot)
            return nullptr;
        if (((slot >> 56) & fingerprintMask) == fingerprint && edgeIn(slot)->sameIndices(desc))
            return edgeIn(slot);
    }
}

size_t EdgeIndex::place(EdgeChunk* edge, uint64_t hash) {
    const size_t mask = m_capacity - 1;
    const size_t home = static_cast<size_t>(hash) & mask;
    size_t at = home;
    while (m_slots[at])
        at = (at + 1) & mask;
    // Distance is taken modulo capacity, so a probe that wrapped past the end still counts from
    // home.
    m_slots[at] = slotFor(edge, hash, (at - home) & mask);
    return (at - home) & mask;
}

void EdgeIndex::rehash(size_t capacity) {
    const size_t oldCapacity = m_capacity;
    // The old table is moved out first, so place writes only into the new one.
    const Slots old = std::move(m_slots);
    m_capacity = capacity;
    m_slots = newSlots(m_capacity);
    for (size_t i = 0; i < oldCapacity; ++i) {
        // Fetches an edge a few slots ahead, because placing it reads its description.
        if (i + prefetchAhead < oldCapacity && old[i + prefetchAhead])
            __builtin_prefetch(edgeIn(old[i + prefetchAhead]));
        if (!old[i])
            continue;
        EdgeChunk* const edge = edgeIn(old[i]);
        // Each edge is rehashed under the current mode, so a switch of m_grouped takes effect
        // here.
        place(edge, hashOf(edge->desc()));
    }
}

void EdgeIndex::dropTags() {
    for (size_t i = 0; i < m_capacity; ++i)
        m_slots[i] &= lowAddress;
    m_tagged = false;
}

void EdgeIndex::prefetch(const EdgeDesc& desc) const {
    if (m_capacity)
        __builtin_prefetch(&m_slots[static_cast<size_t>(hashOf(desc)) & (m_capacity - 1)]);
}

void EdgeIndex::reserve(size_t count) {
    // Doubles until count fits in three quarters of the capacity, and never shrinks. For count 100
    // from empty, 16, 32, 64 and 128 fall short (400 > 384 at 128), so 256 is chosen.
    size_t capacity = m_capacity ? m_capacity : firstCapacity;
    while (count * 4 > capacity * 3)
        capacity *= 2;
    if (capacity > m_capacity)
        rehash(capacity);
}

bool EdgeIndex::insert(EdgeChunk* edge) {
    // Tags must go before the slot is made, or slotFor would OR tag bits into a high address.
    if (m_tagged && reinterpret_cast<uintptr_t>(edge) > lowAddress)
        dropTags();
    const uint64_t hash = hashOf(edge->desc());
    // A duplicate is refused before any growth, so a failed insert leaves the table and the edge's
    // references untouched.
    if (find(edge->desc()))
        return false;
    // At most three quarters full, so that probes stay short.
    if ((m_size + 1) * 4 > m_capacity * 3)
        rehash(m_capacity ? m_capacity * 2 : firstCapacity);
    const size_t distance = place(edge, hash);
    edge->addRef();
    // A probe of more than 128 slots means one group is crowded. The index then switches to
    // per-edge hashing for good and rebuilds at the same capacity.
    if (m_grouped && distance > longestGroupedProbe) {
        m_grouped = false;
        rehash(m_capacity);
    }
    // Size is raised after the possible rehash, which does not read m_size.
    ++m_size;
    // Cursors hear of the edge only once it can be found.
    for (Cursor* cursor = m_cursors; cursor; cursor = cursor->m_next)
        cursor->inserted(edge);
    return true;
}

// Matches by address rather than description, walking the probe of the edge's own description.
size_t EdgeIndex::slotOf(const EdgeChunk* edge) const {
    if (m_size == 0)
        return npos;
    const size_t mask = m_capacity - 1;
    for (size_t at = static_cast<size_t>(hashOf(edge->desc())) & mask;; at = (at + 1) & mask) {
        if (!m_slots[at])
            return npos;
        if (edgeIn(m_slots[at]) == edge)
            return at;
    }
}

bool EdgeIndex::contains(const EdgeChunk* edge) const { return slotOf(edge) != npos; }

bool EdgeIndex::erase(EdgeChunk* edge) {
    size_t hole = slotOf(edge);
    if (hole == npos)
        return false;
    // Later members of the run move back into the hole when their home
    // allows, so that no probe meets a gap before its edge.
    const size_t mask = m_capacity - 1;
    // The shift stops at the first empty slot, which ends the run. With the hole at 5 and an edge
    // at 7 whose home is 4 (distance 3), the gap is 2, so the edge moves to 5 with distance 1 and
    // 7 becomes the hole.
    for (size_t next = (hole + 1) & mask; m_slots[next]; next = (next + 1) & mask) {
        const size_t distance = distanceOf(next, m_slots[next]);
        const size_t gap = (next - hole) & mask;
        // Its home lies after the hole, so moving it would put it before its home, where no probe
        // would reach it.
        if (distance < gap)
            continue;
        EdgeChunk* const moved = edgeIn(m_slots[next]);
        // Only the top byte is rebuilt, since slotFor reads nothing else of the hash it is given.
        const uint64_t fingerprint = static_cast<uint64_t>(m_slots[next] >> 56) << 56;
        m_slots[hole] = slotFor(moved, fingerprint, distance - gap);
        hole = next;
    }
    m_slots[hole] = 0;
    --m_size;
    // Cursors are told before the release, because the release may destroy the edge and erased
    // reads its indices.
    for (Cursor* cursor = m_cursors; cursor; cursor = cursor->m_next)
        cursor->erased(edge);
    edge->release();
    return true;
}

namespace {

// Entries by their descriptions.
struct EntryLess {
    template <class Entry>
    bool operator()(const Entry& a, const Entry& b) const {
        return a.key < b.key;
    }
};

// Spreads the entries into runs of one first index, in index order, and sorts
// each run; for first indices about as dense as a mesh's vertex numbers.
template <class Entry>
void sortByFirstIndex(std::vector<Entry>& entries, int32_t lowest, size_t range) {
    // Each count goes into starts[k + 1], where k is the first index minus lowest. The prefix sum
    // then makes starts[k] the offset where run k begins.
    std::vector<uint32_t> starts(range + 1, 0);
    for (const Entry& entry : entries)
        ++starts[static_cast<size_t>(int64_t(entry.key[0]) - lowest) + 1];
    for (size_t i = 1; i <= range; ++i)
        starts[i] += starts[i - 1];
    std::vector<Entry> spread(entries.size());
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
    for (const Entry& entry : entries)
        spread[next[static_cast<size_t>(int64_t(entry.key[0]) - lowest)]++] = entry;
    // Runs come out in first-index order, so sorting each run by the full key orders the whole
    // vector.
    for (size_t i = 0; i < range; ++i)
        if (starts[i + 1] - starts[i] > 1)
            std::sort(spread.begin() + starts[i], spread.begin() + starts[i + 1], EntryLess());
    entries.swap(spread);
}

}  // namespace

uint64_t EdgeIndex::sortsMade() { return s_sortsMade.load(std::memory_order_relaxed); }

std::vector<EdgeIndex::Entry> EdgeIndex::sortedEntries() const {
    s_sortsMade.fetch_add(1, std::memory_order_relaxed);
    std::vector<Entry> entries;
    entries.reserve(m_size);
    // Both bounds are overwritten by the first entry, so their zero start is never taken for an
    // index.
    int32_t lowest = 0;
    int32_t highest = 0;
    for (size_t i = 0; i < m_capacity; ++i) {
        if (i + prefetchAhead < m_capacity && m_slots[i + prefetchAhead])
            __builtin_prefetch(edgeIn(m_slots[i + prefetchAhead]));
        if (!m_slots[i])
            continue;
        EdgeChunk* const edge = edgeIn(m_slots[i]);
        const Entry entry{keyOf(*edge), edge};
        lowest = entries.empty() ? entry.key[0] : std::min(lowest, entry.key[0]);
        highest = entries.empty() ? entry.key[0] : std::max(highest, entry.key[0]);
        entries.push_back(entry);
    }
    // Computed in 64 bits, so indices spanning the whole int32 range cannot overflow.
    const int64_t range = int64_t(highest) - lowest + 1;
    // Bucketing is used when first indices are dense. 1000 edges spanning 0 to 2999 give a range
    // of 3000 ≤ 4000 and are bucketed, while a span of 10000 falls back to std::sort.
    if (entries.size() > 1 && range <= int64_t(entries.size()) * 4)
        sortByFirstIndex(entries, lowest, static_cast<size_t>(range));
    else
        std::sort(entries.begin(), entries.end(), EntryLess());
    return entries;
}

std::vector<EdgeChunk*> EdgeIndex::sorted() const {
    const std::vector<Entry> entries = sortedEntries();
    std::vector<EdgeChunk*> edges;
    edges.reserve(entries.size());
    for (const Entry& entry : entries)
        edges.push_back(entry.edge);
    return edges;
}

// The snapshot is taken before the cursor links itself in, so a failed sort leaves the list
// untouched. New cursors go at the front.
EdgeIndex::Cursor::Cursor(const EdgeIndex& index) : m_index(&index), m_order(index.sortedEntries()) {
    m_next = index.m_cursors;
    if (m_next)
        m_next->m_previous = this;
    index.m_cursors = this;
}

EdgeIndex::Cursor::~Cursor() {
    // A cursor ended by end() was already unlinked by the index's destructor.
    if (!m_index)
        return;
    if (m_previous)
        m_previous->m_next = m_next;
    else
        m_index->m_cursors = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
}

EdgeChunk* EdgeIndex::Cursor::advance() {
    if (m_state == State::Ended)
        return nullptr;
    // Entries nulled by erased are skipped.
    while (m_at < m_order.size() && !m_order[m_at].edge)
        ++m_at;
    const bool inOrder = m_at < m_order.size();
    if (!inOrder && m_arrived.empty()) {
        m_state = State::Ended;
        m_current = nullptr;
        return nullptr;
    }
    // An edge that came in and one of the order never share a description:
    // the earlier holder of a description has left before another comes.
    if (inOrder && (m_arrived.empty() || m_order[m_at].key < m_arrived.begin()->first)) {
        m_key = m_order[m_at].key;
        m_current = m_order[m_at].edge;
        ++m_at;
    } else {
        m_key = m_arrived.begin()->first;
        m_current = m_arrived.begin()->second;
        m_arrived.erase(m_arrived.begin());
    }
    m_state = State::At;
    return m_current;
}

void EdgeIndex::Cursor::inserted(EdgeChunk* edge) {
    const Key key = keyOf(*edge);
    // Edges at or behind the cursor's key are left out, since the cursor has passed them; an ended
    // cursor records none.
    if (ahead(key))
        m_arrived.emplace(key, edge);
}

void EdgeIndex::Cursor::erased(const EdgeChunk* edge) {
    // m_key is kept, so ahead() still measures from here and advance carries on after it.
    if (edge == m_current) {
        m_current = nullptr;
        return;
    }
    const Key key = keyOf(*edge);
    if (!ahead(key))
        return;
    // Nulling keeps an entry's key, so m_order stays sorted and can be searched. The search starts
    // at m_at, since only edges ahead matter.
    const auto at = std::lower_bound(m_order.begin() + static_cast<std::ptrdiff_t>(m_at), m_order.end(), key,
                                     [](const Entry& entry, const Key& sought) { return entry.key < sought; });
    if (at != m_order.end() && at->edge == edge) {
        at->edge = nullptr;
        return;
    }
    // Not in the snapshot, so the edge can only have arrived after the cursor was made.
    const auto arrived = m_arrived.find(key);
    if (arrived != m_arrived.end() && arrived->second == edge)
        m_arrived.erase(arrived);
}

void EdgeIndex::Cursor::end() {
    // Called from the index's destructor: the cursor drops its links and edges, and its own
    // destructor then does nothing.
    m_index = nullptr;
    m_previous = nullptr;
    m_next = nullptr;
    m_state = State::Ended;
    m_current = nullptr;
    m_order.clear();
    m_arrived.clear();
}
