// Decoding 4096 x 4096 image files through Image::load beside stb_image.
#include "pixelgrove/image.h"
#include "pixelgrove/image_factory.h"

#include "oss_factory.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_ONLY_PSD
#include "stb_image.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int side = 4096;
using Bytes = std::vector<unsigned char>;

// Photograph-like content: smooth areas that compress, with noisy rows.
unsigned char sample(int x, int y, int channel, unsigned& seed)
{
    // A linear congruential step taken on every call, even in smooth rows, so each noisy byte
    // depends on its position in the whole scan.
    seed = seed * 1103515245u + 12345u;
    // The first 16 of every 64 rows are noise: y 0..15 is noisy and y 16..63 is smooth.
    if ((y / 16) % 4 == 0)
        return static_cast<unsigned char>(seed >> 16);
    // Rises by channel + 1 for each 8-pixel step in x or y, and wraps at 256 through the cast.
    return static_cast<unsigned char>((x / 8 + y / 8) * (channel + 1));
}

void put8(Bytes& out, unsigned v) { out.push_back(static_cast<unsigned char>(v)); }
// The put16 and put32 helpers write little-endian, and the BE variants below write big-endian.
void put16(Bytes& out, unsigned v) { put8(out, v); put8(out, v >> 8); }
void put32(Bytes& out, unsigned v) { put16(out, v & 0xffff); put16(out, v >> 16); }
void put16BE(Bytes& out, unsigned v) { put8(out, v >> 8); put8(out, v); }
void put32BE(Bytes& out, unsigned v) { put16BE(out, v >> 16); put16BE(out, v & 0xffff); }

Bytes pixelsBGRA()
{
    // 4096 × 4096 × 4 bytes, 64 MiB, in scan order.
    Bytes out(std::size_t(side) * side * 4);
    unsigned seed = 1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < 4; ++c)
                out[(std::size_t(y) * side + x) * 4 + c] = sample(x, y, c, seed);
    return out;
}

Bytes tgaFile(const Bytes& bgra, bool rle)
{
    // Image type 2 is uncompressed truecolour and 10 is run-length truecolour. Then come width,
    // height and 32 bits per pixel. Descriptor 0x28 means 8 alpha bits with a top-left origin, so
    // rows are stored top first, as bgra holds them.
    Bytes out = {0, 0, static_cast<unsigned char>(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(out, side);
    put16(out, side);
    put8(out, 32);
    put8(out, 0x28);
    if (!rle) {
        out.insert(out.end(), bgra.begin(), bgra.end());
        return out;
    }
    auto pixel = [&](std::size_t i) { return &bgra[i * 4]; };
    for (int y = 0; y < side; ++y) {
        const std::size_t row = std::size_t(y) * side;
        int x = 0;
        while (x < side) {
            // A run packet repeats one pixel up to 128 times within a row. Header 127 + run equals
            // 0x80 | (run - 1); run 5 gives 132.
            int run = 1;
            while (x + run < side && run < 128 && std::memcmp(pixel(row + x), pixel(row + x + run), 4) == 0)
                ++run;
            if (run > 1) {
                out.push_back(static_cast<unsigned char>(127 + run));
                out.insert(out.end(), pixel(row + x), pixel(row + x) + 4);
                x += run;
                continue;
            }
            // A literal packet grows while each pixel differs from the one before it. Its header
            // is count - 1.
            int literal = 1;
            while (x + literal < side && literal < 128 &&
                   std::memcmp(pixel(row + x + literal - 1), pixel(row + x + literal), 4) != 0)
                ++literal;
            out.push_back(static_cast<unsigned char>(literal - 1));
            out.insert(out.end(), pixel(row + x), pixel(row + x + literal));
            x += literal;
        }
    }
    return out;
}

Bytes bmpFile(const Bytes& bgra)
{
    // A 24-bit file: pixel data starts at byte 54, after the 14-byte file header and the 40-byte
    // info header. A row of 4096 × 3 bytes is a multiple of 4, so no padding is needed.
    Bytes out = {'B', 'M'};
    put32(out, 0);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, side);
    put32(out, side);
    put16(out, 1);
    put16(out, 24);
    for (int i = 0; i < 6; ++i)
        put32(out, 0);
    for (std::size_t i = 0; i < bgra.size(); i += 4)
        out.insert(out.end(), &bgra[i], &bgra[i] + 3);
    return out;
}

// PackBits per row and channel, as image editors write it.
void packRow(const unsigned char* in, int count, Bytes& out)
{
    int x = 0;
    while (x < count) {
        int run = 1;
        while (x + run < count && run < 128 && in[x + run] == in[x])
            ++run;
        // Runs of 3 or more are written as 257 - run, which is -(run - 1) as a signed byte; run 3
        // gives 254. Pairs of equal bytes stay in literals, and a literal stops just before three
        // equal bytes.
        if (run > 2) {
            out.push_back(static_cast<unsigned char>(257 - run));
            out.push_back(in[x]);
            x += run;
            continue;
        }
        int literal = 1;
        while (x + literal < count && literal < 128 &&
               !(x + literal + 2 < count && in[x + literal] == in[x + literal + 1] &&
                 in[x + literal] == in[x + literal + 2]))
            ++literal;
        out.push_back(static_cast<unsigned char>(literal - 1));
        out.insert(out.end(), in + x, in + x + literal);
        x += literal;
    }
}

Bytes psdFile(const Bytes& bgra, bool rle)
{
    Bytes out = {'8', 'B', 'P', 'S'};
    // Version 1, six reserved zero bytes, 3 channels, height, width, depth 8 and colour mode 3
    // (RGB). Then come three empty section lengths and the compression flag.
    put16BE(out, 1);
    out.resize(out.size() + 6, 0);
    put16BE(out, 3);
    put32BE(out, side);
    put32BE(out, side);
    put16BE(out, 8);
    put16BE(out, 3);
    put32BE(out, 0);
    put32BE(out, 0);
    put32BE(out, 0);
    put16BE(out, rle ? 1 : 0);
    std::vector<Bytes> rows;
    Bytes plane(side);
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x)
                plane[std::size_t(x)] = bgra[(std::size_t(y) * side + x) * 4 + std::size_t(2 - c)];
            if (!rle) {
                rows.push_back(plane);
                continue;
            }
            Bytes packed;
            packRow(plane.data(), side, packed);
            rows.push_back(packed);
        }
    }
    // With RLE, the byte counts of all 3 × 4096 rows come before any row data.
    if (rle)
        for (const Bytes& row : rows)
            put16BE(out, unsigned(row.size()));
    for (const Bytes& row : rows)
        out.insert(out.end(), row.begin(), row.end());
    return out;
}

// Writes five files into a fresh temporary folder and removes them in the destructor.
struct Files {
    std::string folder;
    std::string tgaRaw, tgaRLE, bmp, psdRaw, psdRLE;

    Files()
    {
        char pattern[] = "/tmp/imagefiles-bench-XXXXXX";
        folder = mkdtemp(pattern);
        const Bytes bgra = pixelsBGRA();
        tgaRaw = write("raw.tga", tgaFile(bgra, false));
        tgaRLE = write("rle.tga", tgaFile(bgra, true));
        bmp = write("image.bmp", bmpFile(bgra));
        psdRaw = write("raw.psd", psdFile(bgra, false));
        psdRLE = write("rle.psd", psdFile(bgra, true));
        ossInit();
    }
    ~Files()
    {
        for (const std::string* name : {&tgaRaw, &tgaRLE, &bmp, &psdRaw, &psdRLE})
            unlink(name->c_str());
        rmdir(folder.c_str());
    }
    std::string write(const char* name, const Bytes& data) const
    {
        const std::string path = folder + "/" + name;
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), file);
        std::fclose(file);
        return path;
    }
};

const Files& files()
{
    // Built on first use, which is outside the timed loops, and shared by every benchmark in this
    // file.
    static const Files made;
    return made;
}

const std::string& pathFor(int which)
{
    const Files& f = files();
    const std::string* const paths[] = {&f.tgaRaw, &f.tgaRLE, &f.bmp, &f.psdRaw, &f.psdRLE};
    // Valid for 0 to 4 only, the order listed above the BENCHMARK lines.
    return *paths[which];
}

void ours(benchmark::State& state)
{
    const std::string& path = pathFor(int(state.range(0)));
    for (auto _ : state) {
        Image* const image = Image::load(path.c_str());
        if (!image) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(image);
        delete image;
    }
    // Counts 4 bytes per pixel for every file, so the rate compares decoded pictures rather than
    // file sizes, and is comparable with stb's.
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}

void stb(benchmark::State& state)
{
    const std::string& path = pathFor(int(state.range(0)));
    for (auto _ : state) {
        int w = 0, h = 0, channels = 0;
        // Desired channels 0 makes stb return the file's own channel count.
        unsigned char* const pixels = stbi_load(path.c_str(), &w, &h, &channels, 0);
        if (!pixels) {
            state.SkipWithError("stbi_load failed");
            return;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}

// 0 TGA raw, 1 TGA RLE, 2 BMP 24, 3 PSD raw, 4 PSD RLE
BENCHMARK(ours)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(stb)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
