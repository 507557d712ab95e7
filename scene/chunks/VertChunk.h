#pragma once

#include "scene/model/Chunk.h"
#include "scene/model/LockList.h"

#include "Tallix/Vector/Vector3.h"

#include <memory>
#include <set>
#include <utility>
#include <vector>

class FaceChunk;

struct VertexRecord {
    Tallix::cVector3 position{0.0f, 0.0f, 0.0f};
    // Beside the position, where the lock list's alignment leaves room.
    int32_t savedNumber = -1;
    // A vertex inside a quad mesh is used by four faces; a face's value is
    // the position of the vertex in the face.
    LockList<FaceChunk, 4, int8_t> faceLocks;
    RareLockList anonymousLocks;
};

// A node's welded vertex list.
class VertChunk : public Chunk {
public:
    static constexpr int32_t chunkTag = ChunkTag::VERT;
    static constexpr int faceLock = 0;
    static constexpr int anonymousLock = 1;

    ~VertChunk() override;

    int32_t tag() const override { return chunkTag; }
    const char* layoutHelp() const override;
    const char* descriptionHelp() const override;
    void dump(MessageOutput& out) override;
    void load(Loader& loader) override;
    void save(SmartSaver& saver) override;
    void preSave(RootChunk* root) override;

    static constexpr int findSorted = 1;
    static constexpr int findWidely = 2;

    int32_t addVertex(const Tallix::cVector3& position);
    // Makes room for the given number of vertex records in all.
    void reserveVertices(int32_t count);
    // Index of a vertex in use at the position, or -1 (flags: findSorted, findWidely).
    int32_t findVertex(const Tallix::cVector3& position, int flags);
    void setVertex(int32_t index, const Tallix::cVector3& position);
    bool isVertexUsed(int32_t index, int flags) const;
    const std::vector<int32_t>& sortedIndex(int flags);
    void addLock(int32_t index, void* owner, int32_t value, int kind);
    void removeLock(int32_t index, void* owner, int32_t value, int kind);

    int32_t vertexCount() const { return static_cast<int32_t>(m_vertices.size()); }
    const VertexRecord& vertex(int32_t index) const { return m_vertices[static_cast<size_t>(index)]; }
    // The number the vertex is saved under (-1 when it is left out).
    int32_t savedNumber(int32_t index) const;
    int32_t firstFree() const { return m_firstFree; }

    // Tolerant position order and equality (1e-6 per component).
    static bool positionLess(const Tallix::cVector3& a, const Tallix::cVector3& b);
    static bool positionEqual(const Tallix::cVector3& a, const Tallix::cVector3& b);

private:
    // A vertex by position, then index; index -1 is a probe. Keeping the
    // position in the key spares a lookup into the records per comparison.
    struct SortedKey {
        Tallix::cVector3 position;
        int32_t index;
    };
    struct KeyLess {
        bool operator()(const SortedKey& a, const SortedKey& b) const;
    };
    using SortedSet = std::set<SortedKey, KeyLess>;

    SortedKey keyOf(int32_t index) const { return SortedKey{m_vertices[static_cast<size_t>(index)].position, index}; }

    bool inUse(const VertexRecord& v, int32_t index, int flags) const;
    // Keeps the sorted set current across one change, or drops it.
    bool setTracking() const;
    void changed(bool tracked);
    SortedSet& sortedSet(int flags);

    std::vector<VertexRecord> m_vertices;
    int32_t m_firstFree = 0;
    std::vector<int32_t> m_sortedIndex;
    int32_t m_sortedChangeCount = -1;
    int32_t m_sortedFlags = -1;
    // The incremental form of the sorted index.
    std::unique_ptr<SortedSet> m_set;
    int32_t m_setChangeCount = -1;
    int32_t m_setFlags = -1;

};
