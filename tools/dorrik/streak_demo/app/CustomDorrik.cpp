/*
 * Sets up the demo application on top of DorrikApp. The constructor installs the render-system
 * hooks, loads Scrivance plug-ins from the shader folders, names the two layer groups the scene
 * uses, withdraws editing commands and adds the tweak server as an app service. The overrides
 * supply the four pane types, load the shaders and add the detail renderer, flush that renderer
 * after each scene walk and hand out the document factory. eventLoop runs the optional test hook
 * before the base loop starts.
 */
#include "app/CustomDorrik.h"

#include "app/CustomDoc.h"
#include "app/CustomMainWindow.h"
#include "render/DetailRender.h"
#include "view/LumView.h"

#include "vesklib/app/AppInfo.h"
#include "vesklib/app/RenderSystemHooks.h"
#include "vesklib/commands/Command.h"
#include "vesklib/docs/FileNames.h"
#include "vesklib/output/OutputWindow.h"
#include "vesklib/panes/PaneContents.h"
#include "vesklib/plugins/PluginLoader.h"
#include "vesklib/views/ViewPanes.h"
#include "vesklib/window/MainWindow.h"

#include "veskrender/render/Renderer.h"
#include "veskrender/shader/LoadShader.h"

#include "rserver/server.h"

#include "scene/base/LayerId.h"
#include "scene/base/StringToken.h"
#include "scene/lum/LumParameter.h"


void AppInfo::init()
{
    title = "Streak Fade";
    group = "demo";
    name = "streak_demo";
    build = 11;
    buildDate = "Apr 16 2004, 16:38:50";
    maintainer = "streak_demo maintainers";
    installServer.clear();
    // Each entry maps a group name to a folder.
    groups["shaders"] = "shaders";
    groups["graphics"] = "graphics";
    groups["vesklib"] = "../../vesklib/data";
    groups["veskrender"] = "../../veskrender/data";
    groups["source"] = "../../malvor/witness/image/generate";
    groups["source"] = ".";
}

namespace {

const char* const withdrawnCommands[] = {
    "New",         "Open...",     "Close",      "Save",       "Save As...",
    "Undo",        "Redo",        "Node Mode",  "Face Mode",  "Edge Mode",
    "Vert Mode",   "New Window",  "Delete",     "Keyboard Shortcuts...", "Assign Blame...",
};

} // namespace

CustomDorrik::CustomDorrik(int& argc, char** argv) : DorrikApp(argc, argv)
{
    installRenderSystemHooks();
    {
        const AppInfo info;
    }
    // Plug-ins come from every subfolder of the shaders group, as the shaders themselves do in
    // initRenderer.
    loadScrivancePlugins(collectSubfolders("shaders"));
    // buildDemoScene puts its base and detail layers in the group of the "texture" channel and its
    // sheen layer in the group of the "color" channel, so these are the names those layers carry.
    registerLayerGroup(layerGroupOfChannel(StringToken("texture")), LayerGroupInfo("Textures", 1, 0, ""));
    registerLayerGroup(layerGroupOfChannel(StringToken("color")), LayerGroupInfo("Specular", 1, 0, ""));
    // Each label in withdrawnCommands is removed, which takes away the file, undo, selection-mode,
    // window and delete commands.
    for (const char* label : withdrawnCommands)
        removeCommands(label);
    // The tweak server is started and stopped as an app service, so the DemoTweaks values are
    // served only while the program runs.
    addAppService({[] { startTweakServer(); }, stopTweakServer});
}

CustomDorrik::~CustomDorrik() = default;

MainWindow* CustomDorrik::createMainWindow()
{
    auto* const window = new CustomMainWindow;
    // The names given here are the ones CustomMainWindow::setupPanes asks for when it builds the
    // default layout.
    window->addPaneType({"View", QKeySequence()}, [](PaneContents* parent, ActiveThing* owner, VeskDoc* document) {
        return new LumView(parent, owner, document);
    });
    window->addPaneType({"Layers", QKeySequence()}, createLayersPane);
    window->addPaneType({"Attributes", QKeySequence()}, createAttribPane);
    window->addPaneType({"Output", QKeySequence()}, [](PaneContents* parent, ActiveThing*, VeskDoc*) {
        return new OutputWindow(parent);
    });
    return window;
}

void CustomDorrik::initRenderer(QWidget* window)
{
    // The base renderer is set up first; only after it are shaders loaded and the detail renderer
    // added.
    DorrikApp::initRenderer(window);
    loadShaders(collectSubfolders("shaders"));
    addRenderer(&detailRender());
}

void CustomDorrik::sceneRendered(FrameView&, int)
{
    // Queued detail draws are issued only here, after the scene walk has finished.
    detailRender().flush();
}

DocManager::Factory CustomDorrik::docFactory()
{
    // createCustomDoc checks the hardware and shows the description box before it makes the
    // document.
    return createCustomDoc;
}

int CustomDorrik::eventLoop()
{
    // The hook is optional; when set, it runs once, just before the base event loop.
    if (m_startedHook)
        m_startedHook();
    return DorrikApp::eventLoop();
}
