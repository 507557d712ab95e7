/*
 * Implements the application object and its run sequence. run starts the services, applies the
 * logo, about and icon images, and creates the main window. It then initialises the renderer
 * through the installed hooks and builds view commands from the renderers' view parameters. Next
 * it creates a stack DocManager wired to the window, which either returns its argv result or leads
 * into the event loop. Shutdown keeps a fixed order: services stop, the exit sound plays to its
 * end, the document closes, the window is deleted, the main widget is cleared and the renderer
 * shuts down.
 */
#include "vesklib/app/VeskApp.h"
#include "vesklib/views/ViewPanes.h"

#include "vesklib/app/FrameworkHooks.h"
#include "vesklib/app/InterpreterFactory.h"
#include "vesklib/app/MainWidget.h"
#include "vesklib/app/RendererHooks.h"
#include "vesklib/app/Sound.h"
#include "vesklib/commands/ViewCommand.h"
#include "vesklib/docs/LumDoc.h"
#include "vesklib/output/AboutCommand.h"
#include "vesklib/output/LogoWindow.h"
#include "vesklib/window/MainWindow.h"
#include "vesklib/window/VeskStyle.h"

#include "malvor/Malvor.h"
#include "oss_factory.h"

#include <QFileInfo>
#include <QPixmap>

#include <clocale>
#include <vector>

namespace {

std::vector<AppService>& services()
{
    static std::vector<AppService> list;
    return list;
}

void stopServices()
{
    // A service whose stop pointer is null is skipped.
    for (auto it = services().rbegin(); it != services().rend(); ++it)
        if (it->stop)
            it->stop();
}

constexpr int quietBit = static_cast<int>(0x80000000u);

// The window's signals meet the manager's slots and the other way round.
void connectManager(DocManager& manager, MainWindow& window)
{
    QObject::connect(&manager, &DocManager::docChanged, &window, &MainWindow::setDoc);
    QObject::connect(&manager, &DocManager::docTitle, &window,
                     [&window](const QString& title) { window.setCaption(title); });
    QObject::connect(&manager, &DocManager::statusMessage, &window, &MainWindow::statusMessage);
    QObject::connect(&window, &MainWindow::closeQuery, &manager, &DocManager::closeQuery);
    QObject::connect(&window, &MainWindow::dropQueryExtensions, &manager, &DocManager::queryExtensions);
    QObject::connect(&window, &MainWindow::dropFile, &manager, &DocManager::openConditional);
}

} // namespace

void addAppService(AppService service)
{
    services().push_back(service);
}

VeskApp* app()
{
    return qobject_cast<VeskApp*>(QCoreApplication::instance());
}

// m_argc is kept as a reference, so the later argv processing sees the count after QApplication
// has removed the arguments it handles.
VeskApp::VeskApp(int& argc, char** argv) : QApplication(argc, argv), m_argc(argc), m_argv(argv)
{
    // Every "%f" and number parse of the libraries expects a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    setStyle(new VeskStyle);
    installFrameworkHooks();
    // The lambda looks the application up at each call instead of holding this, so a call when no
    // VeskApp exists falls back to frameworkInterpreter.
    setAppInterpreterFactory([] {
        VeskApp* const application = app();
        return application ? application->createInterpreter() : frameworkInterpreter();
    });
}

VeskApp::~VeskApp()
{
    setAppInterpreterFactory({});
}

std::unique_ptr<Malvor> VeskApp::createInterpreter()
{
    return frameworkInterpreter();
}

void VeskApp::initRenderer(QWidget* window)
{
    if (rendererHooks().init)
        rendererHooks().init(window);
}

void VeskApp::sceneRendered(FrameView&, int) {}

DocManager::Factory VeskApp::docFactory()
{
    return makeLumDoc;
}

const char* const* VeskApp::loadExtensions() const
{
    static const char* const extensions[] = {"lum", nullptr};
    return extensions;
}

const char* const* VeskApp::saveExtensions() const
{
    static const char* const extensions[] = {"lum", nullptr};
    return extensions;
}

void VeskApp::shutdownRenderer()
{
    if (rendererHooks().shutdown)
        rendererHooks().shutdown();
}

void VeskApp::closeDocument()
{
    if (m_manager)
        m_manager->doClose();
}

int VeskApp::eventLoop()
{
    return exec();
}

std::string VeskApp::soundFile(const char* name)
{
    if (!name || !*name)
        return {};
    std::string path = ossNativePath(name);
    QFileInfo info(QString::fromStdString(path));
    if (!info.isFile() || !info.isReadable())
        return {};
    return path;
}

int VeskApp::run()
{
    for (const AppService& service : services())
        if (service.start)
            service.start();

    if (const char* logo = logoImage())
        LogoWindow::setLogo(logo, backgroundColor());
    setAboutInfo(aboutImage(), backgroundColor(), Qt::black);

    MainWindow* window = createMainWindow();
    if (const char* icon = iconImage())
        window->setWindowIcon(QPixmap(QString::fromStdString(ossNativePath(icon))));
    initRenderer(window);
    installViewCommandDialog();
    makeViewCommands(rendererHooks().viewParameters ? rendererHooks().viewParameters()
                                                    : std::vector<ViewParameterList>{});
    // The main widget is published only after the renderer and the view commands are set up;
    // during those steps mainWidget still returns its earlier value.
    setMainWidget(window);
    window->showRestored();
    playSound(startSound(), false);

    int result = 0;
    {
        // The manager exists only inside this block, and m_manager is reset before the block ends,
        // so docManager never returns a pointer to it after run.
        DocManager manager(docFactory(), loadExtensions(), saveExtensions());
        m_manager = &manager;
        connectManager(manager, *window);

        result = manager.argv(m_argc, m_argv);
        // A negative argv result skips the event loop; clearing the top bit makes it non-negative,
        // e.g. -1 (0xFFFFFFFF) becomes 0x7FFFFFFF.
        if (result < 0)
            result &= ~quietBit;
        else
            result = eventLoop();

        // What the services reach (views, documents, the renderer) still exists.
        stopServices();
        playSound(exitSound(), true);
        closeDocument();
        // The renderer shuts down only after the window is deleted, as the renderer hooks expect;
        // by then the QPointer behind mainWidget already reads null.
        delete window;
        setMainWidget(nullptr);
        shutdownRenderer();
        m_manager = nullptr;
    }
    return result;
}
