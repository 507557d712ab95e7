/*
 * Keeps the list of registered renderers and the default behaviour of every Renderer hook. With
 * the defaults a renderer is supported, joins each frame after refreshing its view parameters,
 * shares each node and file, and takes no item. addRenderer introduces a new renderer to the
 * registered ones in both directions before appending it; removeAllRenderers empties the list,
 * runs the removal hook and only then shuts each renderer down.
 */
#include "veskrender/render/RendererRegistry.h"

#include "scene/lum/LumParameter.h"

namespace {

std::vector<Renderer*> registry;
RenderersRemovedHook renderersRemovedHook = nullptr;

} // namespace

Renderer::~Renderer() = default;

bool Renderer::isSupported()
{
    return true;
}

void Renderer::shutdown() {}

void Renderer::rendererAdded(Renderer*) {}

bool Renderer::beginFrame(const FrameView& view)
{
    // Each view parameter reads from the view's document root and parameter store before the frame
    // is walked.
    for (LumParameter* parameter : viewParameters) {
        parameter->updateView(view.documentRoot, view.viewParameterHandler);
    }
    return true;
}

void Renderer::endFrame() {}

int Renderer::beginNode(NodeChunk*, const Tallix::cMatrix43&)
{
    return 0;
}

void Renderer::endNode(NodeChunk*) {}

int Renderer::beginNestedFile(NodeChunk*, FileChunk*, const Tallix::cMatrix43&)
{
    return 0;
}

void Renderer::endNestedFile(NodeChunk*, FileChunk*) {}

int Renderer::beginSubtree(Chunk*, Renderer*)
{
    // Counts the subtree walks this renderer is inside; endSubtree takes the count back down.
    ++subtreeDepth;
    return 0;
}

void Renderer::endSubtree(Chunk*, Renderer*)
{
    --subtreeDepth;
}

bool Renderer::drawItem(RenderItem*)
{
    // Not taking the item lets offerItem pass it on to the next active renderer.
    return false;
}

void Renderer::addStats(RenderStats&) {}

void addRenderer(Renderer* renderer)
{
    // A null or unsupported renderer is neither introduced to the others nor registered.
    if (!renderer || !renderer->isSupported()) {
        return;
    }
    // The new renderer first learns of each old one, in registration order, and then each old one
    // learns of it.
    for (Renderer* old : registry) {
        renderer->rendererAdded(old);
    }
    for (Renderer* old : registry) {
        old->rendererAdded(renderer);
    }
    registry.push_back(renderer);
}

void removeAllRenderers()
{
    // Moving the list out first means the hook and every shutdown call see an empty registry; the
    // clear makes the moved-from vector empty for certain.
    const std::vector<Renderer*> renderers = std::move(registry);
    registry.clear();
    if (renderersRemovedHook) {
        renderersRemovedHook();
    }
    for (Renderer* renderer : renderers) {
        renderer->shutdown();
    }
}

const std::vector<Renderer*>& registeredRenderers()
{
    return registry;
}

void setRenderersRemovedHook(RenderersRemovedHook hook)
{
    renderersRemovedHook = hook;
}
