// The renderer plug-in interface and the registry of renderers, apart from
// the traversal so that the framework's views can read the renderers'
// attribute rows without linking the renderer.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class Chunk;
class FileChunk;
class LumCamera;
class LumParameter;
class NodeChunk;
struct RenderItem;
struct RenderStats;

namespace Tallix {
struct cMatrix43;
}

// (layer group, layer)
using LayerPair = std::pair<int, int>;

// What a view hands to renderScene.
struct FrameView {
    Chunk* root = nullptr;
    LumCamera* camera = nullptr;
    // Its attribute tables are the global values of shader parameters.
    Chunk* documentRoot = nullptr;
    // The view's parameter store.
    Chunk* viewParameterHandler = nullptr;
    std::vector<LayerPair> hiddenLayers;
    int width = 0;
    int height = 0;
};

// The pseudo tag of the attribute rows of nodes that have faces.
inline constexpr int32_t meshKind = ('m' << 24) | ('e' << 16) | ('s' << 8) | 'h';

// The plug-in interface of the scene traversal.
class Renderer {
public:
    Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    virtual ~Renderer();

    virtual bool isSupported();
    virtual void shutdown();
    virtual void rendererAdded(Renderer* other);
    // True: take part in this frame. The default refreshes the view parameters.
    virtual bool beginFrame(const FrameView& view);
    virtual void endFrame();
    // Below 0: skip the node's contents; above 0: take them alone; 0: share.
    virtual int beginNode(NodeChunk* node, const Tallix::cMatrix43& world);
    virtual void endNode(NodeChunk* node);
    // node is null for a file at the document root.
    virtual int beginNestedFile(NodeChunk* node, FileChunk* file, const Tallix::cMatrix43& world);
    virtual void endNestedFile(NodeChunk* node, FileChunk* file);
    virtual int beginSubtree(Chunk* top, Renderer* requester);
    virtual void endSubtree(Chunk* top, Renderer* requester);
    // True: the item is taken.
    virtual bool drawItem(RenderItem* item);
    virtual void addStats(RenderStats& stats);

    // Owned by the derived renderer.
    std::vector<LumParameter*> viewParameters;
    // The attributes the renderer reads, by chunk tag or meshKind; the
    // Attributes pane shows them as rows. Owned by the derived renderer.
    std::map<int32_t, std::vector<LumParameter*>> attribParameters;
    int subtreeDepth = 0;
};

// Registers a supported renderer (not owned) after introducing it to the
// others; an unsupported one is ignored.
void addRenderer(Renderer* renderer);
// Shuts every registered renderer down, in order, and empties the registry.
void removeAllRenderers();
const std::vector<Renderer*>& registeredRenderers();

// Run by removeAllRenderers once the registry is empty, before the
// renderers shut down; the traversal drops its renderers of the frame.
using RenderersRemovedHook = void (*)();
void setRenderersRemovedHook(RenderersRemovedHook hook);
