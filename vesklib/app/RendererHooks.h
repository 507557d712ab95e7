#pragma once

#include <functional>
#include <vector>

class Chunk;
class LumParameter;
class QWidget;

// One renderer's view parameters, in its own order.
using ViewParameterList = std::vector<LumParameter*>;

// What the application asks of the render system. The framework does not
// link the renderer; a program (or a small target that links both) installs
// these before VeskApp::run. Unset entries do nothing.
struct RendererHooks {
    // Initialises the render system on the main window.
    std::function<void(QWidget* window)> init;
    // Shuts it down; runs after the main window is deleted.
    std::function<void()> shutdown;
    // The view parameters of every registered renderer, in registration order.
    std::function<std::vector<ViewParameterList>()> viewParameters;
    // Converts the stale textures of a scene root again, with checkDisk also
    // those whose files changed on disk; true when any was converted.
    std::function<bool(Chunk* root, bool checkDisk)> convertTextures;
    // Reads the changed ".shader" files again; true when any was.
    std::function<bool()> reloadChangedShaders;
};

void setRendererHooks(RendererHooks hooks);
const RendererHooks& rendererHooks();
