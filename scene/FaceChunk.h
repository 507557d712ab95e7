#pragma once

#include "scene/KidList.h"
#include "scene/KidSlot.h"
#include "scene/TokenizedChunk.h"

#include <string>

class EdgeChunk;
class GarbChunk;
class IdChunk;
class VertChunk;

// A triangle, quad, bezier strip or patch over its node's vertex list.
class FaceChunk : public TokenizedChunk {
public:
    static constexpr int32_t chunkTag = ChunkTag::FACE;
    static constexpr int maxIndices = 16;

    enum AttachState { Detached = 0, Attached = 1, AttachedAnonymously = 2, Loading = 3 };

    FaceChunk();
    ~FaceChunk() override;

    int32_t tag() const override { return chunkTag; }
    const int32_t* kidTags() const override;
    const char* layoutHelp() const override;
    const char* descriptionHelp() const override;
    void dump(MessageOutput& out) override;
    void load(Loader& loader) override;
    void save(SmartSaver& saver) override;
    void preSave(RootChunk* root) override;
    void resolve(RootChunk* root) override;
    void setParent(Chunk* parent) override;
    void addKid(Chunk* kid) override;
    void removeKid(Chunk* kid) override;
    void getKids(ChunkVector& kids) const override;
    void kidAdded(Chunk* kid) override;
    void kidRemoved(Chunk* kid) override;
    void* kidList(int32_t tag) override;
    GroupKey groupKey() const override;

    // Sets the layout; false (nothing changed) for negative counts or more
    // than 16 indices in all.
    bool setVertices(int32_t c0, int32_t c1, int32_t c2, int32_t c3, int32_t c4, const int32_t* indices);

    int32_t count(int edge) const { return m_counts[edge]; }
    int32_t indexCount() const { return m_total; }
    int32_t index(int position) const { return m_indices[position]; }
    int32_t edgeCount() const { return m_counts[3] != 0 ? 4 : 3; }
    int32_t attachState() const { return m_attachState; }
    // Locks the vertices the face uses in its node's vertex list; refused
    // (face stays detached) without a list or with an index outside it.
    bool attachToVertices();
    void detachFromVertices();
    const KidList<GarbChunk>& garbs() const { return m_garbs; }
    // Rebuilds the shared record of the materials the face wears.
    void updateLayout();
    IdChunk* idKid();
    IdChunk* idChunk() const { return m_id.get(); }

    KidLinks<FaceChunk> kidLinks;

    int32_t vertexSelection = 0;
    int32_t edgeSelection = 0;
    float softSelection[maxIndices] = {};

private:
    void insertGarb(GarbChunk* garb);
    void renumberGroup(int32_t group);
    std::string edgeLine(int edge, int largest, bool padded, int widestEdge) const;

    KidList<GarbChunk> m_garbs;
    KidSlot<IdChunk> m_id;
    int32_t m_indices[maxIndices];
    int32_t m_counts[5] = {};
    int32_t m_total = 0;
    int32_t m_starts[5] = {};
    int32_t m_edgeOfPosition[maxIndices];
    EdgeChunk* m_edges[4] = {};
    uint8_t m_winding[4] = {};
    int32_t m_attachState = Detached;
    VertChunk* m_verts = nullptr;
    FaceLayoutRef m_layout;
};
