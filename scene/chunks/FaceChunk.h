#pragma once

#include "scene/model/ChunkPool.h"
#include "scene/model/KidList.h"
#include "scene/model/KidSlot.h"
#include "scene/mesh/TessCache.h"
#include "scene/model/TokenizedChunk.h"

#include "Tallix/Vector/Vector3.h"

#include <memory>
#include <string>
#include <vector>

class EdgeChunk;
struct EdgeDesc;
class GarbChunk;
class NodeChunk;
class IdChunk;
class VertChunk;

// Process-wide change generation, raised by attaches and recomputations;
// inline, as every invalidation of every neighbour face reads it.
inline int32_t g_changeGeneration = 0;
inline int32_t changeGeneration() { return g_changeGeneration; }
inline void raiseChangeGeneration() { ++g_changeGeneration; }

// Invalidation flag sets of faces.
inline constexpr int32_t geometryChangedFlags = 0x2171F;
inline constexpr int32_t topologyChangedFlags = 0x2373F;
inline constexpr int32_t channelsChangedFlags = 0x20202;
inline constexpr int32_t hardnessChangedFlags = 0x237;

// A triangle, quad, bezier strip or patch over its node's vertex list.
class FaceChunk : public TokenizedChunk {
public:
    static constexpr int32_t chunkTag = ChunkTag::FACE;
    static constexpr int maxIndices = 16;
    // Triangles and quads keep their indices in the face; longer layouts
    // (strips, patches) on the heap.
    static constexpr int inlineIndices = 4;

    enum AttachState { Detached = 0, Attached = 1, AttachedAnonymously = 2, Loading = 3 };

    FaceChunk();
    ~FaceChunk() override;
    static void* operator new(std::size_t size) { return allocatePooled<FaceChunk>(size); }
    static void operator delete(void* block, std::size_t size) { freePooled<FaceChunk>(block, size); }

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

    void setStringAttr(StringToken name, StringToken value, bool bump) override;
    void setNumberAttr(StringToken name, float value, bool bump) override;
    void attach() override;
    void detach() override;

    // Sets the layout; false (nothing changed) for negative counts or more
    // than 16 indices in all.
    bool setVertices(int32_t c0, int32_t c1, int32_t c2, int32_t c3, int32_t c4, const int32_t* indices);
    // New indices with the current counts.
    bool setVertices(const int32_t* indices);

    int32_t count(int edge) const { return m_counts[edge]; }
    int32_t start(int edge) const { return m_starts[edge]; }
    int32_t indexCount() const { return m_total; }
    // -1 past the last index.
    int32_t index(int position) const { return position < m_total ? indices()[position] : -1; }
    int32_t edgeCount() const { return m_counts[3] != 0 ? 4 : 3; }
    // The edge whose run of positions holds the position; -1 for the
    // centre and past the last index.
    int32_t edgeOfPosition(int position) const;
    int32_t attachState() const { return m_attachState; }
    EdgeChunk* edge(int e) const { return m_edges[e]; }
    int32_t winding(int e) const { return m_winding[e]; }
    VertChunk* vertexList() const { return m_verts; }
    // Position of the vertex at a face position; zero when not attached.
    Tallix::cVector3 referencePosition(int position) const;

    // Locks the vertices and edges the face uses in its node; refused (face
    // stays detached) without a vertex list or with an index outside it.
    bool attachToVertices();
    void detachFromVertices();
    void attachAnonymously();
    // Drops a destroyed edge from the face without touching its locks.
    void forgetEdge(const EdgeChunk* edge);
    void invalidate(int32_t flags);
    void geometryChanged() { invalidate(geometryChangedFlags); }
    void topologyChanged() { invalidate(topologyChangedFlags); }

    // The tessellation, brought up to date.
    TessCache& tessCache();
    // The tessellation as it stands (made empty on first use).
    TessCache& rawTessCache() const;

    // Normals and smoothing (computed on demand).
    const Tallix::cVector3* cornerNormals();
    Tallix::cVector3 cornerNormal(int corner);
    const std::vector<float>* smoothingWeights();
    void updateSmoothedNormals();
    Tallix::cVector3 smoothedCornerNormal(int corner);

    // Selection.
    void setVertexSelected(int position, float weight);
    void setEdgeSelected(int edge, bool on);
    void setVertexSelection(int32_t mask);
    void setEdgeSelection(int32_t mask);
    void setSoftSelection(const float* weights);
    void setSelectionState(int32_t vertexMask, int32_t edgeMask, const float* weights, StringToken sel);

    const KidList<GarbChunk>& garbs() const;
    // Rebuilds the shared record of the materials the face wears.
    void updateLayout();
    IdChunk* idKid();
    IdChunk* idChunk() const;

    float softSelection(int position) const { return m_extras ? m_extras->softSelection[position] : 0.0f; }

private:
    // Right after the group links, which the renderer follows from face to
    // face before it reads the cache.
    mutable std::unique_ptr<TessCache> m_tess;
    // Raised for the cache while it is not made yet, and its start value.
    mutable int32_t m_pendingTopologyGeneration = 0;

public:
    int32_t vertexSelection = 0;
    KidLinks<FaceChunk> kidLinks;
    int32_t edgeSelection = 0;

private:
    // What a face holds only once it is selected softly or asked for its
    // normals; most faces of a large mesh never are.
    struct Extras {
        float softSelection[maxIndices] = {};
        Tallix::cVector3 cornerNormals[4];
        Tallix::cVector3 smoothedNormals[4];
        std::vector<float> smoothingWeights[4];
    };
    // The kids a face holds only once it wears a material or has an id.
    struct Kids {
        KidList<GarbChunk> garbs;
        KidSlot<IdChunk> id;
    };

    Extras& extras();
    Kids& typedKids();
    NodeChunk* parentNode() const;
    const int32_t* indices() const { return m_total > inlineIndices ? m_spilledIndices : m_inlineIndices; }
    void setSoftWeight(int position, float weight);

    void insertGarb(GarbChunk* garb);
    void renumberGroup(int32_t group);
    std::string edgeLine(int edge, int largest, bool padded, int widestEdge) const;
    EdgeChunk* edgeOfNeighbour(const NodeChunk* node, const EdgeDesc& desc) const;
    void holdEdges(EdgeChunk** held);
    static void releaseEdges(EdgeChunk** held);
    void storeLayout(const int32_t* counts, const int32_t* indices);
    void applySelectionAttr(bool any);
    void deriveEdgeMask();
    void deriveVertexMask();
    void computeCornerNormals();
    void computeSmoothingWeights();

    int32_t m_invalidGeneration = -1;
    int32_t m_invalidMask = 0;
    // Counts, starts and positions all fit a byte: a face has at most 16 indices.
    int8_t m_counts[5] = {};
    int8_t m_total = 0;
    int8_t m_starts[5] = {};
    uint8_t m_winding[4] = {};
    int8_t m_attachState = Detached;
    uint8_t m_cornerNormalsValid = 0;
    uint8_t m_smoothedNormalsValid = 0;
    uint8_t m_smoothingWeightsValid = 0;
    // m_total decides which one holds the indices.
    union {
        int32_t m_inlineIndices[inlineIndices];
        int32_t* m_spilledIndices;
    };
    EdgeChunk* m_edges[4] = {};
    VertChunk* m_verts = nullptr;
    FaceLayoutRef m_layout;
    std::unique_ptr<Kids> m_typedKids;
    std::unique_ptr<Extras> m_extras;
};
