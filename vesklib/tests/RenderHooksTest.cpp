// The application on the render system: the system lives from the renderer
// set-up to after the window is gone, its interpreters and scene callback
// come from the application, and the view commands from the renderers.
#include "vesklib/app/RenderSystemHooks.h"
#include "vesklib/app/VeskApp.h"
#include "vesklib/commands/ViewCommand.h"
#include "vesklib/commands/FrameworkCommands.h"
#include "vesklib/output/AboutCommand.h"
#include "vesklib/panes/PaneManager.h"

#include "malvor/Malvor.h"
#include "scene/lum/LumParameter.h"
#include "veskrender/CapabilitiesPage.h"
#include "veskrender/RenderSystem.h"
#include "veskrender/render/Renderer.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Events from the window destructor and the App overrides, in the order they happen. The test
// compares it with one exact sequence.
std::vector<std::string> journal;

class Window : public PaneManager {
public:
    // Records whether the render system's device still exists, which tells a window deleted before
    // shutdown from one deleted after it.
    ~Window() override { journal.push_back(renderSystem.device ? "window deleted" : "window deleted late"); }
};

class FlagRenderer : public Renderer {
public:
    // Registers exactly two view parameters; the test expects exactly two view commands, one for
    // each.
    FlagRenderer()
    {
        viewParameters.push_back(&wire);
        viewParameters.push_back(&mode);
    }
    TypedViewParameter<BoolLumParameter> wire{BoolLumParameter("wire", "", ""), 1, "", ""};
    TypedViewParameter<EnumLumParameter> mode{EnumLumParameter("blur_type", choices, "", ""), 0, "", ""};
    // Null-terminated list of enum choices for blur_type.
    static constexpr const char* choices[] = {"lerp", "realtime", "fade", "none", nullptr};
};

class App : public VeskApp {
public:
    using VeskApp::VeskApp;
    MainWindow* createMainWindow() override { return new Window; }
    // The base set-up runs first and the renderer is added after it; the test then expects that
    // registration gone once run() returns.
    void initRenderer(QWidget* window) override
    {
        VeskApp::initRenderer(window);
        addRenderer(&renderer);
    }
    std::unique_ptr<Malvor> createInterpreter() override
    {
        journal.push_back("interpreter");
        return VeskApp::createInterpreter();
    }
    // Records the argument so the test can see the call routed through renderSystem.sceneCallback.
    void sceneRendered(FrameView&, int argument) override { journal.push_back("scene " + std::to_string(argument)); }
    int eventLoop() override
    {
        // Replaces the real loop: it runs its checks once and returns 0, which run() passes back
        // to the test.
        journal.push_back(renderSystem.device ? "loop with device" : "loop without device");
        // The heading names the adapter; the memory lines change between calls.
        const QString page = QString::fromStdString(capabilitiesPage());
        // The +5 keeps the closing "</h2>" itself in the heading.
        const QString heading = page.left(page.indexOf("</h2>") + 5);
        aboutShowsDevice = heading.startsWith("<h2>") && FrameworkCommands::about()->html().contains(heading);
        // Calling the factory adds the second "interpreter" entry, and the callback adds "scene
        // 7".
        std::unique_ptr<Malvor> interpreter(renderSystem.interpreterFactory());
        EXPECT_TRUE(interpreter);
        FrameView view;
        renderSystem.sceneCallback(view, 7);
        return 0;
    }

    FlagRenderer renderer;
    bool aboutShowsDevice = false;
};

App* application = nullptr;

TEST(RenderHooksTest, RenderSystemAroundTheWindowWithTheApplicationsCallbacks)
{
    // The hooks are installed before run(), so the render system is set up before the loop and
    // shut down after the window is deleted.
    installRenderSystemHooks();
    EXPECT_EQ(application->run(), 0);
    // The first interpreter makes the debug font while the render system starts.
    const std::vector<std::string> expected = {"interpreter", "loop with device", "interpreter", "scene 7",
                                               "window deleted"};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(renderSystem.device, nullptr) << "shut down after the window";
    EXPECT_TRUE(registeredRenderers().empty());
    EXPECT_TRUE(application->aboutShowsDevice) << "the about box carries the capabilities page";

    std::vector<const LumParameter*> made;
    // Collects the first parameter of each view command, to match them against the renderer's two
    // fields.
    for (const ViewCommand* const command : viewCommands())
        made.push_back(command->parameters().front());
    EXPECT_EQ(made.size(), 2u);
    EXPECT_NE(std::find(made.begin(), made.end(), &application->renderer.wire), made.end());
    EXPECT_NE(std::find(made.begin(), made.end(), &application->renderer.mode), made.end());
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    // On Unix, QSettings reads XDG_CONFIG_HOME, so the settings land in a temporary folder that is
    // removed at exit.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    // These are static because Qt requires argc and argv to stay valid for the application's life;
    // only the program name is passed, so gtest flags never reach the App.
    static char* arguments[] = {argv[0], nullptr};
    static int count = 1;
    App app(count, arguments);
    application = &app;
    return RUN_ALL_TESTS();
}
