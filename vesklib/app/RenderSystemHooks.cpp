#include "vesklib/app/RenderSystemHooks.h"

#include "vesklib/app/RendererHooks.h"
#include "vesklib/app/VeskApp.h"
#include "vesklib/output/AboutCommand.h"
#include "vesklib/output/OutputTrapper.h"

#include "malvor/Malvor.h"
#include "veskrender/CapabilitiesPage.h"
#include "veskrender/RenderSystem.h"
#include "veskrender/render/Renderer.h"

#include <QWidget>

namespace {

Malvor* newInterpreter()
{
    VeskApp* const application = app();
    return application ? application->createInterpreter().release() : nullptr;
}

void lockOutput(bool locked)
{
    outputTrapper()->setLocked(locked);
}

void sceneRendered(FrameView& view, int argument)
{
    if (VeskApp* const application = app())
        application->sceneRendered(view, argument);
}

void initOnWindow(QWidget* window)
{
    // The window's address serves as its opaque id for the device layer.
    initRenderSystem(reinterpret_cast<HWND>(window), newInterpreter, lockOutput, sceneRendered);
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

void installRenderSystemHooks()
{
    RendererHooks hooks;
    hooks.init = initOnWindow;
    hooks.shutdown = shutdownRenderSystem;
    hooks.viewParameters = rendererViewParameters;
    setRendererHooks(std::move(hooks));
}
