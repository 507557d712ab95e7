/*
 * Declares the per-vertex record and the node's welded vertex list. Each VertexRecord pairs a
 * position with face and anonymous lock lists, plus the number it is saved under. VertChunk owns
 * the records in index order; index-based add and remove calls manage locks and slot reuse.
 */
#pragma once

#include "scene/Chunk.h"

#include "Tallix/Vector/Vector3.h"

#include <utility>
#include <vector>

class FaceChunk;

struct VertexRecord {
    Tallix::cVector3 position{0.0f, 0.0f, 0.0f};
    // Pairs of locking face and value. A non-empty list is what gets the vertex saved.
    std::vector<std::pair<FaceChunk*, int32_t>> faceLocks;
    std::vector<std::pair<void*, int32_t>> anonymousLocks;
    // Assigned by preSave, counting only face-locked vertices.
    int32_t savedNumber = -1;
};

// A node's welded vertex list.
class VertChunk : public Chunk {
public:
    static constexpr int32_t chunkTag = ChunkTag::VERT;
    // Kind values for addLock and removeLock; any kind other than faceLock goes to the anonymous
    // list.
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

    int32_t addVertex(const Tallix::cVector3& position);
    void addLock(int32_t index, void* owner, int32_t value, int kind);
    void removeLock(int32_t index, void* owner, int32_t value, int kind);

    int32_t vertexCount() const { return static_cast<int32_t>(m_vertices.size()); }
    // The index is unchecked, unlike savedNumber.
    const VertexRecord& vertex(int32_t index) const { return m_vertices[static_cast<size_t>(index)]; }
    // The number the vertex is saved under (-1 when it is left out).
    int32_t savedNumber(int32_t index) const;
    int32_t firstFree() const { return m_firstFree; }

private:
    std::vector<VertexRecord> m_vertices;
    // Where addVertex starts searching for a slot without locks.
    int32_t m_firstFree = 0;
};
