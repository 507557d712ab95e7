/*
 * Walks a scene's chunk tree once per frame and offers it to the renderers that joined the frame.
 * renderScene copies and sorts the view, sets the camera matrices and lets each registered
 * renderer accept or decline the frame. It then walks nodes, face groups and nested files, calling
 * begin and end hooks around each node or file and offering each face group as a render item. A
 * renderer may skip a node's contents or take them alone; exclusiveRenderer holds that choice
 * while the subtree is walked. Every record the walk makes comes from the per-frame pools, which
 * are rewound after the renderers end the frame.
 */
#include "veskrender/render/Renderer.h"

#include "veskrender/Camera.h"
#include "veskrender/RenderSystem.h"
#include "veskrender/shader/HighLevelShader.h"

#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/FileChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/model/FilteredIterator.h"
#include "scene/model/IteratorCondition.h"
#include "scene/model/RootChunk.h"

#include <algorithm>
#include <memory>

// Records handed to renderers are destroyed when renderScene resets these pools, so pointers to
// them are invalid once the frame has ended.
FramePool<Tallix::cMatrix43> transformPool;
FramePool<RenderItem> renderItemPool;
FramePool<ShaderInput> shaderInputPool;
FramePool<ShaderInputList> shaderInputListPool;
FramePool<RenderStateSet> renderStateSetPool;
FramePool<StateModifier, 64> stateModifierPool;

int hiddenLayersVersion = 0;
FrameView* currentFrameView = nullptr;

namespace {

// The renderers whose beginFrame returned true, in registry order; offers reach them in this
// order, so an earlier renderer can take a node or item before later ones see it.
std::vector<Renderer*> activeRenderers;
// The hidden layers as beginRenderers last received them; from renderScene that is the sorted list
// with its extra pair appended, so the same set given in another order does not raise
// hiddenLayersVersion.
std::vector<LayerPair> savedHiddenLayers;

// The renderer that took the subtree being walked; null when shared.
Renderer* exclusiveRenderer = nullptr;

// The renderers that answered 0 to one begin call, and the one that took
// the contents alone.
struct Offer {
    // The renderers that answered 0 always form a prefix of activeRenderers, so this count alone
    // lets offerEnd find them again.
    int asked = 0;
    Renderer* exclusive = nullptr;
    bool skipped = false;
    // Restored by offerEnd, so an exclusive take lasts only for the contents of the begin call
    // that made it.
    Renderer* previousExclusive = nullptr;
};

// Offers a begin call by the protocol; `begin(renderer)` returns its answer.
template <class Begin>
Offer offerBegin(Begin begin)
{
    Offer offer;
    offer.previousExclusive = exclusiveRenderer;
    // Under an exclusive renderer only that renderer is asked, and its answer is ignored: it can
    // neither skip nor share the contents.
    if (exclusiveRenderer) {
        begin(exclusiveRenderer);
        offer.exclusive = exclusiveRenderer;
        return offer;
    }
    for (Renderer* renderer : activeRenderers) {
        const int answer = begin(renderer);
        // A negative answer skips the contents; renderers after it are not asked and get no end
        // call, while those before it do.
        if (answer < 0) {
            offer.skipped = true;
            return offer;
        }
        // Example: with A, B and C active, A answering 0 and B answering 1 gives asked 1 and
        // exclusive B; C is never asked, and offerEnd ends B first, then A.
        if (answer > 0) {
            offer.exclusive = renderer;
            exclusiveRenderer = renderer;
            return offer;
        }
        ++offer.asked;
    }
    return offer;
}

// The end calls: the exclusive renderer first, then the sharing ones from
// the last asked to the first.
template <class End>
void offerEnd(const Offer& offer, End end)
{
    exclusiveRenderer = offer.previousExclusive;
    if (offer.exclusive) {
        end(offer.exclusive);
        // With an outer exclusive renderer only that renderer was asked, so no sharing renderer
        // waits for an end call.
        if (offer.previousExclusive) {
            return;
        }
    }
    for (int i = offer.asked - 1; i >= 0; --i) {
        end(activeRenderers[i]);
    }
}

// An exclusive renderer receives every item whatever it answers; otherwise the first renderer
// returning true takes the item, and one that nobody takes is not drawn.
void offerItem(RenderItem* item)
{
    if (exclusiveRenderer) {
        exclusiveRenderer->drawItem(item);
        return;
    }
    for (Renderer* renderer : activeRenderers) {
        if (renderer->drawItem(item)) {
            return;
        }
    }
}

// Installed as the registry's removal hook, so a walk never reaches renderers that have been
// removed and shut down.
void forgetActiveRenderers()
{
    activeRenderers.clear();
}

void walkNode(NodeChunk* node, const Tallix::cMatrix43& world);
void walkNestedFile(NodeChunk* holder, FileChunk* file, const Tallix::cMatrix43& world);

void walkNodeGroups(const GroupedKidList<NodeChunk>& nodes, const Tallix::cMatrix43& parentWorld)
{
    for (FilteredGroupIterator<NodeChunk> group(nodes, visibleCondition); group; ++group) {
        for (NodeChunk* node = group.first(); node; node = GroupedKidList<NodeChunk>::nextInGroup(node)) {
            // The node's local transform multiplies the parent's world on the left; every node of
            // the group is walked, not just the first.
            walkNode(node, node->transform() * parentWorld);
        }
    }
}

void offerFaceGroups(NodeChunk* node, const Tallix::cMatrix43* world)
{
    // Outside renderScene there is no frame view, so items are built with no hidden layers.
    static const std::vector<LayerPair> noHiddenLayers;
    const std::vector<LayerPair>& hidden = currentFrameView ? currentFrameView->hiddenLayers : noHiddenLayers;
    for (FilteredGroupIterator<FaceChunk> group(node->faces(), visibleCondition); group; ++group) {
        RenderItem* const item = renderItemPool.make(group.first(), group.key().set, group.key().layout, world, hidden);
        offerItem(item);
    }
}

void walkNode(NodeChunk* node, const Tallix::cMatrix43& world)
{
    const ChunkDepthGuard depth;
    if (depth.tooDeep()) {
        return;
    }
    // The world argument is a temporary made in walkNodeGroups; a pooled copy gives render items a
    // transform pointer that stays valid until the frame ends.
    Tallix::cMatrix43* const transform = transformPool.make(world);
    const Offer offer = offerBegin([&](Renderer* r) { return r->beginNode(node, *transform); });
    // Child nodes come first, then the node's own face groups, then its nested files; the end call
    // is made even when the contents were skipped.
    if (!offer.skipped) {
        walkNodeGroups(node->nodes(), *transform);
        offerFaceGroups(node, transform);
        node->files().forEach([&](FileChunk* file) { walkNestedFile(node, file, *transform); });
    }
    offerEnd(offer, [&](Renderer* r) { r->endNode(node); });
}

void walkNestedFile(NodeChunk* holder, FileChunk* file, const Tallix::cMatrix43& world)
{
    // A file without a root gets neither a begin nor an end call.
    RootChunk* const root = file->root();
    if (!root) {
        return;
    }
    const ChunkDepthGuard depth;
    if (depth.tooDeep()) {
        return;
    }
    const Offer offer = offerBegin([&](Renderer* r) { return r->beginNestedFile(holder, file, world); });
    if (!offer.skipped) {
        // A nested file adds no transform; its nodes take the holder's world.
        walkNodeGroups(root->nodes(), world);
    }
    offerEnd(offer, [&](Renderer* r) { r->endNestedFile(holder, file); });
}

void walkRoot(RootChunk* root, const Tallix::cMatrix43& world)
{
    walkNodeGroups(root->nodes(), world);
    root->files().forEach([&](FileChunk* file) {
        const StringAttribTable* const attributes = file->stringAttributes();
        // Files at the root are checked against visibleCondition by their string attributes, and a
        // file without attributes is walked; files under nodes get no such check.
        if (!attributes || visibleCondition.accepts(*attributes)) {
            walkNestedFile(nullptr, file, world);
        }
    });
}

// A subtree announced by the protocol, or to the requester alone.
template <class Walk>
void walkSubtree(Renderer* requester, Chunk* top, bool onlyRequester, Walk walk)
{
    Renderer* const previous = exclusiveRenderer;
    if (onlyRequester) {
        // With exclusiveRenderer set to the requester, offerBegin asks only the requester, so no
        // other renderer sees this subtree.
        exclusiveRenderer = requester;
    }
    const Offer offer = offerBegin([&](Renderer* r) { return r->beginSubtree(top, requester); });
    if (!offer.skipped) {
        walk();
    }
    offerEnd(offer, [&](Renderer* r) { r->endSubtree(top, requester); });
    exclusiveRenderer = previous;
}

}  // namespace

bool RenderStateRecord::addStateSet(RenderStateSet* set)
{
    if (stateSetCount == maxStateSets) {
        return false;
    }
    stateSets[stateSetCount++] = set;
    return true;
}

bool RenderStateRecord::addStateModifier(StateModifier* modifier)
{
    if (stateModifierCount == maxStateModifiers) {
        return false;
    }
    stateModifiers[stateModifierCount++] = modifier;
    return true;
}

bool operator==(const RenderStateRecord& a, const RenderStateRecord& b)
{
    // Both counts must match, and sets and modifiers are compared by pointer, not by their
    // contents.
    return std::equal(a.stateSets, a.stateSets + a.stateSetCount, b.stateSets, b.stateSets + b.stateSetCount) &&
           std::equal(a.stateModifiers, a.stateModifiers + a.stateModifierCount, b.stateModifiers,
                      b.stateModifiers + b.stateModifierCount);
}

FaceChunk* nextFaceOfItem(const FaceChunk* face)
{
    return GroupedKidList<FaceChunk>::nextInGroup(face);
}

RenderStats collectRenderStats()
{
    RenderStats stats;
    // Every registered renderer is asked, including those that declined this frame.
    for (Renderer* renderer : registeredRenderers()) {
        renderer->addStats(stats);
    }
    return stats;
}

void beginRenderers(const FrameView& view)
{
    // Only a frame fills the active list, so from here on it must be
    // emptied with the registry.
    setRenderersRemovedHook(forgetActiveRenderers);
    activeRenderers.clear();
    for (Renderer* renderer : registeredRenderers()) {
        if (renderer->beginFrame(view)) {
            activeRenderers.push_back(renderer);
        }
    }
    if (view.hiddenLayers != savedHiddenLayers) {
        savedHiddenLayers = view.hiddenLayers;
        ++hiddenLayersVersion;
    }
    setParameterSources(view.documentRoot, view.viewParameterHandler);
}

void endRenderers()
{
    const std::vector<Renderer*>& registry = registeredRenderers();
    // endFrame reaches every registered renderer, in reverse registration order, including those
    // whose beginFrame returned false.
    for (auto it = registry.rbegin(); it != registry.rend(); ++it) {
        (*it)->endFrame();
    }
    activeRenderers.clear();
    setParameterSources(nullptr, nullptr);
}

void renderScene(const FrameView& view, int callbackArgument, const Tallix::cMatrix43& rootTransform)
{
    auto frame = std::make_unique<FrameView>(view);
    currentFrameView = frame.get();
    std::sort(frame->hiddenLayers.begin(), frame->hiddenLayers.end());
    frame->hiddenLayers.emplace_back(0x7FFF, 0x7FFF);

    // Without a camera the projection and view stacks keep the tops they had before.
    if (frame->camera) {
        projectionStack.setTop(frame->camera->projectionMatrix(frame->width, frame->height));
        viewStack.setTop(widenMatrix(frame->camera->viewMatrix()));
    }

    beginRenderers(*frame);
    exclusiveRenderer = nullptr;
    // A root that is not a RootChunk is not walked, but the scene callback still runs.
    if (auto* const root = dynamic_cast<RootChunk*>(frame->root)) {
        walkRoot(root, rootTransform);
    }
    if (renderSystem.sceneCallback) {
        renderSystem.sceneCallback(*frame, callbackArgument);
    }
    endRenderers();

    // The pools are rewound only after endRenderers, so renderers may still read their items in
    // endFrame.
    transformPool.reset();
    renderItemPool.reset();
    shaderInputPool.reset();
    shaderInputListPool.reset();
    renderStateSetPool.reset();
    stateModifierPool.reset();
    currentFrameView = nullptr;
}

void renderSubtree(Renderer* requester, RootChunk* root, const Tallix::cMatrix43& transform, bool onlyRequester)
{
    if (!root) {
        return;
    }
    // Meant to run inside a frame: the nested walk uses that frame's pools, hidden layers and
    // exclusive state, and restores the exclusive renderer when it returns.
    walkSubtree(requester, root, onlyRequester, [&] { walkRoot(root, transform); });
}

void renderNodeSubtree(Renderer* requester, NodeChunk* node, const Tallix::cMatrix43& transform, bool onlyRequester)
{
    if (!node) {
        return;
    }
    walkSubtree(requester, node, onlyRequester, [&] { walkNode(node, transform); });
}
