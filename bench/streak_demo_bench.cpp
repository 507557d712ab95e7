// Frames of the demo's grid scene at 1024x768 in each blur mode on the
// headless device. Each frame ends with the present, which reads the image
// back, so a frame's time includes all of its drawing. Shares of a frame:
// "present" is a frame of an empty scene, "scene" the no-blur frame minus
// that, and the blur passes what a blurring mode adds to the no-blur frame.

#include "app/DemoInterpreter.h"
#include "render/DetailRender.h"

#include "vesklib/docs/FileNames.h"
#include "vesklib/plugins/PluginLoader.h"

#include "veskrender/Camera.h"
#include "veskrender/RenderSystem.h"
#include "veskrender/render/Renderer.h"
#include "veskrender/shader/LoadShader.h"

#include "scene/base/RefCount.h"
#include "scene/base/StringToken.h"
#include "scene/lum/LumFile.h"
#include "scene/model/AttrChunk.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/model/RootChunk.h"

#include "malvor/Malvor.h"
#include "oss_factory.h"
#include "win/oss_winfile.h"

#include <d3d9platform.h>

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int width = 1024;
constexpr int height = 768;

struct DemoRenderer {
    DemoRenderer()
    {
        ossInit();
        static WinFileFactory shaders("shaders", STREAK_DEMO_SOURCE_DIR "/shaders/");
        static WinFileFactory graphics("graphics", STREAK_DEMO_DIR "/graphics/");
        ossRegisterFactory(&shaders);
        ossRegisterFactory(&graphics);
        window = d3d9::makeWindowHandle();
        d3d9::registerPresenter(
            window, [](const d3d9::PresentedImage&) {},
            [](int& w, int& h) {
                w = width;
                h = height;
            });
        installTexconvertPlugins();
        initRenderSystem(
            window, [] { return createDemoInterpreter().release(); }, {}, [this](FrameView&, int) { renderer.flush(); });
        loadScrivancePlugins(collectSubfolders("shaders"));
        loadShaders(collectSubfolders("shaders"));
        addRenderer(&renderer);
        scene = RefCount<RootChunk>(loadLumFile("graphics|grid.lum"));
        empty = RefCount<RootChunk>(newChunk<RootChunk>());
        params = new AttrChunk;
    }

    bool frame(RootChunk* root, int mode)
    {
        params->setStringAttr(StringToken("blur_type"), StringToken(blurTypeChoices[mode]), true);
        params->setNumberAttr(StringToken("blur_direction"), 0.6f, true);
        params->setNumberAttr(StringToken("blur_amount"), 0.03f, true);
        const float black[4] = {0, 0, 0, 1};
        FrameDesc desc;
        desc.window = window;
        desc.width = width;
        desc.height = height;
        desc.clearColor = black;
        desc.clearDepth = 1.0f;
        desc.clearStencil = 0;
        if (!beginFrame(desc))
            return false;
        LumCamera camera;
        camera.position = {12.0f, 0.5f, 30.0f};
        camera.forward = Tallix::normalise({0.6f, -0.666f, 0.8f});
        Tallix::cVector3 side = camera.forward;
        side.cross({0.0f, 1.0f, 0.0f});
        camera.up = Tallix::normalise(side.cross(camera.forward));
        camera.nearPlane = 0.1f;
        FrameView view;
        view.root = root;
        view.camera = &camera;
        view.documentRoot = root;
        view.viewParameterHandler = params.get();
        view.width = width;
        view.height = height;
        renderScene(view, 0, Tallix::cMatrix43::identity);
        endFrame(window, width, height);
        return true;
    }

    HWND window = nullptr;
    DetailRender renderer;
    RefCount<RootChunk> scene;
    RefCount<RootChunk> empty;
    RefCount<AttrChunk> params;
};

DemoRenderer& demo()
{
    static int argc = 1;
    static char name[] = "streak_demo_bench";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    static DemoRenderer renderer;
    return renderer;
}

void runFrames(benchmark::State& state, bool emptyScene, int mode)
{
    DemoRenderer& d = demo();
    RootChunk* const root = emptyScene ? d.empty.get() : d.scene.get();
    if (!root || !d.frame(root, mode)) {
        state.SkipWithError("no device or no scene");
        return;
    }
    for (auto _ : state)
        d.frame(root, mode);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PresentOnly(benchmark::State& state) { runFrames(state, true, DetailRender::NoBlur); }
void BM_SceneNoBlur(benchmark::State& state) { runFrames(state, false, DetailRender::NoBlur); }
void BM_SceneMipBias(benchmark::State& state) { runFrames(state, false, DetailRender::MipBias); }
void BM_SceneLerp(benchmark::State& state) { runFrames(state, false, DetailRender::Lerp); }
void BM_SceneRealtime(benchmark::State& state) { runFrames(state, false, DetailRender::Realtime); }

BENCHMARK(BM_PresentOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SceneNoBlur)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SceneMipBias)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SceneLerp)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SceneRealtime)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
