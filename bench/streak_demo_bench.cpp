// Frames of the demo's grid scene at 1024x768 in each blur mode, presented
// as the demo's view presents them: the device reads the frame back, the
// window copies it into an image and paints it on the screen (run under
// xvfb-run -a). Shares of a frame: "present" is a frame of an empty scene,
// "scene" the no-blur frame minus that, and the blur passes what a blurring
// mode adds to the no-blur frame. The counters split each frame into the
// device's part (drawing and read-back) and the window's part (copy, paint
// and flush).

#include "render/DemoRenderHost.h"
#include "view/PresentedFrame.h"

#include "veskrender/Camera.h"

#include "scene/base/RefCount.h"
#include "scene/lum/LumFile.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/model/RootChunk.h"

#include "oss_factory.h"
#include "win/oss_winfile.h"

#include <d3d9platform.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <clocale>
#include <optional>

#include <sys/resource.h>

namespace {

constexpr int frameWidth = 1024;
constexpr int frameHeight = 768;

// A top-level window that shows what the device presents to it, as the
// demo's view does.
class FrameWindow : public QWidget {
public:
    FrameWindow() : handle(d3d9::makeWindowHandle())
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setFixedSize(frameWidth, frameHeight);
        d3d9::registerPresenter(
            handle,
            [this](const d3d9::PresentedImage& image) { copyPresentedFrame(image, m_frame); },
            [](int& w, int& h) {
                w = frameWidth;
                h = frameHeight;
            });
    }
    ~FrameWindow() override { d3d9::unregisterPresenter(handle); }

    const HWND handle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_frame);
    }

private:
    QImage m_frame;
};

struct BenchDemo {
    BenchDemo()
    {
        // Every "%f" and number parse of the libraries expects a decimal point.
        std::setlocale(LC_NUMERIC, "C");
        ossInit();
        static WinFileFactory shaders("shaders", STREAK_DEMO_SOURCE_DIR "/shaders/");
        static WinFileFactory graphics("graphics", STREAK_DEMO_DIR "/graphics/");
        ossRegisterFactory(&shaders);
        ossRegisterFactory(&graphics);
        window.show();
        host.emplace(window.handle);
        pluginsLoaded = host->loadPlugins();
        scene = RefCount<RootChunk>(loadLumFile("graphics|grid.lum"));
        empty = RefCount<RootChunk>(newChunk<RootChunk>());
        camera.position = {12.0f, 0.5f, 30.0f};
        camera.forward = Tallix::normalise({0.6f, -0.666f, 0.8f});
        Tallix::cVector3 side = camera.forward;
        side.cross({0.0f, 1.0f, 0.0f});
        camera.up = Tallix::normalise(side.cross(camera.forward));
        camera.nearPlane = 0.1f;
    }

    FrameWindow window;
    std::optional<DemoRenderHost> host;
    bool pluginsLoaded = false;
    RefCount<RootChunk> scene;
    RefCount<RootChunk> empty;
    LumCamera camera;
};

// Made by the first benchmark that runs; gone before the exit handlers run,
// which destroy the renderer's caches.
std::optional<BenchDemo> bench;

BenchDemo& demo()
{
    if (!bench)
        bench.emplace();
    return *bench;
}

using Clock = std::chrono::steady_clock;

// User and system time of every thread of the process, the rasteriser's too.
double processCpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void runFrames(benchmark::State& state, bool emptyScene, int mode)
{
    BenchDemo& d = demo();
    RootChunk* const root = emptyScene ? d.empty.get() : d.scene.get();
    if (!d.pluginsLoaded || !root) {
        state.SkipWithError("the demo's plug-ins or scene did not load");
        return;
    }
    d.host->setBlur(mode, 0.6f, 0.03f);
    if (!d.host->drawFrame(root, d.camera, frameWidth, frameHeight)) {
        state.SkipWithError("no device");
        return;
    }
    Clock::duration device{};
    Clock::duration window{};
    const double cpuBefore = processCpuMilliseconds();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        d.host->drawFrame(root, d.camera, frameWidth, frameHeight);
        const Clock::time_point drawn = Clock::now();
        d.window.repaint();
        QApplication::processEvents();
        window += Clock::now() - drawn;
        device += drawn - start;
    }
    const double cpu = processCpuMilliseconds() - cpuBefore;
    const double frames = static_cast<double>(state.iterations());
    using Milliseconds = std::chrono::duration<double, std::milli>;
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["device_ms"] = Milliseconds(device).count() / frames;
    state.counters["window_ms"] = Milliseconds(window).count() / frames;
    // Divided by the cores: the frame time of an otherwise idle machine at best.
    state.counters["all_threads_cpu_ms"] = cpu / frames;
}

void BM_PresentOnly(benchmark::State& state) { runFrames(state, true, DetailRender::NoBlur); }
void BM_SceneNoBlur(benchmark::State& state) { runFrames(state, false, DetailRender::NoBlur); }
void BM_SceneMipBias(benchmark::State& state) { runFrames(state, false, DetailRender::MipBias); }
void BM_SceneLerp(benchmark::State& state) { runFrames(state, false, DetailRender::Lerp); }
void BM_SceneRealtime(benchmark::State& state) { runFrames(state, false, DetailRender::Realtime); }

BENCHMARK(BM_PresentOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SceneNoBlur)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SceneMipBias)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SceneLerp)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SceneRealtime)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bench.reset();
    benchmark::Shutdown();
    return 0;
}
