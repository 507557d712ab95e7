// Saving and loading a synthetic scene of about 100 MB, beside a plain
// write and read of the same bytes.
#include "scene/chunks/AnimChunk.h"
#include "scene/lum/LumFile.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/model/RootChunk.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int nodeCount = 22000;
constexpr int framesPerNode = 100;  // 4800 bytes of ANIM data per node

std::string scratchFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/scene_bench_XXXXXX";
        const char* const made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

RefCount<RootChunk> buildScene(int nodes) {
    RefCount<RootChunk> root(new RootChunk);
    std::vector<Tallix::cMatrix43> frames(framesPerNode, Tallix::cMatrix43::identity);
    for (int i = 0; i < nodes; ++i) {
        auto* const node = new NodeChunk;
        node->setStringAttr(tokName, StringToken("node" + std::to_string(i % 64)), false);
        node->setNumberAttr(StringToken("weight"), static_cast<float>(i), false);
        auto* const anim = new AnimChunk;
        anim->setFrames(frames);
        node->addKid(anim);
        root->addKid(node);
    }
    return root;
}

int64_t fileSize(const std::string& path) { return static_cast<int64_t>(std::filesystem::file_size(path)); }

void BM_SaveLum(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    RefCount<RootChunk> root = buildScene(nodes);
    const std::string path = scratchFolder() + "/save.lum";
    for (auto _ : state) {
        if (!saveLumFile(root.get(), path.c_str()))
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}

void BM_LoadLum(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    const std::string path = scratchFolder() + "/load.lum";
    {
        RefCount<RootChunk> root = buildScene(nodes);
        saveLumFile(root.get(), path.c_str());
    }
    for (auto _ : state) {
        RefCount<RootChunk> loaded(loadLumFile(path.c_str()));
        if (!loaded)
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}

std::vector<char> sceneBytes() {
    const std::string path = scratchFolder() + "/plain_source.lum";
    RefCount<RootChunk> root = buildScene(nodeCount);
    saveLumFile(root.get(), path.c_str());
    std::vector<char> bytes(static_cast<size_t>(fileSize(path)));
    FILE* const in = fopen(path.c_str(), "rb");
    if (in) {
        if (fread(bytes.data(), 1, bytes.size(), in) != bytes.size())
            bytes.clear();
        fclose(in);
    }
    return bytes;
}

void BM_PlainWrite(benchmark::State& state) {
    const std::vector<char> bytes = sceneBytes();
    const std::string path = scratchFolder() + "/plain.bin";
    for (auto _ : state) {
        FILE* const out = fopen(path.c_str(), "wb");
        if (!out || fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
            state.SkipWithError("write failed");
        if (out)
            fclose(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_PlainRead(benchmark::State& state) {
    const std::vector<char> bytes = sceneBytes();
    const std::string path = scratchFolder() + "/plain.bin";
    FILE* const out = fopen(path.c_str(), "wb");
    if (out) {
        fwrite(bytes.data(), 1, bytes.size(), out);
        fclose(out);
    }
    std::vector<char> buffer(bytes.size());
    for (auto _ : state) {
        FILE* const in = fopen(path.c_str(), "rb");
        if (!in || fread(buffer.data(), 1, buffer.size(), in) != buffer.size())
            state.SkipWithError("read failed");
        if (in)
            fclose(in);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

}  // namespace

// The smaller sizes show that saving stays linear in the file size.
BENCHMARK(BM_SaveLum)->Arg(nodeCount / 4)->Arg(nodeCount / 2)->Arg(nodeCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLum)->Arg(nodeCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
