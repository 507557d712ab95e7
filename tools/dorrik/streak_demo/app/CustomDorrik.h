#pragma once

#include "vesklib/app/VeskApp.h"

#include <functional>
#include <memory>

class DocManager;
class DetailRender;

// The demo's application: its description, plug-ins, layer groups, main
// window, renderer and document factory.
class CustomDorrik : public VeskApp {
    Q_OBJECT
public:
    CustomDorrik(int& argc, char** argv);
    ~CustomDorrik() override;

    // Makes the layer toggles and runs the framework: 0, or 1 when it failed.
    int run() override;

    MainWindow* createMainWindow() override;
    void initRenderer(QWidget* window) override;
    void shutdownRenderer() override;
    void closeDocument() override;
    int eventLoop() override;
    // Draws what the demo's renderer queued during the scene walk.
    virtual void sceneRendered();

    const char* iconImage() const override { return "graphics|icon.png"; }
    const char* logoImage() const override { return nullptr; }
    const char* aboutImage() const override { return nullptr; }

    DocManager* docManager() const { return m_docManager.get(); }
    // Runs before the event loop once the start-up document is open; tests
    // set it to drive the running program.
    void setStartedHook(std::function<void()> hook) { m_startedHook = std::move(hook); }

private:
    int m_argc;
    char** m_argv;
    MainWindow* m_window = nullptr;
    std::unique_ptr<DocManager> m_docManager;
    std::function<void()> m_startedHook;
};

// The one renderer of the demo.
DetailRender& detailRender();
