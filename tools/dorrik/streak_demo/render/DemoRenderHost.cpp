/*
 * Brings up the render system on a window so the demo's renderer runs without the application: the
 * constructor installs the interpreter factory and plug-in source, starts rendering with a frame
 * callback that flushes the DetailRender, loads the shaders group and registers the renderer, and
 * the destructor undoes these in reverse. loadPlugins compiles every Scrivance file before loading
 * any. setBlur writes the three blur values into the view parameter chunk, which drawFrame hands
 * to each frame for DetailRender to read.
 */
#include "render/DemoRenderHost.h"

#include "app/DemoInterpreter.h"

#include "vesklib/app/InterpreterFactory.h"
#include "vesklib/app/RenderSystemHooks.h"
#include "vesklib/docs/FileNames.h"
#include "vesklib/plugins/PluginLoader.h"

#include "veskrender/Camera.h"
#include "veskrender/RenderSystem.h"
#include "veskrender/render/Renderer.h"
#include "veskrender/shader/LoadShader.h"
#include "veskrender/shader/ShaderCombo.h"
#include "veskrender/texture/VeskTexChunk.h"

#include "Core/Debug.h"
#include "malvor/Malvor.h"
#include "malvor/StatementList.h"
#include "ossarium/oss_finder.h"
#include "scene/base/StringToken.h"
#include "scene/model/RootChunk.h"

#include <string>
#include <vector>

namespace {

// Gathers the group's Scrivance files at its top level first, then those under its scrivance
// folder, in that order.
std::vector<std::string> pluginFiles()
{
    std::vector<std::string> files;
    for (const char* pattern : {"shaders|*.scrivance", "shaders|scrivance/*.scrivance"}) {
        FileFinder finder(pattern);
        while (const char* name = finder.next())
            files.push_back(std::string("shaders|") + name);
    }
    return files;
}

} // namespace

DemoRenderHost::DemoRenderHost(HWND window) : viewParameters(new AttrChunk), m_window(window)
{
    installDemoInterpreterFactory();
    installTexconvertPluginSource();
    // The callback flushes the renderer each time the render system calls it with a frame.
    initRenderSystem(window, newRenderInterpreter, {}, [this](FrameView&, int) { renderer.flush(); });
    loadShaders(collectSubfolders("shaders"));
    addRenderer(&renderer);
}

DemoRenderHost::~DemoRenderHost()
{
    // Teardown reverses the constructor: shaders and registries go before the render system, and
    // the two hooks are cleared last.
    unloadShaders();
    destroyShaderRegistries();
    shutdownRenderSystem();
    setTexconvertPluginSource(nullptr);
    setAppInterpreterFactory({});
}

bool DemoRenderHost::loadPlugins()
{
    for (const std::string& file : pluginFiles()) {
        // Every file compiles in a fresh interpreter; the first failure returns before
        // loadScrivancePlugins, so one bad file leaves nothing loaded.
        if (!createInterpreter()->compile(file, std::string(), std::string())) {
            Core::debugPrintf("Plugin %s does not compile\n", file.c_str());
            return false;
        }
    }
    loadScrivancePlugins(collectSubfolders("shaders"));
    return true;
}

void DemoRenderHost::setBlur(int blurType, float direction, float amount)
{
    // blurType indexes blurTypeChoices and must lie in 0..3, since entry 4 is null;
    // DetailRender::blurMode matches the stored text against the same entries, so index 1 gives
    // Realtime.
    viewParameters->setStringAttr(StringToken("blur_type"), StringToken(blurTypeChoices[blurType]), true);
    viewParameters->setNumberAttr(StringToken("blur_direction"), direction, true);
    viewParameters->setNumberAttr(StringToken("blur_amount"), amount, true);
}

bool DemoRenderHost::drawFrame(RootChunk* scene, LumCamera& camera, int width, int height)
{
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    FrameDesc desc;
    desc.window = m_window;
    desc.width = width;
    desc.height = height;
    desc.clearColor = black;
    desc.clearDepth = 1.0f;
    desc.clearStencil = 0;
    // A frame that fails to begin is not ended, and the call reports false.
    if (!beginFrame(desc))
        return false;
    FrameView view;
    view.root = scene;
    view.camera = &camera;
    view.documentRoot = scene;
    // The values set through setBlur reach the renderer's view parameters through this handler.
    view.viewParameterHandler = viewParameters.get();
    view.width = width;
    view.height = height;
    renderScene(view, 0, Tallix::cMatrix43::identity);
    endFrame(m_window, width, height);
    return true;
}
