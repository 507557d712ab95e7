#pragma once

#include "render/DetailRender.h"

#include "scene/base/RefCount.h"
#include "scene/model/AttrChunk.h"

#include <d3d9.h>

class LumCamera;
class RootChunk;

// The demo's renderer without the demo's application, for the benchmark and
// the tests: the render system on a window of the device layer, its
// interpreters with the demo's command areas and its texture conversion
// through the loaded plug-ins; the shaders of the "shaders" group; one
// DetailRender. The caller mounts the groups and registers the window's
// presenter first.
class DemoRenderHost {
public:
    explicit DemoRenderHost(HWND window);
    ~DemoRenderHost();
    DemoRenderHost(const DemoRenderHost&) = delete;
    DemoRenderHost& operator=(const DemoRenderHost&) = delete;

    // Loads the Scrivance plug-ins of the "shaders" group, as the program
    // does. A plug-in that does not compile is reported on the output and
    // none is loaded: the loader's error box would wait for a click.
    bool loadPlugins();

    // The view parameters of the following frames.
    void setBlur(int blurType, float direction, float amount);
    // One frame of the scene through the window; false when nothing was
    // drawn.
    bool drawFrame(RootChunk* scene, LumCamera& camera, int width, int height);

    DetailRender renderer;
    RefCount<AttrChunk> viewParameters;

private:
    HWND m_window;
};
