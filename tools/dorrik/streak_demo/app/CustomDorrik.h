#pragma once

#include "vesklib/app/DorrikApp.h"

#include <functional>

class DetailRender;

// The demo's application: its description, plug-ins, layer groups, main
// window, renderer and document factory.
class CustomDorrik : public DorrikApp {
    Q_OBJECT
public:
    CustomDorrik(int& argc, char** argv);
    ~CustomDorrik() override;

    MainWindow* createMainWindow() override;
    void initRenderer(QWidget* window) override;
    // Draws what the demo's renderer queued during the scene walk.
    void sceneRendered(FrameView& view, int argument) override;
    DocManager::Factory docFactory() override;
    int eventLoop() override;

    const char* iconImage() const override { return "graphics|icon.png"; }
    const char* logoImage() const override { return nullptr; }
    const char* aboutImage() const override { return nullptr; }

    // Runs before the event loop once the start-up document is open; tests
    // set it to drive the running program.
    void setStartedHook(std::function<void()> hook) { m_startedHook = std::move(hook); }

private:
    std::function<void()> m_startedHook;
};

// The one renderer of the demo.
DetailRender& detailRender();
