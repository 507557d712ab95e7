#pragma once

#include "scene/model/Chunk.h"
#include "scene/model/ChunkPool.h"
#include "scene/model/LockList.h"
#include "scene/mesh/TessFactory.h"

#include <utility>
#include <vector>

class FaceChunk;

// Identity of an edge: its vertex indices, the smaller end first.
struct EdgeDesc {
    int32_t indices[4] = {-1, -1, -1, -1};
    int32_t count = 0;

    static EdgeDesc fromEnds(int32_t a, int32_t b);
    static EdgeDesc fromControls(int32_t a, int32_t b, int32_t c, int32_t d);
    // The vertices of a face's edge e; reversed (winding 1) when the last is smaller than the first.
    static EdgeDesc fromFace(const FaceChunk& face, int e, uint8_t& winding);
    // Lexicographic by the four indices; the count is not compared.
    friend bool operator<(const EdgeDesc& a, const EdgeDesc& b) {
        for (int i = 0; i < 4; ++i)
            if (a.indices[i] != b.indices[i])
                return a.indices[i] < b.indices[i];
        return false;
    }
    bool sameIndices(const EdgeDesc& other) const {
        return indices[0] == other.indices[0] && indices[1] == other.indices[1] && indices[2] == other.indices[2] &&
               indices[3] == other.indices[3];
    }
};

class EdgeChunk : public Chunk, public EdgeDesc {
public:
    static constexpr int32_t chunkTag = ChunkTag::EDGE;

    ~EdgeChunk() override;
    static void* operator new(std::size_t size) { return allocatePooled<EdgeChunk>(size); }
    static void operator delete(void* block, std::size_t size) { freePooled<EdgeChunk>(block, size); }

    int32_t tag() const override { return chunkTag; }
    const char* layoutHelp() const override { return "vertex indices : int [2 or 4]"; }
    const char* descriptionHelp() const override;
    void dump(MessageOutput& out) override;
    void load(Loader& loader) override;
    void save(SmartSaver& saver) override;
    // Only edges that a face uses are written.
    bool isSaved() const override;

    const EdgeDesc& desc() const { return *this; }
    void setDesc(const EdgeDesc& desc);
    void addLock(void* owner, int32_t value, int kind);
    // Removes the first equal pair; an edge left without locks leaves its node.
    void removeLock(void* owner, int32_t value, int kind);
    void setStringAttr(StringToken name, StringToken value, bool bump) override;
    void setNumberAttr(StringToken name, float value, bool bump) override;
    void invalidate(int32_t flags);
    // The subdivision choice, recomputed when the tessellation generation moved on.
    EdgeChoice choice();
    void updateChoice();

    // Fills the room between the description and the lock list.
    int32_t choiceMode = 0;
    // An edge inside a mesh is used by two faces; a face's value is its
    // number for the edge.
    LockList<FaceChunk, 2, int8_t> faceLocks;
    RareLockList anonymousLocks;
    int32_t choiceSteps = 1;
    int32_t choiceGeneration = 0;
};
