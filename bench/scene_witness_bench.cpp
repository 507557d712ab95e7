#include "malvor/Malvor.h"
#include "malvor/MalvorWitnesses.h"
#include "malvor/StatementList.h"
#include "malvor/witness/scene/GeometryWitnesses.h"
#include "malvor/witness/scene/SceneWitnesses.h"
#include "scene/base/MessageOutput.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/model/RootChunk.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <string>

namespace {

struct Discard : MessageOutput {
    void write(const char*) override {}
};

// An interpreter with the scene commands and a grid of faces (100 per row)
// in the variable "lum".
struct GridScene {
    Discard sink;
    Malvor malvor{"", nullptr, false};
    RefCount<RootChunk> root{newChunk<RootChunk>()};

    explicit GridScene(int faces) {
        malvor.ownOutput().forward = &sink;
        registerMalvorWitnesses(malvor);
        registerSceneWitnesses(malvor);
        CreatePrimitiveWitness::invoke(malvor, lumVariable(root.get()), "grid", faces / 100, 100, 0,
                                       stringListVariable(), nullptr);
        malvor.variables.set(StringToken("lum"), std::make_unique<lumVariable>(root.get()));
    }

    void run(benchmark::State& state, const std::string& script) {
        const std::unique_ptr<StatementList> program = malvor.compile("", script, "bench");
        for (auto _ : state) {
            malvor.run(program.get());
            if (malvor.errorFlag)
                state.SkipWithError("script failed");
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    }
};

// Hides every face for an empty block, then gives them back.
void filterFaces(benchmark::State& state) {
    GridScene scene(static_cast<int>(state.range(0)));
    scene.run(state, "Filter($lum, FACE, \"name=none\") { }");
}

void setNumOnFaces(benchmark::State& state) {
    GridScene scene(static_cast<int>(state.range(0)));
    scene.run(state, "SetNum($lum, FACE, weight, 2)");
}

// Bytes the heap has handed out and not yet taken back.
double heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Builds a square grid; "heap_per_face" is what the finished mesh holds on
// the heap, divided by its faces, and "ns_per_face" the time per face.
void createGrid(benchmark::State& state) {
    Discard sink;
    Malvor malvor{"", nullptr, false};
    malvor.ownOutput().forward = &sink;
    const int side = static_cast<int>(state.range(0));
    const double faces = static_cast<double>(side) * side;
    double heap = 0;
    for (auto _ : state) {
        const RefCount<RootChunk> root(newChunk<RootChunk>());
        const double before = heapInUse();
        CreatePrimitiveWitness::invoke(malvor, lumVariable(root.get()), "grid", side, side, 0, stringListVariable(),
                                       nullptr);
        heap = heapInUse() - before;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * side * side);
    state.counters["heap_per_face"] = heap / faces;
    state.counters["ns_per_face"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * faces,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(filterFaces)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(setNumOnFaces)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// Sides of about 1k, 10k, 100k and 1M faces; the large ones run once.
BENCHMARK(createGrid)->Arg(32)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(createGrid)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
