/*
 * Keeps a node's vertex positions in records that carry face locks and anonymous locks. Lookups by
 * position go either through a linear scan or through a set sorted by tolerant position, then
 * index. A record counts as in use when a face locks it; wide searches also count anonymous locks
 * and any record below the free hint m_firstFree. The set and the flat index built from it are
 * cached against a change counter. Each mutation either patches a current set in place or leaves
 * it stale for a rebuild. preSave numbers the face-locked records, and save writes only those.
 */
#include "scene/chunks/VertChunk.h"

#include "scene/chunks/FaceChunk.h"
#include "scene/lum/LumIo.h"
#include "scene/base/MessageOutput.h"

#include <algorithm>
#include <cmath>

// Each face lock stores the vertex's position in the face as an int8_t, so that position must stay
// below 128.
static_assert(FaceChunk::maxIndices <= 127, "a face's locks keep its positions in 8 bits");

namespace {
constexpr float positionTolerance = 1e-6f;
}

VertChunk::~VertChunk() {
    // Faces still locking vertices let go before the records are freed.
    for (VertexRecord& v : m_vertices) {
        while (!v.faceLocks.empty()) {
            const size_t before = v.faceLocks.size();
            v.faceLocks.back().first->detachFromVertices();
            // When detaching leaves the list size unchanged, the lock is dropped here, so a face
            // that ignores the call can't stall the loop.
            if (v.faceLocks.size() == before)
                v.faceLocks.pop_back();
        }
    }
}

const char* VertChunk::layoutHelp() const {
    return "repeat until end of chunk {\n    x : float\n    y : float\n    z : float\n}";
}

const char* VertChunk::descriptionHelp() const {
    return "The vertex list is a kid of the node, one per node. Normals are not stored, since they follow from the "
           "geometry and are recomputed on demand (storing them with a curved surface's control mesh would be "
           "meaningless). Vertices in the same place are always shared, never stacked; hard normals come from edge "
           "attributes, and the mesh topology breaks when vertices are not fully welded.";
}

// Prints one line per record, with a space before positive numbers so signs line up; lock counts
// appear only when non-zero.
void VertChunk::dump(MessageOutput& out) {
    for (const VertexRecord& v : m_vertices) {
        std::string locks;
        char text[64];
        if (!v.faceLocks.empty()) {
            snprintf(text, sizeof text, " - locks: %d", static_cast<int>(v.faceLocks.size()));
            locks += text;
        }
        if (!v.anonymousLocks.empty()) {
            snprintf(text, sizeof text, " - anonymous: %d", static_cast<int>(v.anonymousLocks.size()));
            locks += text;
        }
        out.print("% f, % f, % f%s", static_cast<double>(v.position.x), static_cast<double>(v.position.y),
                  static_cast<double>(v.position.z), locks.c_str());
    }
}

void VertChunk::load(Loader& loader) {
    while (hasBytesLeft(loader)) {
        VertexRecord record;
        record.position.x = readFloat(loader);
        record.position.y = readFloat(loader);
        record.position.z = readFloat(loader);
        m_vertices.push_back(std::move(record));
    }
    // Every loaded record sits below the hint, so wide searches treat it as in use before any face
    // locks it.
    m_firstFree = vertexCount();
}

void VertChunk::preSave(RootChunk* root) {
    int32_t next = 0;
    for (VertexRecord& v : m_vertices)
        v.savedNumber = v.faceLocks.empty() ? -1 : next++;
    Chunk::preSave(root);
}

void VertChunk::save(SmartSaver& saver) {
    for (const VertexRecord& v : m_vertices) {
        if (v.faceLocks.empty())
            continue;
        writeFloat(saver, v.position.x);
        writeFloat(saver, v.position.y);
        writeFloat(saver, v.position.z);
    }
}

int32_t VertChunk::savedNumber(int32_t index) const {
    if (index < 0 || index >= vertexCount())
        return -1;
    return m_vertices[static_cast<size_t>(index)].savedNumber;
}

// Compares x, then y, then z, and skips components closer than the tolerance. For example, (1, 2,
// 0) against (1.0000001, 3, 0) treats x as equal and lets y decide, so a is less.
bool VertChunk::positionLess(const Tallix::cVector3& a, const Tallix::cVector3& b) {
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(a[i] - b[i]) >= positionTolerance)
            return a[i] < b[i];
    }
    return false;
}

bool VertChunk::positionEqual(const Tallix::cVector3& a, const Tallix::cVector3& b) {
    return std::fabs(a.x - b.x) < positionTolerance && std::fabs(a.y - b.y) < positionTolerance &&
           std::fabs(a.z - b.z) < positionTolerance;
}

bool VertChunk::KeyLess::operator()(const SortedKey& a, const SortedKey& b) const {
    if (positionLess(a.position, b.position))
        return true;
    if (positionLess(b.position, a.position))
        return false;
    // Records at equivalent positions order by index, so each record has a distinct key and a
    // probe with index -1 sorts before all of them.
    return a.index < b.index;
}

bool VertChunk::inUse(const VertexRecord& v, int32_t index, int flags) const {
    if (!v.faceLocks.empty())
        return true;
    // Wide searches also count a lock-free record whenever it lies below the hint.
    return (flags & findWidely) && (!v.anonymousLocks.empty() || index < m_firstFree);
}

bool VertChunk::isVertexUsed(int32_t index, int flags) const {
    if (index < 0 || index >= vertexCount())
        return false;
    return inUse(m_vertices[static_cast<size_t>(index)], index, flags);
}

VertChunk::SortedSet& VertChunk::sortedSet(int flags) {
    const int wanted = flags & findWidely;
    // Reuse needs the same findWidely bit and no change since the set was last kept current.
    if (m_set && m_setFlags == wanted && m_setChangeCount == m_changeCount)
        return *m_set;
    std::vector<SortedKey> members;
    for (int32_t i = 0; i < vertexCount(); ++i)
        if (inUse(m_vertices[static_cast<size_t>(i)], i, wanted))
            members.push_back(keyOf(i));
    // Keys are sorted first so that each insert at end() is a hinted append rather than a full
    // search.
    std::sort(members.begin(), members.end(), KeyLess());
    m_set = std::make_unique<SortedSet>();
    for (const SortedKey& key : members)
        m_set->insert(m_set->end(), key);
    m_setFlags = wanted;
    m_setChangeCount = m_changeCount;
    return *m_set;
}

const std::vector<int32_t>& VertChunk::sortedIndex(int flags) {
    const int wanted = flags & findWidely;
    // Every change bumps m_changeCount, so this index is rebuilt after each mutation even when the
    // set was patched in place.
    if (m_sortedChangeCount == m_changeCount && m_sortedFlags == wanted)
        return m_sortedIndex;
    const SortedSet& set = sortedSet(wanted);
    m_sortedIndex.clear();
    m_sortedIndex.reserve(set.size());
    for (const SortedKey& key : set)
        m_sortedIndex.push_back(key.index);
    m_sortedChangeCount = m_changeCount;
    m_sortedFlags = wanted;
    return m_sortedIndex;
}

bool VertChunk::setTracking() const { return m_set && m_setChangeCount == m_changeCount; }

// Only a caller that patched a current set passes true; otherwise the set falls behind the counter
// and sortedSet rebuilds it on next use.
void VertChunk::changed(bool tracked) {
    ++m_changeCount;
    if (tracked)
        m_setChangeCount = m_changeCount;
}

int32_t VertChunk::findVertex(const Tallix::cVector3& position, int flags) {
    if (flags & findSorted) {
        const SortedSet& set = sortedSet(flags);
        // lower_bound may return the next larger position, so the hit is confirmed with
        // positionEqual.
        const auto found = set.lower_bound(SortedKey{position, -1});
        if (found != set.end() && positionEqual(found->position, position))
            return found->index;
        return -1;
    }
    for (int32_t i = 0; i < vertexCount(); ++i) {
        const VertexRecord& v = m_vertices[static_cast<size_t>(i)];
        if (inUse(v, i, flags) && positionEqual(v.position, position))
            return i;
    }
    return -1;
}

int32_t VertChunk::addVertex(const Tallix::cVector3& position) {
    const bool tracked = setTracking();
    // Skips records that still hold any lock, so the first lock-free record at or above the hint
    // is reused before the vector grows.
    while (m_firstFree < vertexCount()) {
        const VertexRecord& v = m_vertices[static_cast<size_t>(m_firstFree)];
        if (v.faceLocks.empty() && v.anonymousLocks.empty())
            break;
        ++m_firstFree;
    }
    if (m_firstFree == vertexCount())
        m_vertices.emplace_back();
    const int32_t index = m_firstFree++;
    m_vertices[static_cast<size_t>(index)].position = position;
    // A free record becomes in use widely once it is below the hint.
    if (tracked && (m_setFlags & findWidely))
        m_set->insert(keyOf(index));
    changed(tracked);
    return index;
}

void VertChunk::reserveVertices(int32_t count) {
    if (count > 0)
        m_vertices.reserve(static_cast<size_t>(count));
}

void VertChunk::setVertex(int32_t index, const Tallix::cVector3& position) {
    const bool tracked = setTracking();
    VertexRecord& v = m_vertices[static_cast<size_t>(index)];
    // The key contains the position, so a member leaves the set before the move and re-enters
    // after it, keeping the set's order valid.
    const bool member = tracked && inUse(v, index, m_setFlags);
    if (member)
        m_set->erase(keyOf(index));
    v.position = position;
    if (member)
        m_set->insert(keyOf(index));
    changed(tracked);
    // Faces are notified from a copy of the lock list, so a face that changes its locks during
    // geometryChanged doesn't disturb the loop.
    const auto faces = v.faceLocks;
    for (const auto& lock : faces)
        lock.first->geometryChanged();
}

void VertChunk::addLock(int32_t index, void* owner, int32_t value, int kind) {
    const bool tracked = setTracking();
    VertexRecord& v = m_vertices[static_cast<size_t>(index)];
    const bool was = tracked && inUse(v, index, m_setFlags);
    if (kind == faceLock)
        v.faceLocks.emplace_back(static_cast<FaceChunk*>(owner), value);
    else
        v.anonymousLocks.emplace_back(owner, value);
    // The record is inserted only when this lock turns it from unused to used under the set's
    // flags.
    if (tracked && !was && inUse(v, index, m_setFlags))
        m_set->insert(keyOf(index));
    changed(tracked);
}

void VertChunk::removeLock(int32_t index, void* owner, int32_t value, int kind) {
    const bool tracked = setTracking();
    VertexRecord& v = m_vertices[static_cast<size_t>(index)];
    const int32_t oldHint = m_firstFree;
    const bool was = tracked && inUse(v, index, m_setFlags);
    if (kind == faceLock) {
        const auto it = std::find(v.faceLocks.begin(), v.faceLocks.end(),
                                  std::pair<FaceChunk*, int32_t>(static_cast<FaceChunk*>(owner), value));
        if (it != v.faceLocks.end())
            v.faceLocks.erase(it);
    } else {
        v.anonymousLocks.remove(owner, value);
    }
    // A record that lost its last lock pulls the hint down to itself. For example, with hint 10,
    // freeing record 4 gives hint 4; lock-free records 5 to 9 then stop counting as widely used.
    if (v.faceLocks.empty() && v.anonymousLocks.empty() && index < m_firstFree)
        m_firstFree = index;
    if (tracked) {
        if (was && !inUse(v, index, m_setFlags))
            m_set->erase(keyOf(index));
        // Lock-free records between the new and the old hint fall out of wide use.
        if (m_setFlags & findWidely)
            for (int32_t i = m_firstFree + 1; i < oldHint; ++i)
                if (!inUse(m_vertices[static_cast<size_t>(i)], i, m_setFlags))
                    m_set->erase(keyOf(i));
    }
    changed(tracked);
}
