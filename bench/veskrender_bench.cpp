// State application and derived matrices: the per-draw costs of the renderer.
#include "veskrender/Camera.h"
#include "veskrender/RenderStates.h"
#include "veskrender/RenderSystem.h"

#include <benchmark/benchmark.h>

namespace {

// Only the merge: with no device the stacks send nothing.
void applyUnchanged(benchmark::State& state)
{
    renderSystem.device = nullptr;
    resetStateStacks();
    renderStateStack.apply();
    for (auto _ : state)
        renderStateStack.apply();
}
BENCHMARK(applyUnchanged);

// Two working sets taking turns, as draws with different materials do.
void applyAlternatingSets(benchmark::State& state)
{
    renderSystem.device = nullptr;
    resetStateStacks();
    RenderStateSet blended;
    blended.setBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD);
    blended.setDepth(true, false, D3DCMP_LESSEQUAL);
    RenderStateSet culled;
    culled.set(RENDERSTATE_CULL_ENABLE, 1);
    culled.set(RENDERSTATE_CULL_SENSE, 1);
    culled.setAlphaTest(1, 128, D3DCMP_GREATEREQUAL);
    bool flip = false;
    for (auto _ : state) {
        renderStateStack.setTopAndApply(flip ? blended : culled);
        flip = !flip;
    }
}
BENCHMARK(applyAlternatingSets);

// Every tracked state sent again, as at the start of a frame.
void resetAndApply(benchmark::State& state)
{
    renderSystem.device = nullptr;
    for (auto _ : state) {
        renderStateStack.reset();
        renderStateStack.apply();
    }
}
BENCHMARK(resetAndApply);

void computeDerived(benchmark::State& state)
{
    LumCamera camera;
    camera.position = {-4, 6, 2};
    camera.forward = {1, -0.7f, 0.4f};
    worldStack.setTop({1.5f, 0.3f, -0.2f, 0, -0.4f, 0.8f, 0.1f, 0, 0.25f, -0.5f, 2.0f, 0, 3, -2, 7, 1});
    viewStack.setTop(widenMatrix(camera.viewMatrix()));
    projectionStack.setTop(camera.projectionMatrix(640, 360));
    for (auto _ : state) {
        computeDerivedMatrices();
        benchmark::DoNotOptimize(::derivedMatrices);
    }
}
BENCHMARK(computeDerived);

} // namespace

BENCHMARK_MAIN();
