/*
 * Keeps a node's vertex positions with per-vertex lists of face and anonymous locks. addVertex
 * reuses unlocked slots, searching from m_firstFree, which removeLock lowers when a slot becomes
 * free. Saving is compacted to vertices with face locks. preSave must run before save so the
 * numbers it assigns, read back by savedNumber, match the order in which save writes positions.
 * The destructor makes locking faces detach first.
 */
#include "scene/VertChunk.h"

#include "scene/FaceChunk.h"
#include "scene/LumIo.h"
#include "scene/MessageOutput.h"

#include <algorithm>

VertChunk::~VertChunk() {
    // Faces still locking vertices let go before the records are freed.
    for (VertexRecord& v : m_vertices) {
        // detachFromVertices is expected to remove the face's lock here. When the list does not
        // shrink, the pop below still guarantees the loop ends.
        while (!v.faceLocks.empty()) {
            const size_t before = v.faceLocks.size();
            v.faceLocks.back().first->detachFromVertices();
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

void VertChunk::dump(MessageOutput& out) {
    for (const VertexRecord& v : m_vertices) {
        std::string locks;
        char text[64];
        if (!v.faceLocks.empty()) {
            // snprintf is bounded by the 64-byte buffer, so long counts are cut rather than
            // overflowing.
            snprintf(text, sizeof text, " - locks: %d", static_cast<int>(v.faceLocks.size()));
            locks += text;
        }
        if (!v.anonymousLocks.empty()) {
            snprintf(text, sizeof text, " - anonymous: %d", static_cast<int>(v.anonymousLocks.size()));
            locks += text;
        }
        // The space flag in "% f" pads positive values, so columns line up with negative ones.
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
    // Loaded vertices have no locks yet. Starting m_firstFree at the end makes addVertex append
    // rather than overwrite them, until removeLock lowers it.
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
        // Applies the same skip rule as preSave, so positions are written in saved-number order.
        if (v.faceLocks.empty())
            continue;
        writeFloat(saver, v.position.x);
        writeFloat(saver, v.position.y);
        writeFloat(saver, v.position.z);
    }
}

int32_t VertChunk::savedNumber(int32_t index) const {
    // Out of range gives -1, the same as a vertex that is left out.
    if (index < 0 || index >= vertexCount())
        return -1;
    return m_vertices[static_cast<size_t>(index)].savedNumber;
}

int32_t VertChunk::addVertex(const Tallix::cVector3& position) {
    // A slot counts as free only when both lock lists are empty. With m_firstFree at 2, vertex 2
    // locked and vertex 3 free, the call returns 3 and leaves m_firstFree at 4.
    while (m_firstFree < vertexCount()) {
        const VertexRecord& v = m_vertices[static_cast<size_t>(m_firstFree)];
        if (v.faceLocks.empty() && v.anonymousLocks.empty())
            break;
        ++m_firstFree;
    }
    if (m_firstFree == vertexCount())
        m_vertices.emplace_back();
    m_vertices[static_cast<size_t>(m_firstFree)].position = position;
    ++m_changeCount;
    // Advancing past the new vertex stops it from being handed out again before anything locks it.
    return m_firstFree++;
}

void VertChunk::addLock(int32_t index, void* owner, int32_t value, int kind) {
    // The index is not checked; it must be below vertexCount.
    VertexRecord& v = m_vertices[static_cast<size_t>(index)];
    if (kind == faceLock)
        v.faceLocks.emplace_back(static_cast<FaceChunk*>(owner), value);
    else
        v.anonymousLocks.emplace_back(owner, value);
    ++m_changeCount;
}

void VertChunk::removeLock(int32_t index, void* owner, int32_t value, int kind) {
    VertexRecord& v = m_vertices[static_cast<size_t>(index)];
    if (kind == faceLock) {
        // Removes only the first matching pair, so a pair added twice needs two removals. When
        // nothing matches, the change count still bumps.
        const auto it = std::find(v.faceLocks.begin(), v.faceLocks.end(),
                                  std::pair<FaceChunk*, int32_t>(static_cast<FaceChunk*>(owner), value));
        if (it != v.faceLocks.end())
            v.faceLocks.erase(it);
    } else {
        const auto it = std::find(v.anonymousLocks.begin(), v.anonymousLocks.end(), std::pair<void*, int32_t>(owner, value));
        if (it != v.anonymousLocks.end())
            v.anonymousLocks.erase(it);
    }
    ++m_changeCount;
    // Pulls the search start back so the freed slot is reused by the next addVertex.
    if (v.faceLocks.empty() && v.anonymousLocks.empty() && index < m_firstFree)
        m_firstFree = index;
}
