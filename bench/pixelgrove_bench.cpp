// DXT1 and DXT5 compression of a 1024 x 1024 photographic image: ours (the
// exhaustive endpoint search, over threads and on one thread), libsquish's
// cluster fit and stb_dxt (high quality). Each reports pixels per second and
// the RMSE of the decoded result (RGB, and alpha for DXT5) against the source.
#include "pixelgrove/dxt_codec.h"
#include "pixelgrove/dxtn_image.h"
#include "pixelgrove/image_factory.h"
#include "pixelgrove/template_image.h"

#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>
#include <squish.h>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// posix_spawnp needs the process environment, and POSIX only declares it when the program writes
// this declaration itself.
extern char** environ;

namespace {

// A 1024-pixel square is 256 x 256 = 65,536 blocks. That comes to 512 KiB of DXT1 at 8 bytes a
// block, or 1 MiB of DXT5 at 16 bytes a block.
constexpr int size = 1024;

// The words are taken by value because argv needs mutable char pointers into strings that stay
// alive until the child has been spawned. The result is true only when the child is spawned, exits
// normally and returns status 0.
bool runConvert(std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    // posix_spawnp requires argv to end with a null pointer.
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<unsigned char> readAll(const std::string& path)
{
    // An empty vector comes back when the file can't be opened. Callers catch this through their
    // size check, not through an error value.
    std::vector<unsigned char> data;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        unsigned char buffer[65536];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            data.insert(data.end(), buffer, buffer + got);
        std::fclose(file);
    }
    return data;
}

// ImageMagick's seeded plasma fractal stands in for a photograph: smooth areas,
// edges and noise. Its grey twin is the alpha channel.
const std::vector<unsigned char>& plasmaRGBA()
{
    // The image is built once and shared by every benchmark and every rmse call. If mkdtemp fails,
    // the all-zero buffer is returned without falling back to the synthetic image.
    static const std::vector<unsigned char> rgba = [] {
        char directory[] = "/tmp/pixelgrove-bench-XXXXXX";
        std::vector<unsigned char> pixels(size_t(size) * size * 4, 0);
        if (!mkdtemp(directory))
            return pixels;
        const std::string colour = std::string(directory) + "/colour.rgb";
        const std::string alpha = std::string(directory) + "/alpha.gray";
        const std::string dimensions = std::to_string(size) + "x" + std::to_string(size);
        // Fixed seeds make the image repeat from run to run. "-depth 8" with the raw rgb: and
        // gray: formats writes headerless files of exactly 3 bytes and 1 byte per pixel, which the
        // size check below relies on.
        runConvert({"convert-im6.q16", "-seed", "7", "-size", dimensions, "plasma:fractal", "-blur", "0x0.7", "-depth", "8",
                    "rgb:" + colour});
        runConvert({"convert-im6.q16", "-seed", "11", "-size", dimensions, "plasma:fractal", "-colorspace", "gray",
                    "-depth", "8", "gray:" + alpha});
        const std::vector<unsigned char> rgb = readAll(colour);
        const std::vector<unsigned char> grey = readAll(alpha);
        std::remove(colour.c_str());
        std::remove(alpha.c_str());
        rmdir(directory);
        const size_t count = size_t(size) * size;
        // A failed or missing convert leaves a file of the wrong size, or an empty one. In that
        // case a generated pattern is used, so the benchmarks still run but their rmse values are
        // not comparable.
        if (rgb.size() != count * 3 || grey.size() != count) {
            std::fprintf(stderr, "convert-im6.q16 failed; using a synthetic image\n");
            for (size_t i = 0; i < count; ++i) {
                const int x = int(i % size), y = int(i / size);
                pixels[4 * i] = std::uint8_t(128 + 127 * std::sin(x * 0.05) * std::cos(y * 0.031));
                pixels[4 * i + 1] = std::uint8_t((x ^ y) + (rand() & 15));
                pixels[4 * i + 2] = std::uint8_t(y / 4);
                pixels[4 * i + 3] = std::uint8_t(x / 4);
            }
            return pixels;
        }
        // The packed RGB and the separate grey plane are interleaved into the 4-byte RGBA layout
        // that all encoders here read.
        for (size_t i = 0; i < count; ++i) {
            pixels[4 * i] = rgb[3 * i];
            pixels[4 * i + 1] = rgb[3 * i + 1];
            pixels[4 * i + 2] = rgb[3 * i + 2];
            pixels[4 * i + 3] = grey[i];
        }
        return pixels;
    }();
    return rgba;
}

// DXT1 has no alpha to speak of: its source is opaque.
const std::vector<unsigned char>& sourceRGBA(int alphaMode)
{
    // The opaque copy is made only on the first DXT1 request. It keeps plasma's colours and sets
    // every fourth byte to 255.
    static const std::vector<unsigned char> opaque = [] {
        std::vector<unsigned char> pixels = plasmaRGBA();
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        return pixels;
    }();
    return alphaMode == DXT_ALPHA_NONE ? opaque : plasmaRGBA();
}

// Decodes with our decoder (the published block formats) and compares.
double rmse(const std::vector<unsigned char>& blocks, int alphaMode)
{
    const std::vector<unsigned char>& source = sourceRGBA(alphaMode);
    // DXT1 blocks are 8 bytes and DXT5 blocks are 16. Only RGB is compared for DXT1, so its error
    // is averaged over three channels, not four.
    const int blockSize = alphaMode == DXT_ALPHA_NONE ? 8 : 16;
    const int channels = alphaMode == DXT_ALPHA_NONE ? 3 : 4;
    double sum = 0;
    for (int by = 0; by < size / 4; ++by) {
        for (int bx = 0; bx < size / 4; ++bx) {
            IntColor decoded[16];
            // Blocks are stored row by row, 256 to a row. For example, block (bx 3, by 2) starts
            // at (2 * 256 + 3) * blockSize.
            decodeDXTBlock(decoded, 16, &blocks[(size_t(by) * (size / 4) + bx) * blockSize], alphaMode);
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) {
                    const unsigned char* want = &source[(size_t(by * 4 + j) * size + bx * 4 + i) * 4];
                    // The decoded colour's bytes are read in order from its r field. This requires
                    // IntColor to hold r, g, b and a consecutively, in the same order as the
                    // source's RGBA bytes.
                    const std::uint8_t* got = &decoded[j * 4 + i].r;
                    for (int c = 0; c < channels; ++c)
                        sum += double(got[c] - want[c]) * (got[c] - want[c]);
                }
            }
        }
    }
    // The squared error is averaged over every compared sample, for example 1024 * 1024 * 3 =
    // 3,145,728 for DXT1, and then the square root is taken.
    return std::sqrt(sum / (double(size) * size * channels));
}

std::unique_ptr<Image> sourceImage(int alphaMode)
{
    std::unique_ptr<Image> image(createImage(IMAGE_INT, size, size, nullptr, nullptr, 0));
    // The whole RGBA buffer is copied in one step. This requires the IMAGE_INT image's raw data to
    // be size * size pixels of 4 bytes, in the source's order.
    std::memcpy(image->getRawData(nullptr), sourceRGBA(alphaMode).data(), sourceRGBA(alphaMode).size());
    return image;
}

void report(benchmark::State& state, const std::vector<unsigned char>& blocks, int alphaMode)
{
    // Each iteration encodes 1,048,576 pixels, so items per second reads as pixels per second. The
    // rmse is computed once, after timing, from the final iteration's output.
    state.SetItemsProcessed(state.iterations() * size * size);
    state.counters["rmse"] = rmse(blocks, alphaMode);
}

void ours(benchmark::State& state, int type, int alphaMode)
{
    const std::unique_ptr<Image> source = sourceImage(alphaMode);
    const std::unique_ptr<Image> dxt(createImage(type, size, size, nullptr, nullptr, 0));
    for (auto _ : state)
        copyImage(source.get(), dxt.get(), 0, 0, 0, 0, -1, -1);
    int bytes = 0;
    const auto* raw = static_cast<const unsigned char*>(dxt->getRawData(&bytes));
    // The DXT image's raw bytes are copied out, because rmse expects the blocks as a byte vector.
    report(state, std::vector<unsigned char>(raw, raw + bytes), alphaMode);
}

void oursOneThread(benchmark::State& state, int alphaMode)
{
    const std::vector<unsigned char>& source = sourceRGBA(alphaMode);
    const int blockSize = alphaMode == DXT_ALPHA_NONE ? 8 : 16;
    std::vector<unsigned char> blocks(size_t(size / 4) * (size / 4) * blockSize);
    for (auto _ : state) {
        for (int by = 0; by < size / 4; ++by)
            for (int bx = 0; bx < size / 4; ++bx)
                encodeDXTBlock(reinterpret_cast<const IntColor*>(&source[(size_t(by * 4) * size + bx * 4) * 4]), size * 4,
                               &blocks[(size_t(by) * (size / 4) + bx) * blockSize], alphaMode);
        // ClobberMemory makes the block writes count as observed, so the encoding loop can't be
        // dropped.
        benchmark::ClobberMemory();
    }
    report(state, blocks, alphaMode);
}

void squishClusterFit(benchmark::State& state, int flags, int alphaMode)
{
    std::vector<unsigned char> blocks(size_t(squish::GetStorageRequirements(size, size, flags)));
    for (auto _ : state) {
        // The source is read on each call, but it is the cached static buffer, so no copy is
        // timed. The flag added here selects squish's cluster fit over its other colour fits.
        squish::CompressImage(sourceRGBA(alphaMode).data(), size, size, blocks.data(), flags | squish::kColourClusterFit);
        benchmark::ClobberMemory();
    }
    report(state, blocks, alphaMode);
}

void stbHighQuality(benchmark::State& state, int alphaMode)
{
    const std::vector<unsigned char>& source = sourceRGBA(alphaMode);
    const int blockSize = alphaMode == DXT_ALPHA_NONE ? 8 : 16;
    std::vector<unsigned char> blocks(size_t(size / 4) * (size / 4) * blockSize);
    for (auto _ : state) {
        for (int by = 0; by < size / 4; ++by) {
            for (int bx = 0; bx < size / 4; ++bx) {
                // stb_compress_dxt_block takes a contiguous 4x4 RGBA block. Each of the four rows
                // contributes 16 bytes gathered from the image.
                unsigned char block[64];
                for (int j = 0; j < 4; ++j)
                    std::memcpy(block + 16 * j, &source[(size_t(by * 4 + j) * size + bx * 4) * 4], 16);
                // An alpha flag of 0 gives an 8-byte DXT1 block and 1 gives a 16-byte DXT5 block,
                // which matches blockSize.
                stb_compress_dxt_block(&blocks[(size_t(by) * (size / 4) + bx) * blockSize], block,
                                       alphaMode == DXT_ALPHA_NONE ? 0 : 1, STB_DXT_HIGHQUAL);
            }
        }
        benchmark::ClobberMemory();
    }
    report(state, blocks, alphaMode);
}

void BM_Pixelgrove_DXT1(benchmark::State& state) { ours(state, IMAGE_DXT1, DXT_ALPHA_NONE); }
void BM_Pixelgrove_DXT5(benchmark::State& state) { ours(state, IMAGE_DXT5, DXT_ALPHA_INTERPOLATED); }
void BM_PixelgroveOneThread_DXT1(benchmark::State& state) { oursOneThread(state, DXT_ALPHA_NONE); }
void BM_PixelgroveOneThread_DXT5(benchmark::State& state) { oursOneThread(state, DXT_ALPHA_INTERPOLATED); }
void BM_SquishClusterFit_DXT1(benchmark::State& state) { squishClusterFit(state, squish::kDxt1, DXT_ALPHA_NONE); }
void BM_SquishClusterFit_DXT5(benchmark::State& state)
{
    squishClusterFit(state, squish::kDxt5, DXT_ALPHA_INTERPOLATED);
}
void BM_StbHighQuality_DXT1(benchmark::State& state) { stbHighQuality(state, DXT_ALPHA_NONE); }
void BM_StbHighQuality_DXT5(benchmark::State& state) { stbHighQuality(state, DXT_ALPHA_INTERPOLATED); }

// Real time is used because the threaded encoder's work is spread over several threads, which the
// main thread's CPU time would not count.
BENCHMARK(BM_Pixelgrove_DXT1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pixelgrove_DXT5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PixelgroveOneThread_DXT1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PixelgroveOneThread_DXT5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SquishClusterFit_DXT1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SquishClusterFit_DXT5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StbHighQuality_DXT1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StbHighQuality_DXT5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
