// 4x4 matrix product and inverse: Tallix beside Eigen.
#include "Tallix/Matrix/Matrix44.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

namespace {

// Matrices per iteration; products pair matrix k with k + 1, and the last wraps round to the
// first.
constexpr int batch = 64;

float nextValue(std::uint32_t& seed)
{
    // The top 24 bits of the new seed divided by 2^24 give [0, 1), scaled to [-2, 2). From seed 1:
    // 1015568748 >> 8 = 3967065, / 16777216 = 0.2365, giving about -1.054.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f * 4.0f - 2.0f;
}

// Well-conditioned matrices: random values plus a heavy diagonal.
std::array<Tallix::cMatrix44, batch> tallixMatrices()
{
    std::array<Tallix::cMatrix44, batch> out;
    // A fixed seed gives the same matrices on every run and to both libraries.
    std::uint32_t seed = 1;
    for (auto& m : out)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                m[i][j] = nextValue(seed) + (i == j ? 6.0f : 0.0f);
    return out;
}

std::array<Eigen::Matrix4f, batch> eigenMatrices()
{
    std::array<Eigen::Matrix4f, batch> out;
    // Copied element by element from the Tallix set, so both libraries work on identical values.
    const auto source = tallixMatrices();
    for (int k = 0; k < batch; ++k)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                out[k](i, j) = source[k][i][j];
    return out;
}

void tallixProduct(benchmark::State& state)
{
    const auto m = tallixMatrices();
    for (auto _ : state)
        for (int k = 0; k < batch; ++k) {
            Tallix::cMatrix44 r = m[k] * m[(k + 1) % batch];
            // Keeps the result from being optimised away, so the product is really computed.
            benchmark::DoNotOptimize(r);
        }
    state.SetItemsProcessed(state.iterations() * batch);
}

void eigenProduct(benchmark::State& state)
{
    const auto m = eigenMatrices();
    for (auto _ : state)
        for (int k = 0; k < batch; ++k) {
            Eigen::Matrix4f r = m[k] * m[(k + 1) % batch];
            benchmark::DoNotOptimize(r);
        }
    state.SetItemsProcessed(state.iterations() * batch);
}

void tallixInverse(benchmark::State& state)
{
    const auto m = tallixMatrices();
    for (auto _ : state)
        for (int k = 0; k < batch; ++k) {
            Tallix::cMatrix44 r;
            m[k].getInverse(r);
            benchmark::DoNotOptimize(r);
        }
    state.SetItemsProcessed(state.iterations() * batch);
}

void eigenInverse(benchmark::State& state)
{
    const auto m = eigenMatrices();
    for (auto _ : state)
        for (int k = 0; k < batch; ++k) {
            // For a fixed 4 x 4 size Eigen uses its dedicated small-matrix inverse, which is why
            // the LU route is measured separately below.
            Eigen::Matrix4f r = m[k].inverse();
            benchmark::DoNotOptimize(r);
        }
    state.SetItemsProcessed(state.iterations() * batch);
}

// Eigen's general partial-pivot LU, the closest counterpart of a Gauss-Jordan inverse.
void eigenLuInverse(benchmark::State& state)
{
    const auto m = eigenMatrices();
    for (auto _ : state)
        for (int k = 0; k < batch; ++k) {
            Eigen::Matrix4f r = m[k].partialPivLu().inverse();
            benchmark::DoNotOptimize(r);
        }
    state.SetItemsProcessed(state.iterations() * batch);
}

} // namespace

BENCHMARK(tallixProduct);
BENCHMARK(eigenProduct);
BENCHMARK(tallixInverse);
BENCHMARK(eigenInverse);
BENCHMARK(eigenLuInverse);

BENCHMARK_MAIN();
