/*
 * Times the script interpreter twice: compiling a long generated script, and running a compiled
 * loop that calls a script subroutine. Quiet forwards the interpreter's own output to a sink that
 * drops it and calls registerMalvorWitnesses before any compile. The sink is declared before the
 * interpreter, so it is destroyed after it.
 */
#include "malvor/Malvor.h"
#include "malvor/MalvorWitnesses.h"
#include "malvor/StatementList.h"
#include "scene/base/MessageOutput.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct Discard : MessageOutput {
    void write(const char*) override {}
};

// An interpreter whose shown lines are formatted and thrown away.
struct Quiet {
    Discard sink;
    Malvor malvor{"", nullptr, false};
    Quiet() {
        malvor.ownOutput().forward = &sink;
        registerMalvorWitnesses(malvor);
    }
};

std::string lines(int count) {
    std::string text;
    for (int index = 0; index < count; ++index)
        text += "$v" + std::to_string(index % 50) + " = [1, 2.5, label=x, \"quoted text\"] # comment\n";
    return text;
}

void compileScript(benchmark::State& state) {
    Quiet quiet;
    const std::string text = lines(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<StatementList> program = quiet.malvor.compile("", text, "bench");
        benchmark::DoNotOptimize(program.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(compileScript)->Arg(10000);

void runLoop(benchmark::State& state) {
    Quiet quiet;
    quiet.malvor.variables.setString(StringToken("msg"), "off");
    const std::string text = "sub(name=add, args=[a]) { $return = [$a, 1] }\n"
                             "for(0, " + std::to_string(state.range(0)) +
                             ", var=i) { ifne($i, 3) { $r = add($i) } }\n";
    // Compiled once outside the loop, so only run() is timed.
    std::unique_ptr<StatementList> program = quiet.malvor.compile("", text, "bench");
    for (auto _ : state)
        benchmark::DoNotOptimize(quiet.malvor.run(program.get()));
    // Items are iterations times the loop's upper bound, range(0).
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(runLoop)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
