/*
 * Adapts the framework to the render system. installRenderSystemHooks fills a RendererHooks record
 * with functions that start the render system on a window, shut it down, gather renderer view
 * parameters, convert textures and reload shaders. It also publishes a texture-conversion source
 * backed by the plug-in registry. The render system receives newRenderInterpreter, lockOutput and
 * sceneRendered as callbacks, so its interpreters, output locking and per-frame notification lead
 * back to the application.
 */
#include "vesklib/app/RenderSystemHooks.h"

#include "vesklib/app/InterpreterFactory.h"
#include "vesklib/app/RendererHooks.h"
#include "vesklib/app/VeskApp.h"
#include "vesklib/output/AboutCommand.h"
#include "vesklib/output/OutputTrapper.h"
#include "vesklib/plugins/PluginRegistry.h"

#include "malvor/Malvor.h"
#include "veskrender/CapabilitiesPage.h"
#include "veskrender/RenderSystem.h"
#include "veskrender/render/Renderer.h"
#include "veskrender/shader/LoadShader.h"
#include "veskrender/texture/VeskTexChunk.h"

#include <QWidget>

namespace {

// The framework's texture-conversion plug-ins, as the renderer asks for them.
class PluginTexconvertSource : public TexconvertPluginSource {
public:
    bool empty() const override { return pluginRegistry().texconvertPlugins.empty(); }
    // Looks the plug-in up by name id; on a miss it returns false and leaves both out parameters
    // untouched, so callers must not read them then.
    bool find(int32_t nameId, Malvor*& interpreter, StatementList*& program) const override
    {
        const auto& plugins = pluginRegistry().texconvertPlugins;
        const auto found = plugins.find(nameId);
        if (found == plugins.end())
            return false;
        interpreter = found->second.interpreter;
        program = found->second.program;
        return true;
    }
};

void lockOutput(bool locked)
{
    outputTrapper()->setLocked(locked);
}

void sceneRendered(FrameView& view, int argument)
{
    // Without a VeskApp application object, for instance under another QApplication class, the
    // frame callback does nothing.
    if (VeskApp* const application = app())
        application->sceneRendered(view, argument);
}

void initOnWindow(QWidget* window)
{
    // The window's address serves as its opaque id for the device layer.
    initRenderSystem(reinterpret_cast<HWND>(window), newRenderInterpreter, lockOutput, sceneRendered);
    addAboutPage("d3d", [] { return QString::fromStdString(capabilitiesPage()); });
}

std::vector<ViewParameterList> rendererViewParameters()
{
    std::vector<ViewParameterList> lists;
    for (const Renderer* const renderer : registeredRenderers())
        lists.push_back(renderer->viewParameters);
    return lists;
}

} // namespace

void installTexconvertPluginSource()
{
    // The function-local static lives until program exit, so the pointer handed to
    // setTexconvertPluginSource stays valid for every later conversion.
    static const PluginTexconvertSource source;
    setTexconvertPluginSource(&source);
}

Malvor* newRenderInterpreter()
{
    return createInterpreter().release();
}

void installRenderSystemHooks()
{
    installTexconvertPluginSource();
    RendererHooks hooks;
    hooks.init = initOnWindow;
    hooks.shutdown = shutdownRenderSystem;
    hooks.viewParameters = rendererViewParameters;
    hooks.convertTextures = convertTextures;
    hooks.reloadChangedShaders = reloadChangedShaders;
    setRendererHooks(std::move(hooks));
}
