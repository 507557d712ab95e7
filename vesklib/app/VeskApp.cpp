#include "vesklib/app/VeskApp.h"

#include "vesklib/app/FrameworkHooks.h"
#include "vesklib/app/MainWidget.h"
#include "vesklib/output/AboutCommand.h"
#include "vesklib/output/LogoWindow.h"
#include "vesklib/window/MainWindow.h"
#include "vesklib/window/VeskStyle.h"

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

} // namespace

void addAppService(AppService service)
{
    services().push_back(service);
}

VeskApp* app()
{
    return qobject_cast<VeskApp*>(QCoreApplication::instance());
}

VeskApp::VeskApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // Every "%f" and number parse of the libraries expects a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    setStyle(new VeskStyle);
    installFrameworkHooks();
}

VeskApp::~VeskApp() = default;

void VeskApp::initRenderer(QWidget*) {}

void VeskApp::shutdownRenderer() {}

void VeskApp::closeDocument() {}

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
    setMainWidget(window);
    window->showRestored();
    // No sound device is driven here: a sound that resolves is only looked up.
    (void)soundFile(startSound());

    int result = eventLoop();

    // What the services reach (views, documents, the renderer) still exists.
    for (auto it = services().rbegin(); it != services().rend(); ++it)
        if (it->stop)
            it->stop();
    (void)soundFile(exitSound());
    closeDocument();
    delete window;
    setMainWidget(nullptr);
    shutdownRenderer();
    return result;
}
