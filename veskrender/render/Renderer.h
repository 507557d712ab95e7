// Renderer plug-ins and the scene traversal that offers them a chunk tree
// once per frame, with the per-frame pools their records come from.
#pragma once

#include "veskrender/RenderStates.h"
#include "veskrender/render/RendererRegistry.h"
#include "veskrender/shader/ShaderInput.h"
#include "veskrender/shader/ShaderKey.h"

#include "Tallix/Matrix/Matrix43.h"

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

class FaceChunk;
class RootChunk;
struct FaceLayout;
struct TokenSet;

struct RenderStateRecord;

// May adjust an item's state record before its states are merged.
class StateModifier {
public:
    virtual ~StateModifier() = default;
    virtual void modify(RenderStateRecord& record) = 0;
};

// The render states of an item: later sets win; modifiers run first.
struct RenderStateRecord {
    static constexpr int maxStateSets = 8;
    static constexpr int maxStateModifiers = 4;

    // False when full.
    bool addStateSet(RenderStateSet* set);
    bool addStateModifier(StateModifier* modifier);

    RenderStateSet* stateSets[maxStateSets] = {};
    int stateSetCount = 0;
    StateModifier* stateModifiers[maxStateModifiers] = {};
    int stateModifierCount = 0;
};

bool operator==(const RenderStateRecord& a, const RenderStateRecord& b);

// One group of faces of one node, ready to draw; lives in the render-item
// pool until the frame ends.
struct RenderItem : RenderStateRecord {
    // Key and inputs from the group's layers that hiddenLayers (sorted) does
    // not hide; inputs come from the shader-input pool.
    RenderItem(FaceChunk* faces, const TokenSet* attributeSet, const FaceLayout* layout,
               const Tallix::cMatrix43* transform, const std::vector<LayerPair>& hiddenLayers);

    // First face of the group; the rest follow through the group links.
    FaceChunk* faces = nullptr;
    const TokenSet* attributeSet = nullptr;
    const FaceLayout* layout = nullptr;
    ShaderKey key;
    ShaderInputList inputs;
    const Tallix::cMatrix43* transform = nullptr;
};

// The face after `face` in its render item.
FaceChunk* nextFaceOfItem(const FaceChunk* face);

struct RenderStats {
    int trianglesDrawn = 0;
    int counters[3] = {};
};

// Records of one type for the duration of a frame, in blocks of 256 that
// stay allocated; SlotSize leaves room for derived records.
template <class T, std::size_t SlotSize = sizeof(T)>
class FramePool {
public:
    static constexpr int blockSize = 256;

    FramePool() = default;
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;
    ~FramePool()
    {
        reset();
        for (Slot* block : blocks) {
            std::free(block);
        }
    }

    // Raw storage for one record; the caller constructs it.
    void* alloc()
    {
        if (currentBlock < static_cast<int>(blocks.size())) {
            void* const record = &blocks[currentBlock][usedInBlock];
            if (++usedInBlock == blockSize) {
                usedInBlock = 0;
                ++currentBlock;
            }
            return record;
        }
        Slot* const block = static_cast<Slot*>(std::malloc(sizeof(Slot) * blockSize));
        if (!block) {
            std::abort();
        }
        blocks.push_back(block);
        currentBlock = static_cast<int>(blocks.size()) - 1;
        usedInBlock = 1;
        return &block[0];
    }

    template <class Record = T, class... Args>
    Record* make(Args&&... args)
    {
        static_assert(sizeof(Record) <= SlotSize && alignof(Record) <= alignof(Slot));
        return new (alloc()) Record(std::forward<Args>(args)...);
    }

    // Destroys every record handed out since the last reset.
    void reset()
    {
        for (int b = 0; b < currentBlock; ++b) {
            destroy(blocks[b], blockSize);
        }
        if (currentBlock < static_cast<int>(blocks.size())) {
            destroy(blocks[currentBlock], usedInBlock);
        }
        currentBlock = 0;
        usedInBlock = 0;
    }

    int blockCount() const { return static_cast<int>(blocks.size()); }

private:
    struct alignas(alignof(T) > alignof(std::max_align_t) ? alignof(T) : alignof(std::max_align_t)) Slot {
        unsigned char bytes[SlotSize];
    };

    static void destroy(Slot* block, int count)
    {
        for (int i = 0; i < count; ++i) {
            std::launder(reinterpret_cast<T*>(&block[i]))->~T();
        }
    }

    std::vector<Slot*> blocks;
    int currentBlock = 0;
    int usedInBlock = 0;
};

// The six per-frame pools, rewound by renderScene in this order.
extern FramePool<Tallix::cMatrix43> transformPool;
extern FramePool<RenderItem> renderItemPool;
extern FramePool<ShaderInput> shaderInputPool;
extern FramePool<ShaderInputList> shaderInputListPool;
extern FramePool<RenderStateSet> renderStateSetPool;
extern FramePool<StateModifier, 64> stateModifierPool;

RenderStats collectRenderStats();

// Draws one frame of view.root between beginFrame and endFrame.
void renderScene(const FrameView& view, int callbackArgument, const Tallix::cMatrix43& rootTransform);
void beginRenderers(const FrameView& view);
void endRenderers();
// Draw part of the scene again from inside a frame.
void renderSubtree(Renderer* requester, RootChunk* root, const Tallix::cMatrix43& transform, bool onlyRequester);
void renderNodeSubtree(Renderer* requester, NodeChunk* node, const Tallix::cMatrix43& transform, bool onlyRequester);

// From then on TEX chunks are created as VeskTexChunk.
void registerVeskTexChunkFactory();

// Raised whenever a frame's hidden layers differ from the last frame's.
extern int hiddenLayersVersion;
// The copy of the view renderScene is drawing; null outside it.
extern FrameView* currentFrameView;
