#pragma once

#include "scene/chunks/EdgeChunk.h"
#include "scene/chunks/EdgeIndex.h"
#include "scene/model/ChunkPool.h"
#include "scene/model/GroupedKidList.h"
#include "scene/model/KidList.h"
#include "scene/model/KidSlot.h"
#include "scene/model/TokenizedChunk.h"

#include "Tallix/Matrix/Matrix43.h"

class AnimChunk;
class FaceChunk;
class FileChunk;
class IdChunk;
class VertChunk;

// A transform with vertices, edges, faces, nested nodes and files.
class NodeChunk : public TokenizedChunk {
public:
    static constexpr int32_t chunkTag = ChunkTag::NODE;

    NodeChunk();
    ~NodeChunk() override;
    static void* operator new(std::size_t size) { return allocatePooled<NodeChunk>(size); }
    static void operator delete(void* block, std::size_t size) { freePooled<NodeChunk>(block, size); }

    int32_t tag() const override { return chunkTag; }
    const int32_t* kidTags() const override;
    const char* layoutHelp() const override { return "transform : matrix43"; }
    const char* descriptionHelp() const override;
    void dump(MessageOutput& out) override;
    void load(Loader& loader) override;
    void save(SmartSaver& saver) override;
    void preSave(RootChunk* root) override;
    void addKid(Chunk* kid) override;
    void removeKid(Chunk* kid) override;
    void getKids(ChunkVector& kids) const override;
    void forEachKid(KidVisitor visit) const override;
    void* kidList(int32_t tag) override;
    void attach() override;
    void detach() override;
    void setStringAttr(StringToken name, StringToken value, bool bump) override;
    void setNumberAttr(StringToken name, float value, bool bump) override;

    EdgeChunk* findEdge(const EdgeDesc& desc) const;
    // Puts a new edge into the edge index as a kid of this node.
    void insertEdge(EdgeChunk* edge);
    // Readies the edge index for a lookup of the description soon after.
    void prefetchEdge(const EdgeDesc& desc) const { m_edges.prefetch(desc); }
    // Makes room in the edge index for the given number of edges in all.
    void reserveEdges(size_t count) { m_edges.reserve(count); }
    // Passes attribute flags to every edge and face in this node and below.
    void passFlags(int32_t flags);
    // Bounds and triangle count of the tessellated faces.
    void updateBounds();

    const Tallix::cMatrix43& transform() const { return m_transform; }
    void setTransform(const Tallix::cMatrix43& transform);
    RootChunk* rootChunk() const { return m_root; }

    const KidList<FileChunk>& files() const { return m_files; }
    VertChunk* vertices() const { return m_verts.get(); }
    const GroupedKidList<NodeChunk>& nodes() const { return m_nodes; }
    const GroupedKidList<FaceChunk>& faces() const { return m_faces; }
    // In no particular order; EdgeIndex::sorted() gives description order.
    const EdgeIndex& edges() const { return m_edges; }
    AnimChunk* anim() const { return m_anim.get(); }
    IdChunk* idChunk() const { return m_id.get(); }

    KidLinks<NodeChunk> kidLinks;

    float boundsMin[3] = {9e30f, 9e30f, 9e30f};
    float boundsMax[3] = {-9e30f, -9e30f, -9e30f};
    int32_t triangleCount = 0;
    int32_t boundsValid = 0;

private:
    enum class EdgeOrder { Description, Any };
    void collectKids(ChunkVector& kids, EdgeOrder order) const;
    // Attaches or detaches every kid (attach or detach of Chunk).
    void passToKids(void (Chunk::*step)());

    KidList<FileChunk> m_files;
    KidSlot<VertChunk> m_verts;
    GroupedKidList<NodeChunk> m_nodes;
    GroupedKidList<FaceChunk> m_faces;
    EdgeIndex m_edges;
    KidSlot<AnimChunk> m_anim;
    KidSlot<IdChunk> m_id;
    Tallix::cMatrix43 m_transform = Tallix::cMatrix43::identity;
    RootChunk* m_root = nullptr;
};

// Product of the transforms of the chunk's node ancestors, nearest first.
Tallix::cMatrix43 worldTransformOf(const Chunk* chunk);
