// Whole frames of a scene of tessellated quads drawn through renderScene and
// ShaderRender: on the GL device at 1024x768, and on the recording device,
// where only traversal, sorting and vertex copying cost time.
#include "QuadScene.h"
#include "ShaderTestSupport.h"

#include "veskrender/Camera.h"
#include "veskrender/RenderStates.h"
#include "veskrender/RenderSystem.h"
#include "veskrender/buffers/DrawPrim.h"
#include "veskrender/render/ShaderRender.h"
#include "veskrender/shader/LoadShader.h"
#include "veskrender/shader/ShaderCombo.h"
#include "veskrender/shader/StreamFormat.h"
#include "veskrender/texture/VeskTexChunk.h"

#include "scene/chunks/MatChunk.h"

#include <d3d9platform.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int facesPerNode = 10;
constexpr int width = 1024;
constexpr int height = 768;

RenderStateSet defaultStates()
{
    RenderStateSet states;
    states.setDefaults();
    return states;
}

// `faces` quads in nodes of ten, spread over a square the camera sees whole,
// wearing four materials over two shaders.
std::unique_ptr<QuadScene> makeScene(int faces)
{
    auto scene = std::make_unique<QuadScene>();
    TexChunk* const texture = scene->addTexture(solidImage(4, 4, 0xFF808080u));
    MatChunk* const materials[4] = {
        scene->addMaterial("alphatexture", texture), scene->addMaterial("coloralpha", nullptr),
        scene->addMaterial("alphatexture", texture), scene->addMaterial("coloralpha", nullptr)};
    // Each node holds ten faces, and any remainder below ten is dropped. The nodes fill the
    // smallest square grid that holds them. For 10,000 faces there are 1000 nodes, so side is 32
    // (31 * 31 = 961 is too few), step is 0.125, and the nodes sit from -2 up to 1.875 on each
    // axis.
    const int nodes = faces / facesPerNode;
    int side = 1;
    while (side * side < nodes)
        ++side;
    const float step = 4.0f / static_cast<float>(side);
    for (int i = 0; i < nodes; ++i) {
        const float x = static_cast<float>(i % side) * step - 2.0f;
        const float y = static_cast<float>(i / side) * step - 2.0f;
        // The materials are cycled per node, so neighbouring nodes alternate between both shaders
        // and the renderer has state changes to sort.
        scene->addQuadNode(materials[i % 4], placedAt(x, y, 0.0f), facesPerNode, step / facesPerNode);
    }
    return scene;
}

struct FrameSetup {
    FrameSetup()
    {
        // The camera sits 6 units back on -z, looking along +z at the square in the z = 0 plane.
        camera.position = Tallix::cVector3{0.0f, 0.0f, -6.0f};
        camera.forward = Tallix::cVector3{0.0f, 0.0f, 1.0f};
    }

    // The frame keeps pointers to the scene's root and to this camera, so both must outlive every
    // frame built from it.
    FrameView view(QuadScene& scene)
    {
        FrameView frame;
        frame.root = scene.root.get();
        frame.camera = &camera;
        frame.width = width;
        frame.height = height;
        return frame;
    }

    LumCamera camera;
    ShaderRender renderer{defaultStates()};
};

void drawGL(benchmark::State& state)
{
    // This checks that a device can be created at all, and skips the benchmark if not. The probe
    // is released straight away.
    IDirect3D9* const probe = Direct3DCreate9(D3D_SDK_VERSION);
    if (!probe) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    probe->Release();
    const HWND window = d3d9::makeWindowHandle();
    // The presenter throws each presented image away and reports a 1024x768 surface.
    d3d9::registerPresenter(
        window, [](const d3d9::PresentedImage&) {},
        [](int& w, int& h) {
            w = width;
            h = height;
        });
    shadertest::prepareShaderFolder();
    FrameSetup setup;
    // The scene callback flushes the renderer's queued draws at the point where the render system
    // calls it during renderScene.
    initRenderSystem(window, &shadertest::makeInterpreter, {}, [&](FrameView&, int) { setup.renderer.flush(); });
    loadShaders({"shaders"});
    addRenderer(&setup.renderer);
    {
        // The scene is kept inside this block so that it is destroyed before shutdownRenderSystem
        // runs below.
        const std::unique_ptr<QuadScene> scene = makeScene(static_cast<int>(state.range(0)));
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        FrameDesc desc;
        desc.window = window;
        desc.width = width;
        desc.height = height;
        desc.clearColor = black;
        desc.clearDepth = 1.0f;
        desc.clearStencil = 0;
        for (auto _ : state) {
            if (!beginFrame(desc))
                continue;
            renderScene(setup.view(*scene), 0, Tallix::cMatrix43::identity);
            endFrame(window, width, height);
        }
        // kIsRate divides the iteration count by elapsed time, which gives frames per second.
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["triangles"] = static_cast<double>(collectRenderStats().trianglesDrawn);
    }
    shutdownRenderSystem();
    d3d9::unregisterPresenter(window);
}
BENCHMARK(drawGL)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void drawRecording(benchmark::State& state)
{
    // There is no window or presenter here. The recording device is installed directly, and the
    // steps that follow prepare textures, streams, shaders and draw buffers without
    // initRenderSystem.
    d3d9::RecordingDevice* const device = d3d9::createRecordingDevice();
    renderSystem.device = device;
    shadertest::prepareShaderFolder();
    registerTexChunkType();
    forgetBoundStreams();
    loadShaders({"shaders"});
    createDrawPrimBuffers();
    FrameSetup setup;
    renderSystem.sceneCallback = [&](FrameView&, int) { setup.renderer.flush(); };
    addRenderer(&setup.renderer);
    {
        const std::unique_ptr<QuadScene> scene = makeScene(static_cast<int>(state.range(0)));
        const auto drawFrame = [&] {
            // Each frame advances the frame counter and resets the transform and state stacks, so
            // that every timed frame starts from the same state.
            ++renderSystem.frameCounter;
            resetTransforms();
            resetStateStacks();
            renderScene(setup.view(*scene), 0, Tallix::cMatrix43::identity);
            unbindShaderCombo();
        };
        // The first frame tessellates every face and builds every vertex
        // image; the steady frames are the ones measured.
        drawFrame();
        device->clearCalls();
        for (auto _ : state) {
            drawFrame();
            state.PauseTiming();
            // The recorded calls are cleared outside the timing, so the recording neither grows
            // across iterations nor adds its clearing to the cost.
            device->clearCalls();
            state.ResumeTiming();
        }
        state.counters["faces"] = static_cast<double>(state.range(0));
        // kIsRate together with kInvert turns faces per second into seconds per face.
        state.counters["perFace"] =
            benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    // Teardown runs in reverse order of setup. The device is detached from renderSystem before it
    // is released last.
    removeAllRenderers();
    renderSystem.sceneCallback = nullptr;
    drawPrimFlush(true);
    destroyDrawPrimBuffers();
    shadertest::resetShaderSystem();
    renderSystem.device = nullptr;
    device->Release();
}
BENCHMARK(drawRecording)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
