/*
 * Binds a face to its parent node's vertex list and shared edge chunks, stores its index layout,
 * and spreads invalidation of cached results. Attaching checks every index and locks each position
 * on its vertex. It then finds or creates an edge chunk for each side, trying a neighbouring face
 * first, then the node's edge index, then a new chunk; detaching drops those locks. setVertices,
 * setParent and resolve drive attachment, and re-attaching holds the old edges with an extra lock.
 * invalidate clears validity flags by bit and forwards the upper bits to faces sharing a vertex,
 * once per change generation.
 */
#include "scene/chunks/FaceChunk.h"

#include "scene/model/ChunkRegistry.h"
#include "scene/chunks/EdgeChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/model/IdChunk.h"
#include "scene/lum/LumFile.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/VertChunk.h"

#include <algorithm>
#include <typeinfo>

NodeChunk* FaceChunk::parentNode() const {
    // Invalidation asks for every neighbour's node: comparing the exact type
    // first spares a full cast for the usual parent.
    if (m_parent && typeid(*m_parent) == typeid(NodeChunk))
        return static_cast<NodeChunk*>(m_parent);
    return dynamic_cast<NodeChunk*>(m_parent);
}

FaceChunk::~FaceChunk() {
    // Detaching first keeps the indices readable while the vertex locks are removed; the spilled
    // storage is owned only while m_total exceeds inlineIndices.
    detachFromVertices();
    if (m_total > inlineIndices)
        delete[] m_spilledIndices;
}

Tallix::cVector3 FaceChunk::referencePosition(int position) const {
    if (!m_verts || position < 0 || position >= m_total)
        return Tallix::cVector3{0.0f, 0.0f, 0.0f};
    return m_verts->vertex(indices()[position]).position;
}

// Gives each current edge an extra lock with no face, so the face's own release during re-attach
// is not the edge's last lock and the edge can be found again; releaseEdges removes exactly these
// locks.
void FaceChunk::holdEdges(EdgeChunk** held) {
    for (int e = 0; e < 4; ++e) {
        held[e] = m_edges[e];
        if (held[e])
            held[e]->addLock(nullptr, e, 1);
    }
}

void FaceChunk::releaseEdges(EdgeChunk** held) {
    for (int e = 0; e < 4; ++e)
        if (held[e])
            held[e]->removeLock(nullptr, e, 1);
}

void FaceChunk::storeLayout(const int32_t* counts, const int32_t* indices) {
    int32_t start = 0;
    // Starts are running sums of the counts: counts {2,1,1,1,1} give starts {0,2,3,4,5} and a
    // total of 6, so m_starts[4] covers only the first four counts.
    for (int e = 0; e < 5; ++e) {
        m_counts[e] = static_cast<int8_t>(counts[e]);
        m_starts[e] = static_cast<int8_t>(start);
        start += counts[e];
    }
    // The new indices may be read from the storage about to be replaced.
    int32_t given[maxIndices];
    std::copy(indices, indices + start, given);
    const bool wasSpilled = m_total > inlineIndices;
    const bool spills = start > inlineIndices;
    // A spilled buffer is kept if the new total still spills and is no larger than the old one. It
    // is freed if the total fits inline or outgrows it.
    if (wasSpilled && (!spills || start > m_total)) {
        delete[] m_spilledIndices;
        std::fill(std::begin(m_inlineIndices), std::end(m_inlineIndices), -1);
    }
    if (spills && (!wasSpilled || start > m_total))
        m_spilledIndices = new int32_t[start];
    m_total = static_cast<int8_t>(start);
    int32_t* const stored = m_total > inlineIndices ? m_spilledIndices : m_inlineIndices;
    std::copy(given, given + m_total, stored);
    if (!spills)
        std::fill(stored + m_total, stored + inlineIndices, -1);
    // Soft weights past the new total are cleared.
    if (m_extras)
        std::fill(m_extras->softSelection + m_total, std::end(m_extras->softSelection), 0.0f);
}

bool FaceChunk::setVertices(int32_t c0, int32_t c1, int32_t c2, int32_t c3, int32_t c4, const int32_t* indices) {
    const int32_t counts[5] = {c0, c1, c2, c3, c4};
    int32_t total = 0;
    for (const int32_t c : counts) {
        // Any bad count, an oversized total or missing indices returns false before anything
        // changes.
        if (c < 0 || c > maxIndices)
            return false;
        total += c;
    }
    if (total > maxIndices || (total > 0 && !indices))
        return false;
    EdgeChunk* held[4];
    holdEdges(held);
    detachFromVertices();
    if (m_tess)
        m_tess->reset();
    storeLayout(counts, indices);
    // Re-attach only if the face has a parent and is not loading; a loading face is attached later
    // by resolve.
    if (m_parent && m_attachState != Loading)
        attachToVertices();
    ++m_changeCount;
    releaseEdges(held);
    return true;
}

bool FaceChunk::setVertices(const int32_t* indices) {
    // Keeps the current layout and replaces only the indices.
    return setVertices(m_counts[0], m_counts[1], m_counts[2], m_counts[3], m_counts[4], indices);
}

EdgeChunk* FaceChunk::edgeOfNeighbour(const NodeChunk* node, const EdgeDesc& desc) const {
    // An edge that another face uses is held by one of the faces at its
    // first vertex: finding it there spares a search of the node's edges.
    // A face without indices yet has edges of index -1, held by no vertex.
    if (desc.indices[0] < 0 || desc.indices[0] >= m_verts->vertexCount())
        return nullptr;
    for (const auto& [face, position] : m_verts->vertex(desc.indices[0]).faceLocks) {
        if (face == this)
            continue;
        for (EdgeChunk* const edge : face->m_edges)
            if (edge && edge->parent() == node && edge->sameIndices(desc))
                return edge;
    }
    return nullptr;
}

bool FaceChunk::attachToVertices() {
    EdgeChunk* held[4];
    holdEdges(held);
    detachFromVertices();
    auto* const node = parentNode();
    VertChunk* const verts = node ? node->vertices() : nullptr;
    bool usable = verts != nullptr;
    // Every index must lie inside the node's vertex list; otherwise the held edges are released
    // and the face stays detached.
    for (int32_t p = 0; usable && p < m_total; ++p)
        usable = indices()[p] >= 0 && indices()[p] < verts->vertexCount();
    if (!usable) {
        releaseEdges(held);
        return false;
    }
    // The edge index is fetched from while the vertices take their locks.
    const int edges = edgeCount();
    EdgeDesc descs[4];
    uint8_t windings[4] = {};
    for (int e = 0; e < edges; ++e) {
        descs[e] = EdgeDesc::fromFace(*this, e, windings[e]);
        node->prefetchEdge(descs[e]);
    }
    for (int32_t p = 0; p < m_total; ++p)
        verts->addLock(indices()[p], this, p, VertChunk::faceLock);
    // Set before the edge lookups, because edgeOfNeighbour reads m_verts.
    m_verts = verts;
    m_attachState = Attached;
    for (int e = 0; e < edges; ++e) {
        const EdgeDesc& desc = descs[e];
        const uint8_t winding = windings[e];
        // Look for the edge through a neighbour first, then in the node's index, and create it
        // only if both fail; a failed creation leaves that slot null.
        EdgeChunk* edge = edgeOfNeighbour(node, desc);
        if (!edge)
            edge = node->findEdge(desc);
        if (!edge) {
            edge = newChunk<EdgeChunk>();
            if (!edge)
                continue;
            edge->setDesc(desc);
            node->insertEdge(edge);
        }
        edge->addLock(this, e, 0);
        m_edges[e] = edge;
        m_winding[e] = winding;
    }
    raiseChangeGeneration();
    invalidate(topologyChangedFlags);
    releaseEdges(held);
    return true;
}

void FaceChunk::detachFromVertices() {
    if (m_attachState != Attached && m_attachState != AttachedAnonymously)
        return;
    // An edge whose last lock this face holds leaves the node's edge index
    // below; the index is fetched from while the vertices let go.
    for (const EdgeChunk* const edge : m_edges)
        if (edge && edge->faceLocks.size() + edge->anonymousLocks.size() == 1)
            if (const auto* const node = dynamic_cast<const NodeChunk*>(edge->parent()))
                node->prefetchEdge(edge->desc());
    invalidate(topologyChangedFlags);
    // Locks are removed with the same kind they were taken with, face or anonymous.
    const int kind = m_attachState == Attached ? VertChunk::faceLock : VertChunk::anonymousLock;
    for (int32_t p = 0; p < m_total; ++p)
        m_verts->removeLock(indices()[p], this, p, kind);
    m_verts = nullptr;
    for (int e = 0; e < 4; ++e) {
        EdgeChunk* const edge = m_edges[e];
        m_edges[e] = nullptr;
        m_winding[e] = 0;
        if (edge)
            edge->removeLock(this, e, kind);
    }
    m_attachState = Detached;
}

// Clears each slot holding the edge and drops the tessellation stamp and the smoothing caches;
// corner normals stay, because they read only positions.
void FaceChunk::forgetEdge(const EdgeChunk* edge) {
    for (int e = 0; e < 4; ++e) {
        if (m_edges[e] != edge)
            continue;
        m_edges[e] = nullptr;
        m_winding[e] = 0;
    }
    if (m_tess)
        m_tess->tessStamp = 0;
    m_smoothingWeightsValid = 0;
    m_smoothedNormalsValid = 0;
}

void FaceChunk::attachAnonymously() {
    if (m_attachState != Attached)
        return;
    invalidate(topologyChangedFlags);
    // Each anonymous lock is added before the matching face lock is removed, so no vertex or edge
    // is ever left without a lock from this face.
    for (int32_t p = 0; p < m_total; ++p) {
        m_verts->addLock(indices()[p], this, p, VertChunk::anonymousLock);
        m_verts->removeLock(indices()[p], this, p, VertChunk::faceLock);
    }
    for (int e = 0; e < 4; ++e) {
        if (!m_edges[e])
            continue;
        m_edges[e]->addLock(this, e, VertChunk::anonymousLock);
        m_edges[e]->removeLock(this, e, VertChunk::faceLock);
    }
    m_attachState = AttachedAnonymously;
}

void FaceChunk::invalidate(int32_t flags) {
    if (m_invalidGeneration != changeGeneration()) {
        m_invalidGeneration = changeGeneration();
        m_invalidMask = 0;
    }
    // Flags already handled in this generation return at once. This ends forwarding between
    // neighbours, which lock the same vertices and so reach each other.
    if ((flags & m_invalidMask) == flags)
        return;
    m_invalidMask |= flags;
    if (flags & 0x01 && m_tess)
        m_tess->tessStamp = 0;
    if (flags & 0x02) {
        // Without a cache, the bump goes to m_pendingTopologyGeneration, which rawTessCache copies
        // into a new cache.
        ++(m_tess ? m_tess->topologyGeneration : m_pendingTopologyGeneration);
        if (auto* const node = parentNode())
            node->boundsValid = 0;
    }
    if (flags & 0x04)
        for (EdgeChunk* const edge : m_edges)
            if (edge)
                edge->choiceGeneration = 0;
    if (flags & 0x08)
        m_cornerNormalsValid = 0;
    if (flags & 0x10)
        m_smoothedNormalsValid = 0;
    if (flags & 0x20)
        m_smoothingWeightsValid = 0;
    // Bits 8 and up, shifted down, go to every face locked on each vertex, this face included.
    // Flags 0x206 pass on 0x02, which this face then ignores as already handled.
    const int32_t passed = flags >> 8;
    if (passed == 0 || !m_verts)
        return;
    // Invalidation changes no locks, so the lists are read in place.
    for (int32_t p = 0; p < m_total; ++p) {
        const auto& locks = m_verts->vertex(indices()[p]).faceLocks;
        for (size_t l = 0; l < locks.size(); ++l)
            locks[l].first->invalidate(passed);
    }
}

void FaceChunk::resolve(RootChunk* root) {
    const auto* const node = parentNode();
    // A face not yet attached attaches here; the failure text tells a node with no vertex list
    // apart from an out-of-range index.
    if (node && m_attachState != Attached && !attachToVertices())
        failResolve(node->vertices() ? "FACE refers to a vertex outside its node's VERT list"
                                     : "FACE in a node without a VERT list");
    Chunk::resolve(root);
}

void FaceChunk::setParent(Chunk* parent) {
    TokenizedChunk::setParent(parent);
    // Losing the parent keeps an anonymous attachment and drops any other; a new parent attaches
    // the face unless it is loading.
    if (!parent) {
        if (m_attachState != AttachedAnonymously)
            detachFromVertices();
    } else if (m_attachState != Loading) {
        attachToVertices();
    }
}

void FaceChunk::attach() {
    if (m_tess)
        m_tess->reset();
    TokenizedChunk::attach();
}

void FaceChunk::detach() {
    if (m_tess)
        m_tess->reset();
    TokenizedChunk::detach();
}

TessCache& FaceChunk::rawTessCache() const {
    if (!m_tess) {
        m_tess = std::make_unique<TessCache>();
        m_tess->topologyGeneration = m_pendingTopologyGeneration;
    }
    return *m_tess;
}

TessCache& FaceChunk::tessCache() {
    // Unlike rawTessCache, this raises the change generation and returns a cache already brought
    // up to date.
    raiseChangeGeneration();
    TessCache& cache = rawTessCache();
    cache.update(*this);
    return cache;
}

namespace {
// Adds bits for invalidate to forward. 0x02 gains 0x200, so neighbours get 0x02. 0x01 gains
// 0x20306, so this face also takes 0x06 and neighbours get 0x203, which they pass on as 0x02.
int32_t faceFlagsFor(int32_t flags) {
    if (flags & 0x02)
        flags |= 0x200;
    if (flags & 0x01)
        flags |= 0x20306;
    return flags;
}
}  // namespace

void FaceChunk::setStringAttr(StringToken name, StringToken value, bool bump) {
    TokenizedChunk::setStringAttr(name, value, bump);
    if (name == tokSel) {
        // Setting sel to itself selects every position and edge with soft weight 1, and any other
        // value clears all three; returning here skips the tessellation flags.
        const bool whole = value == tokSel;
        vertexSelection = whole ? (1 << m_total) - 1 : 0;
        edgeSelection = whole ? (1 << edgeCount()) - 1 : 0;
        for (int p = 0; p < maxIndices; ++p)
            setSoftWeight(p, whole && p < m_total ? 1.0f : 0.0f);
        return;
    }
    // Other attributes invalidate whatever tessStringFlags gives for faces.
    if (const int32_t flags = tessStringFlags(ChunkTag::FACE, name))
        invalidate(faceFlagsFor(flags));
}

void FaceChunk::setNumberAttr(StringToken name, float value, bool bump) {
    TokenizedChunk::setNumberAttr(name, value, bump);
    if (const int32_t flags = tessNumberFlags(ChunkTag::FACE, name))
        invalidate(faceFlagsFor(flags));
}
