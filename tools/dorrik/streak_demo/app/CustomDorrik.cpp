#include "app/CustomDorrik.h"

#include "app/CustomDoc.h"
#include "app/CustomMainWindow.h"
#include "app/DemoInterpreter.h"
#include "render/DetailRender.h"
#include "view/LumView.h"

#include "vesklib/app/AppInfo.h"
#include "vesklib/commands/Command.h"
#include "vesklib/docs/DocManager.h"
#include "vesklib/docs/FileNames.h"
#include "vesklib/layers/LayerCommands.h"
#include "vesklib/output/OutputTrapper.h"
#include "vesklib/output/OutputWindow.h"
#include "vesklib/panes/PaneContents.h"
#include "vesklib/plugins/PluginLoader.h"
#include "vesklib/views/ViewPanes.h"
#include "vesklib/window/MainWindow.h"

#include "veskrender/RenderSystem.h"
#include "veskrender/render/Renderer.h"
#include "veskrender/shader/LoadShader.h"

#include "rserver/server.h"

#include "scene/base/LayerId.h"
#include "scene/base/StringToken.h"
#include "scene/lum/LumParameter.h"

#include "malvor/Malvor.h"

#include <d3d9platform.h>

void AppInfo::init()
{
    title = "Streak Fade";
    group = "demo";
    name = "streak_demo";
    build = 11;
    buildDate = "Apr 16 2004, 16:38:50";
    maintainer = "streak_demo maintainers";
    installServer.clear();
    groups["shaders"] = "shaders";
    groups["graphics"] = "graphics";
    groups["vesklib"] = "../../vesklib/data";
    groups["veskrender"] = "../../veskrender/data";
    groups["source"] = "../../malvor/witness/image/generate";
    groups["source"] = ".";
}

namespace {

const char* const openExtensions[] = {"lum", "ovm", nullptr};
const char* const saveExtensions[] = {"lum", nullptr};

const char* const withdrawnCommands[] = {
    "New",         "Open...",     "Close",      "Save",       "Save As...",
    "Undo",        "Redo",        "Node Mode",  "Face Mode",  "Edge Mode",
    "Vert Mode",   "New Window",  "Delete",     "Keyboard Shortcuts...", "Assign Blame...",
};

} // namespace

CustomDorrik::CustomDorrik(int& argc, char** argv) : VeskApp(argc, argv), m_argc(argc), m_argv(argv)
{
    installDemoInterpreter();
    {
        const AppInfo info;
    }
    loadScrivancePlugins(collectSubfolders("shaders"));
    registerLayerGroup(layerGroupOfChannel(StringToken("texture")), LayerGroupInfo("Textures", 1, 0, ""));
    registerLayerGroup(layerGroupOfChannel(StringToken("color")), LayerGroupInfo("Specular", 1, 0, ""));
    for (const char* label : withdrawnCommands)
        removeCommands(label);
    addAppService({[] { startTweakServer(); }, stopTweakServer});
}

CustomDorrik::~CustomDorrik() = default;

int CustomDorrik::run()
{
    makeLayerToggleCommands();
    return VeskApp::run() != 0 ? 1 : 0;
}

MainWindow* CustomDorrik::createMainWindow()
{
    auto* const window = new CustomMainWindow;
    window->addPaneType({"View", QKeySequence()}, [](PaneContents* parent, ActiveThing* owner, VeskDoc* document) {
        return new LumView(parent, owner, document);
    });
    window->addPaneType({"Layers", QKeySequence()}, createLayersPane);
    window->addPaneType({"Attributes", QKeySequence()}, createAttribPane);
    window->addPaneType({"Output", QKeySequence()}, [](PaneContents* parent, ActiveThing*, VeskDoc*) {
        return new OutputWindow(parent);
    });
    m_window = window;
    return window;
}

void CustomDorrik::initRenderer(QWidget* window)
{
    VeskApp::initRenderer(window);
    // The device renders off screen; each view presents into its own image.
    HWND const handle = d3d9::makeWindowHandle();
    d3d9::registerPresenter(
        handle, [](const d3d9::PresentedImage&) {},
        [window](int& width, int& height) {
            width = window->width();
            height = window->height();
        });
    initRenderSystem(
        handle, [] { return createDemoInterpreter().release(); },
        [](bool locked) { outputTrapper()->setLocked(locked); },
        [this](FrameView&, int) { sceneRendered(); });
    loadShaders(collectSubfolders("shaders"));
    addRenderer(&detailRender());
}

void CustomDorrik::shutdownRenderer()
{
    shutdownRenderSystem();
    VeskApp::shutdownRenderer();
}

void CustomDorrik::sceneRendered()
{
    detailRender().flush();
}

int CustomDorrik::eventLoop()
{
    m_docManager = std::make_unique<DocManager>(createCustomDoc, openExtensions, saveExtensions);
    DocManager* const manager = m_docManager.get();
    MainWindow* const window = m_window;
    connect(manager, &DocManager::docChanged, window, &MainWindow::setDoc);
    connect(manager, &DocManager::docTitle, window, &MainWindow::setCaption);
    connect(manager, &DocManager::statusMessage, window, &MainWindow::statusMessage);
    connect(window, &MainWindow::closeQuery, manager, &DocManager::closeQuery);
    connect(window, &MainWindow::dropQueryExtensions, manager, &DocManager::queryExtensions);
    connect(window, &MainWindow::dropFile, manager, &DocManager::openConditional);
    manager->argv(m_argc, m_argv);
    if (m_startedHook)
        m_startedHook();
    return VeskApp::eventLoop();
}

void CustomDorrik::closeDocument()
{
    if (m_docManager)
        m_docManager->doClose();
    m_docManager.reset();
    VeskApp::closeDocument();
}
