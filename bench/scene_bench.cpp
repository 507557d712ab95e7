// Saving and loading a synthetic scene of about 100 MB, beside a plain
// write and read of the same bytes. Saving flushes the file to disk, so the
// plain write does too. Also: deleting every edge of a grid in the walk that
// visits them, beside collecting them first.
#include "scene/chunks/AnimChunk.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/VertChunk.h"
#include "scene/lum/LumFile.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/model/ChunkVisitor.h"
#include "scene/model/RootChunk.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int nodeCount = 22000;
constexpr int framesPerNode = 100;  // 4800 bytes of ANIM data per node

// A folder of the run's own, removed with everything in it when the run ends.
class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/scene_bench_XXXXXX";
        if (const char* const made = mkdtemp(pattern))
            path_ = made;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string scratchFolder() {
    static const ScratchFolder folder;
    return folder.path().empty() ? std::string("/tmp") : folder.path();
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

// A saved scene of the given size, to load.
std::string sceneFileOf(int nodes) {
    const std::string path = scratchFolder() + "/load.lum";
    RefCount<RootChunk> root = buildScene(nodes);
    saveLumFile(root.get(), path.c_str());
    return path;
}

void BM_LoadLum(benchmark::State& state) {
    const std::string path = sceneFileOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RefCount<RootChunk> loaded(loadLumFile(path.c_str()));
        if (!loaded)
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}

// The same load with the tree released outside the timing: how much of a
// load is reading, and how much is freeing the tree afterwards.
void BM_LoadLumUntimedRelease(benchmark::State& state) {
    const std::string path = sceneFileOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RefCount<RootChunk> loaded(loadLumFile(path.c_str()));
        if (!loaded)
            state.SkipWithError("load failed");
        state.PauseTiming();
        loaded = nullptr;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}

std::vector<char> sceneBytes(int nodes) {
    const std::string path = scratchFolder() + "/plain_source.lum";
    RefCount<RootChunk> root = buildScene(nodes);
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

// Written the way a save writes (a temporary name, flushed to disk, renamed
// over the target, the folder flushed), so the two differ only in the work
// before the bytes reach the file.
bool writeDurably(const std::string& path, const std::vector<char>& bytes) {
    const std::string temporary = path + ".tmp";
    const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(file, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    const bool flushed = done == bytes.size() && fsync(file) == 0;
    if (close(file) != 0 || !flushed || rename(temporary.c_str(), path.c_str()) != 0)
        return false;
    const int folder = open(scratchFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

void BM_PlainWrite(benchmark::State& state) {
    const std::vector<char> bytes = sceneBytes(static_cast<int>(state.range(0)));
    const std::string path = scratchFolder() + "/plain.bin";
    for (auto _ : state) {
        if (!writeDurably(path, bytes))
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_PlainRead(benchmark::State& state) {
    const std::vector<char> bytes = sceneBytes(nodeCount);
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

// One node of side x side quads: 2 * side * (side + 1) edges.
RefCount<RootChunk> buildGrid(int side) {
    RefCount<RootChunk> root(new RootChunk);
    auto* const node = new NodeChunk;
    root->addKid(node);
    auto* const verts = new VertChunk;
    node->addKid(verts);
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
            verts->addVertex(Tallix::cVector3{static_cast<float>(x), static_cast<float>(y), 0.0f});
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int32_t a = y * (side + 1) + x;
            const int32_t indices[] = {a, a + 1, a + side + 2, a + side + 1};
            auto* const face = new FaceChunk;
            face->setVertices(1, 1, 1, 1, 0, indices);
            node->addKid(face);
        }
    }
    return root;
}

// Deletes the grid's edges with the given step; the building and freeing of
// the grid are left out of the timing.
template <class Delete>
void deleteGridEdges(benchmark::State& state, Delete deleteEdges) {
    const int side = static_cast<int>(state.range(0));
    const int64_t edges = 2 * int64_t{side} * (side + 1);
    const uint64_t sortsBefore = EdgeIndex::sortsMade();
    for (auto _ : state) {
        state.PauseTiming();
        RefCount<RootChunk> root = buildGrid(side);
        state.ResumeTiming();
        const int64_t deleted = deleteEdges(root.get());
        state.PauseTiming();
        if (deleted != edges || !root->nodes().first()->edges().empty())
            state.SkipWithError("edges left");
        root = nullptr;
        state.ResumeTiming();
    }
    state.counters["edges"] = static_cast<double>(edges);
    state.counters["sorts"] = benchmark::Counter(static_cast<double>(EdgeIndex::sortsMade() - sortsBefore),
                                                 benchmark::Counter::kAvgIterations);
    state.counters["ns/edge"] = benchmark::Counter(static_cast<double>(edges),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// What DeleteChunks EDGE does: the walk that visits each edge takes it out.
void BM_DeleteEdgesInWalk(benchmark::State& state) {
    deleteGridEdges(state, [](RootChunk* root) {
        int64_t deleted = 0;
        visitChunks<EdgeChunk>(root, [&](EdgeChunk* edge) { deleted += removeChunkFromParent(edge); },
                               visitConditionTable[0]);
        return deleted;
    });
}

// The same edges collected by the walk first, then taken out.
void BM_CollectThenDeleteEdges(benchmark::State& state) {
    deleteGridEdges(state, [](RootChunk* root) {
        std::vector<RefCount<EdgeChunk>> collected;
        visitChunks<EdgeChunk>(root, [&](EdgeChunk* edge) { collected.emplace_back(edge); }, visitConditionTable[0]);
        int64_t deleted = 0;
        for (const RefCount<EdgeChunk>& edge : collected)
            deleted += removeChunkFromParent(edge.get());
        return deleted;
    });
}

}  // namespace

// The smaller sizes show that saving stays linear in the file size. Saving
// and writing are rated by elapsed time: both wait for the disk, and that
// wait is part of what they cost.
BENCHMARK(BM_SaveLum)->Arg(nodeCount / 4)->Arg(nodeCount / 2)->Arg(nodeCount)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Arg(nodeCount / 4)->Arg(nodeCount / 2)->Arg(nodeCount)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadLum)->Arg(nodeCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLumUntimedRelease)->Arg(nodeCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
// Grids of 5,100, 20,200 and 80,400 edges.
BENCHMARK(BM_DeleteEdgesInWalk)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectThenDeleteEdges)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
