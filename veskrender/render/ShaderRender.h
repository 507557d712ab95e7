// The general-purpose renderer: queues the items of unculled nodes and draws
// them sorted by shaders, mesh, transform and states through drawPrim.
#pragma once

#include "veskrender/render/Renderer.h"

#include "Tallix/Matrix/Matrix44.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class ShaderCombo;
class TessCache;

class ShaderRender : public Renderer {
public:
    explicit ShaderRender(const RenderStateSet& defaultStates);
    ~ShaderRender() override;

    bool beginFrame(const FrameView& view) override;
    void endFrame() override;
    int beginNode(NodeChunk* node, const Tallix::cMatrix43& world) override;
    void endNode(NodeChunk* node) override;
    bool drawItem(RenderItem* item) override;
    void addStats(RenderStats& stats) override;

    struct ItemSetup {
        ShaderCombo* combo = nullptr;
        const ShaderInputList* inputs = nullptr;
    };
    // Applies the item's states when they differ from lastRecord (ending the
    // batch first) and begins a triangle batch for its shaders.
    virtual ItemSetup setupItem(RenderItem* item, const RenderStateRecord*& lastRecord);

    // Draws the queue and ends the drawPrim batch.
    void flush();
    void drawQueue();
    void emitMesh(FaceChunk* face, TessCache& cache, ShaderCombo* combo, const ShaderInputList& inputs,
                  int vertexSize);
    void buildVertexImage(FaceChunk* face, TessCache& cache, ShaderCombo* combo, const ShaderInputList& inputs,
                          int vertexSize);

    std::vector<RenderItem*> queue;
    RenderStateSet defaultStates;
    int trianglesDrawn = 0;
    // One entry per node being walked: true when it was culled.
    std::vector<bool> culledStack;

private:
    // The faces of a run of queued items, gathered before they are drawn.
    struct FaceWindow {
        static constexpr size_t itemCapacity = 16;

        // Also asks for the lines of each face that drawing reads first.
        void gather(RenderItem* const* items, size_t count);
        // Asks for the items' transforms and inputs, and for the vertex
        // images and triangles of the gathered faces.
        void prefetchMeshes() const;
        std::span<FaceChunk* const> facesOf(size_t item) const { return faces[item]; }

        RenderItem* const* items = nullptr;
        size_t itemCount = 0;
        // Kept from frame to frame, so that steady frames allocate nothing.
        std::vector<FaceChunk*> faces[itemCapacity];
    };

    // What one drawQueue carries from item to item.
    struct DrawPass {
        const RenderStateRecord* lastRecord = nullptr;
        const Tallix::cMatrix43* lastTransform = nullptr;
        Tallix::cMatrix44 clip = Tallix::cMatrix44::identity;
    };

    void drawItemFaces(RenderItem* item, std::span<FaceChunk* const> faces, DrawPass& pass);

    // Sorts the queue in the order of compareRenderItems over compact
    // copies of what it compares, so that the sort does not chase pointers.
    class QueueSorter {
    public:
        void sort(std::vector<RenderItem*>& queue);

    private:
        struct Entry {
            // Position of the item's shaders, attribute set and layout among
            // those of the queue.
            uint32_t group = 0;
            unsigned char transform[sizeof(Tallix::cMatrix43)];
            RenderItem* item = nullptr;
        };

        void rankGroups(const std::vector<RenderItem*>& queue);
        static size_t groupHash(const RenderItem& item);

        // Kept from frame to frame, so that steady frames allocate nothing.
        std::vector<int32_t> groupTable;
        // One item of each distinct group, in the order first met.
        std::vector<const RenderItem*> groups;
        std::vector<int32_t> itemGroups;
        std::vector<int32_t> order;
        std::vector<uint32_t> groupRanks;
        std::vector<Entry> entries;
    };

    FaceWindow faceWindows[2];
    QueueSorter queueSorter;
};

// True when every corner of the box lies outside one and the same plane of
// the view volume of clip (row vectors, w = 1).
bool outsideViewVolume(const float boxMin[3], const float boxMax[3], const Tallix::cMatrix44& clip);
// Draw order: stream format, key, attribute set, transform, states.
bool compareRenderItems(const RenderItem* a, const RenderItem* b);
// The parts of compareRenderItems before and after the transform (<0, 0, >0).
int compareItemGroups(const RenderItem& a, const RenderItem& b);
int compareItemStates(const RenderItem& a, const RenderItem& b);
// Runs the record's modifiers, merges defaultStates and the record's sets
// (later ones win) and applies the result through the render-state stack.
void mergeStates(RenderStateRecord& record, const RenderStateSet& defaultStates);
