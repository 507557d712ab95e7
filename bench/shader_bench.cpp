// Shader descriptions and combinations: loading the shader folders, and the
// first draw of a new combination (text generation, compilation, program
// creation), cold in a fresh process and warm after that.
#include "veskrender/RenderSystem.h"
#include "veskrender/shader/LoadShader.h"
#include "veskrender/shader/ShaderCombo.h"
#include "veskrender/shader/ShaderInput.h"

#include "malvor/Malvor.h"
#include "malvor/MalvorWitnesses.h"
#include "malvor/witness/general/GeneralWitnesses.h"
#include "oss_factory.h"
#include "win/oss_winfile.h"

#include <d3d9platform.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Each call allocates a new interpreter with new and returns it without keeping a pointer, so
// nothing in this file deletes it. It runs interface blocks, sets the variable "msg" to "no" and
// gets the general witnesses besides the interpreter's own.
Malvor* quietInterpreter()
{
    auto* const interpreter = new Malvor("", nullptr, false);
    interpreter->runInterfaceBlocks = true;
    interpreter->variables.setString(StringToken("msg"), "no");
    registerMalvorWitnesses(*interpreter);
    registerGeneralWitnesses(*interpreter);
    return interpreter;
}

void mountShaders()
{
    // Every benchmark and the Device constructor call this, so the static flag makes the mounting
    // happen once per process; it is set only after the factory and the interpreter factory are
    // both in place.
    static bool mounted = false;
    if (mounted) {
        return;
    }
    ossInit();
    // Static so the factory outlives its registration; paths such as "shaders|pair" below are
    // resolved under this root.
    static WinFileFactory factory("shaders", VESK_TESTDATA_DIR "/shaders/");
    ossRegisterFactory(&factory);
    // Installed before any shader loads, so every interpreter the render system asks for comes
    // from quietInterpreter.
    renderSystem.interpreterFactory = &quietInterpreter;
    mounted = true;
}

void loadShaderFolders(benchmark::State& state)
{
    mountShaders();
    size_t loaded = 0;
    for (auto _ : state) {
        // Each iteration loads both folders and unloads them again, so every pass starts from an
        // empty set; the count is read before the unload.
        loadShaders({"shaders", "shaders|pair"});
        loaded = loadedShaders().size();
        unloadShaders();
    }
    state.counters["shaders"] = static_cast<double>(loaded);
}
BENCHMARK(loadShaderFolders)->Unit(benchmark::kMillisecond);

// One file whose vertex header lists n versions, four of them distinct:
// reading it removes the duplicates in time proportional to n.
void loadShaderWithManyVersions(benchmark::State& state)
{
    mountShaders();
    // The folder is made once per process: mkdtemp fills in the XXXXXX, and if it fails the file
    // goes straight into "/tmp". The trailing slash matches the root given to the other factory.
    static const std::string folder = [] {
        char pattern[] = "/tmp/vesk-shader-bench-XXXXXX";
        const char* const made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp") + "/";
    }();
    static WinFileFactory factory("benchshaders", folder.c_str());
    // The comma expression registers the factory inside a static initializer, so it happens once
    // however many arguments run.
    static const bool registered = (ossRegisterFactory(&factory), true);
    (void)registered;
    const int count = static_cast<int>(state.range(0));
    // The header starts with one version and the loop adds count - 1 more, cycling from the second
    // entry: with count 5 it reads "vs 2_0, 2_0(a), 2_0, 1_1(b), 1_1".
    std::string text = "interface() { $name = many }\nvs 2_0";
    const char* const entries[] = {", 1_1", ", 2_0(a)", ", 2_0", ", 1_1(b)"};
    for (int i = 1; i < count; ++i) {
        text += entries[i % 4];
    }
    text += "\nx\n";
    // Rewritten for every argument before timing starts; the temporary stream flushes and closes
    // at the end of the statement, so the file is complete before it is read.
    std::ofstream(folder + "many.shader", std::ios::binary | std::ios::trunc) << text;
    for (auto _ : state) {
        const LoadShader shader("benchshaders|many.shader", false);
        benchmark::DoNotOptimize(shader.vertexVersions.size());
    }
    // Together with Complexity() at registration, this lets the library fit how the time grows
    // with the number of listed versions.
    state.SetComplexityN(count);
}
BENCHMARK(loadShaderWithManyVersions)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

struct Device {
    HWND window = d3d9::makeWindowHandle();
    bool ready = false;

    // If Direct3DCreate9 returns null, ready stays false and both drawing benchmarks skip instead
    // of drawing.
    Device()
    {
        mountShaders();
        IDirect3D9* probe = Direct3DCreate9(D3D_SDK_VERSION);
        if (!probe) {
            return;
        }
        probe->Release();
        // The presenter throws every image away and reports a 16 x 16 window.
        d3d9::registerPresenter(window, [](const d3d9::PresentedImage&) {}, [](int& w, int& h) { w = h = 16; });
        initRenderSystem(window, &quietInterpreter, {}, {});
        loadShaders({"shaders", "shaders|pair"});
        ready = true;
    }
};

Device& device()
{
    // A function-local static, so the single device is built by whichever benchmark first asks for
    // it and shared by all later ones.
    static Device instance;
    return instance;
}

// One frame whose only draw selects the combination.
void drawWithNewCombination()
{
    // Clearing the registries first makes the combination new again on every call, so each
    // iteration pays the full creation.
    destroyShaderRegistries();
    FrameDesc desc;
    desc.window = device().window;
    desc.width = 8;
    desc.height = 8;
    // If the frame cannot begin, the call returns having done only the teardown.
    if (!beginFrame(desc)) {
        return;
    }
    ShaderKey key;
    key.add(StringToken("alphatexture").id());
    key.add(StringToken("coloralpha").id());
    benchmark::DoNotOptimize(selectShaderCombo(key, emptyShaderInputList));
    endFrame(device().window, 8, 8);
}

void firstDrawOfNewCombination(benchmark::State& state)
{
    if (!device().ready) {
        state.SkipWithError("no OpenGL 4.5 context");
        return;
    }
    for (auto _ : state) {
        drawWithNewCombination();
    }
}
// Registered first, so its one iteration is the process's first compile.
BENCHMARK(firstDrawOfNewCombination)->Name("firstDrawOfNewCombination/cold")->Iterations(1)->Unit(benchmark::kMillisecond);
// Same function with the default iteration count; it runs after the cold one, so each iteration
// recreates the combination in a process that has already compiled it.
BENCHMARK(firstDrawOfNewCombination)->Name("firstDrawOfNewCombination/warm")->Unit(benchmark::kMillisecond);

// A draw with a combination already made: what every later frame pays.
void drawWithCachedCombination(benchmark::State& state)
{
    if (!device().ready) {
        state.SkipWithError("no OpenGL 4.5 context");
        return;
    }
    ShaderKey key;
    key.add(StringToken("alphatexture").id());
    key.add(StringToken("coloralpha").id());
    // Made once before timing, so the loop measures selecting a combination that already exists.
    getShaderCombo(key, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(selectShaderCombo(key, emptyShaderInputList));
        // Unbinding after each selection means no iteration finds the combination still bound from
        // the one before.
        unbindShaderCombo();
    }
}
BENCHMARK(drawWithCachedCombination);

} // namespace
BENCHMARK_MAIN();
