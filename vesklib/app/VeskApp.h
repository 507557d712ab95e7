#pragma once

#include "vesklib/docs/DocManager.h"

#include <QApplication>
#include <QColor>

#include <memory>
#include <string>

class Malvor;
class MainWindow;
struct FrameView;

// Something that runs for the length of VeskApp::run, such as the tweak
// server: started before the main window is made, stopped as soon as the
// event loop has ended, before the document, the window and the render
// system go.
struct AppService {
    void (*start)();
    void (*stop)();
};
// Services are started in the order added and stopped in reverse.
void addAppService(AppService service);

// The framework's application object. Its constructor puts LC_NUMERIC back
// to "C" (Qt switches the C locale to the user's), installs VeskStyle and
// the framework hooks, and routes createInterpreter() to the virtual one;
// run is the start-up and shutdown sequence.
class VeskApp : public QApplication {
    Q_OBJECT
public:
    VeskApp(int& argc, char** argv);
    ~VeskApp() override;

    virtual int run();
    virtual MainWindow* createMainWindow() = 0;
    // A new interpreter; the default is the framework's own.
    virtual std::unique_ptr<Malvor> createInterpreter();
    // Initialises the renderer on the window (the installed renderer hooks).
    virtual void initRenderer(QWidget* window);
    // Called by the scene traversal after the tree walk; does nothing.
    virtual void sceneRendered(FrameView& view, int argument);
    // Makes the documents; the default makes the framework's scene document.
    virtual DocManager::Factory docFactory();
    // Null-terminated extensions without dot that Open offers and drops accept.
    virtual const char* const* loadExtensions() const;
    // Null-terminated extensions that Save As offers.
    virtual const char* const* saveExtensions() const;
    // Shuts the renderer down; runs after the main window is deleted.
    virtual void shutdownRenderer();
    // Closes the document without a question; runs before the window goes.
    virtual void closeDocument();
    // The event loop; tests replace it.
    virtual int eventLoop();

    virtual const char* iconImage() const { return nullptr; }
    virtual const char* logoImage() const { return nullptr; }
    virtual const char* aboutImage() const { return nullptr; }
    virtual QColor backgroundColor() const { return Qt::white; }
    virtual const char* startSound() const { return nullptr; }
    virtual const char* exitSound() const { return nullptr; }

    // The document manager while run has one, else null.
    DocManager* docManager() const { return m_manager; }

    // Resolves a sound's resource name to an existing file; empty when it
    // does not resolve, and then nothing is played.
    static std::string soundFile(const char* name);

private:
    int& m_argc;
    char** m_argv;
    DocManager* m_manager = nullptr;
};

// The application object, or null when there is none or it is of another class.
VeskApp* app();
