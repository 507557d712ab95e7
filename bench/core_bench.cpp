// The core printf engine beside glibc's snprintf on the same mix of integers,
// floats and texts.
#include "Core/Printf.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Eight conversions in one line: signed, width-padded unsigned, zero-padded hex, long long, two
// strings and a float at two precisions. The argument list in formatMix must keep this order and
// these types, since neither formatter checks them against the format.
constexpr const char* mixFormat = "%d items, %5u left, id %08x, size %lld, %s at %.3f (%f) %-8s|\n";

template <class Format>
void formatMix(benchmark::State& state, Format format)
{
    char buffer[256];
    int i = 0;
    for (auto _ : state) {
        // Every argument is derived from i, so each iteration formats different values. The
        // unsigned field stays within 489..1000 because i & 511 is at most 511.
        const int n = format(buffer, sizeof(buffer), mixFormat, i, 1000u - static_cast<unsigned>(i & 511),
                             0xBEEF00u + static_cast<unsigned>(i), 1099511627776LL + i, "texture", i * 0.125,
                             3.14159265 + i, "name");
        benchmark::DoNotOptimize(n);
        // Passing the buffer as well as the count keeps the written text observable, so the
        // formatting work can't be dropped.
        benchmark::DoNotOptimize(buffer);
        ++i;
    }
}

void corePrintf(benchmark::State& state)
{
    formatMix(state, [](char* buffer, std::size_t size, const char* format, auto... arguments) {
        // Core::snprintf takes an int size, so the 256-byte size is narrowed here.
        return Core::snprintf(buffer, static_cast<int>(size), format, arguments...);
    });
}

void glibcSnprintf(benchmark::State& state)
{
    formatMix(state, [](char* buffer, std::size_t size, const char* format, auto... arguments) {
        return std::snprintf(buffer, size, format, arguments...);
    });
}

BENCHMARK(corePrintf);
BENCHMARK(glibcSnprintf);

} // namespace

BENCHMARK_MAIN();
