// Reading a 64 MiB file through Loader beside a plain pread loop of the
// same block size, and the smart saver's record-size patches.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "misc/oss_smart_saver.h"
#include "oss_wrapper.h"

namespace {

// 64 << 20 is 67,108,864 bytes, which is exactly 4096 blocks of kBlock, so every read in both
// benchmarks is a full block.
constexpr int kFileSize = 64 << 20;
constexpr int kBlock = 16384;

// Builds the file once, on the first call, and all three benchmarks share it. At exit the folder
// is removed, along with big.bin and the big.bin.lum that smartSaverPatches writes beside it.
const std::string& benchFile()
{
    static const std::string path = [] {
        // The folder name is static because the captureless atexit lambda below must still reach
        // it after this initializer returns.
        static char folder[] = "/tmp/ossarium-bench-XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        std::atexit([] {
            const std::string root = folder;
            unlink((root + "/big.bin").c_str());
            unlink((root + "/big.bin.lum").c_str());
            rmdir(folder);
        });
        const std::string name = std::string(folder) + "/big.bin";
        std::vector<uint8_t> bytes(kFileSize);
        // A fixed seed gives the same bytes on every run. Only the top byte of each linear
        // congruential step is kept, because the low bits of such a generator repeat with short
        // periods.
        uint32_t x = 12345;
        for (auto& b : bytes) {
            x = x * 1664525u + 1013904223u;
            b = uint8_t(x >> 24);
        }
        const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            std::abort();
        ::close(fd);
        return name;
    }();
    return path;
}

void plainPread(benchmark::State& state)
{
    const int fd = ::open(benchFile().c_str(), O_RDONLY);
    std::vector<uint8_t> block(kBlock);
    for (auto _ : state) {
        uint32_t sum = 0;
        for (off_t offset = 0; offset < kFileSize; offset += kBlock) {
            if (pread(fd, block.data(), kBlock, offset) != kBlock)
                std::abort();
            sum += block[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    ::close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileSize);
}
BENCHMARK(plainPread)->Unit(benchmark::kMillisecond);

void loaderRead(benchmark::State& state)
{
    ossInit();
    std::vector<uint8_t> block(kBlock);
    for (auto _ : state) {
        Loader loader(benchFile().c_str());
        uint32_t sum = 0;
        // Reading stops at the first short read. Because the file is a whole number of blocks, any
        // bytes still left at that point mean the loader stopped early, and the run aborts.
        while (loader->read(block.data(), kBlock) == kBlock)
            sum += block[0];
        if (loader->bytesLeft() != 0)
            std::abort();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileSize);
}
BENCHMARK(loaderRead)->Unit(benchmark::kMillisecond);

// Records of 64 bytes, each with a size patched after its payload, as the
// scene writer does; the cost per patch must not grow with the position.
void smartSaverPatches(benchmark::State& state)
{
    ossInit();
    const std::string name = "smart|" + benchFile() + ".lum";
    const int records = int(state.range(0));
    uint8_t payload[60] = {};
    for (auto _ : state) {
        SmartSaver saver(name.c_str());
        for (int i = 0; i < records; ++i) {
            // This is the start of the record, taken before its four-byte placeholder. patch32
            // later writes the payload length of 60 into that placeholder.
            const int at = saver.position();
            saver->write32(0);
            saver->write(payload, sizeof payload);
            saver.patch32(at, sizeof payload);
        }
        saver->close();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * records);
}
// 4096 and 262,144 records of 64 bytes make files of 256 KiB and 16 MiB. Comparing the two shows
// whether the cost per patch rises with the offset.
BENCHMARK(smartSaverPatches)->Arg(1 << 12)->Arg(1 << 18)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
