/*
 * Times patch tessellation and vertex welding in the scene library. PatchScene builds a root with
 * one node holding a vertex chunk and many 16-vertex faces. The tessellation benchmarks select a
 * chooser by name, clear or invalidate each face's cached tessellation and rebuild it, then select
 * chooser 0 again. The welding benchmarks compare findVertex followed by addVertex against plain
 * appends of the same count.
 */
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/model/RootChunk.h"
#include "scene/mesh/TessFactory.h"
#include "scene/chunks/VertChunk.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using Tallix::cVector3;

// A node of independent bicubic patch faces, 16 vertices each.
struct PatchScene {
    RefCount<RootChunk> root{new RootChunk};
    std::vector<FaceChunk*> faces;

    explicit PatchScene(int count) {
        auto* const node = new NodeChunk;
        root->addKid(node);
        auto* const verts = new VertChunk;
        node->addKid(verts);
        // f % 300 and f / 300 lay faces on a grid 300 wide. The cosine and sine terms shape each
        // patch, and z takes values 0 to 0.4 in steps of 0.1.
        for (int f = 0; f < count; ++f) {
            int32_t indices[16];
            for (int i = 0; i < 16; ++i)
                indices[i] = verts->addVertex(cVector3{static_cast<float>(f % 300) + std::cos(i * 0.7f),
                                                       static_cast<float>(f / 300) + std::sin(i * 1.3f),
                                                       0.1f * static_cast<float>(i % 5)});
            auto* const face = new FaceChunk;
            face->setVertices(3, 3, 3, 3, 4, indices);
            node->addKid(face);
            faces.push_back(face);
        }
    }
};

void tessellatePatches(benchmark::State& state) {
    // Static, so the 100000-face scene is built once and shared by both arguments of this
    // benchmark. reevaluatePatches has its own scene.
    static PatchScene scene(100000);
    const int32_t steps = static_cast<int32_t>(state.range(0));
    // The chooser name is built from the argument, for example "4 steps".
    tessFactory()->selectChooser(std::to_string(steps) + " steps");
    // Untimed first pass: the first touch of fresh memory is not tessellation.
    for (FaceChunk* const face : scene.faces)
        face->tessCache();
    int64_t vertices = 0;
    for (auto _ : state) {
        for (FaceChunk* const face : scene.faces) {
            // Resetting the cache forces tessCache() to tessellate again.
            face->rawTessCache().reset();
            vertices += face->tessCache().vertexCount();
        }
    }
    // Chooser 0 is selected again so later benchmarks don't inherit this step count.
    tessFactory()->selectChooserIndex(0);
    // kIsRate divides by elapsed time, giving faces per second.
    state.counters["faces/s"] =
        benchmark::Counter(static_cast<double>(scene.faces.size()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(vertices);
}
BENCHMARK(tessellatePatches)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// Positions and normals again after a vertex moved (triangles kept).
void reevaluatePatches(benchmark::State& state) {
    static PatchScene scene(100000);
    const int32_t steps = static_cast<int32_t>(state.range(0));
    tessFactory()->selectChooser(std::to_string(steps) + " steps");
    for (FaceChunk* const face : scene.faces)
        face->tessCache();
    int64_t vertices = 0;
    for (auto _ : state) {
        for (FaceChunk* const face : scene.faces) {
            face->invalidate(0x02);
            vertices += face->tessCache().vertexCount();
        }
    }
    tessFactory()->selectChooserIndex(0);
    state.counters["faces/s"] =
        benchmark::Counter(static_cast<double>(scene.faces.size()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(vertices);
}
BENCHMARK(reevaluatePatches)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// Welding: every position is asked for twice, so half the lookups find a vertex.
void buildWeldedMesh(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        RefCount<VertChunk> verts(new VertChunk);
        int found = 0;
        for (int i = 0; i < 2 * count; ++i) {
            // Even i adds a new k = i / 2. Odd i picks (i/2 × 7919) % (i/2 + 1), which is at most
            // i/2, so it is always an earlier k. Example: i = 5 gives 15838 % 3 = 1. The int64_t
            // prevents overflow: 999999 × 7919 is about 7.9e9.
            const int k = (i % 2 == 0) ? i / 2 : static_cast<int>(int64_t{i / 2} * 7919 % (i / 2 + 1));
            // Positions lie on a grid 1000 wide, so each k has its own position.
            const cVector3 p{static_cast<float>(k % 1000), static_cast<float>(k / 1000), 0.0f};
            if (verts->findVertex(p, 3) >= 0)
                ++found;
            else
                verts->addVertex(p);
        }
        benchmark::DoNotOptimize(found);
        // Because odd lookups never add a vertex, exactly count vertices must remain.
        if (verts->vertexCount() != count)
            state.SkipWithError("unexpected vertex count");
    }
    // Iteration-invariant rate, inverted, reports time per vertex.
    state.counters["ns/vertex"] = benchmark::Counter(static_cast<double>(count),
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(buildWeldedMesh)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Reference: the same vertex count appended without any lookup.
void appendVertices(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        RefCount<VertChunk> verts(new VertChunk);
        for (int k = 0; k < count; ++k)
            verts->addVertex(cVector3{static_cast<float>(k % 1000), static_cast<float>(k / 1000), 0.0f});
        benchmark::DoNotOptimize(verts->vertexCount());
    }
}
BENCHMARK(appendVertices)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
