// GenerateMipmaps and BlurDetailTexture (num 8) on a 1024 x 1024 texture,
// beside ImageMagick's convert doing comparable work on the same image in the
// same run: a box-filtered halving chain, and eight rotated motion blurs.
// The convert figures include starting the process and reading the file;
// IM/startup measures that part alone so it can be taken off.
#include "malvor/Malvor.h"
#include "malvor/witness/image/blur/BlurDetailTextureWitness.h"
#include "malvor/witness/image/mipmap/GenerateMipmapsWitness.h"

#include "oss_factory.h"
#include "pixelgrove/image_factory.h"
#include "pixelgrove/template_image.h"
#include "scene/chunks/TexChunk.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/model/RootChunk.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Passed to posix_spawnp so convert inherits this process's environment.
extern char** environ;

namespace {

// A 1024 side gives a mip chain of 11 levels, 1024 down to 1, which generateMipmaps checks.
constexpr int side = 1024;
constexpr int rotations = 8;
constexpr int blurAmount = 3;

// A fixed seed makes the image the same on every call. Red is noise, green x XOR y in its low 8
// bits, blue y modulo 64, alpha 1: at x 3, y 70, green is 6/255 and blue 6/63.
Image* detailImage(int type) {
    Image* const image = createImage(type, side, side, nullptr, nullptr, 0);
    PixelImage* const pixels = image->asPixelImage();
    unsigned seed = 7;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            seed = seed * 1103515245u + 12345u;
            const float noise = float((seed >> 16) & 255) / 255.0f;
            pixels->setPixel(x, y, {noise, float((x ^ y) & 255) / 255.0f, float(y & 63) / 63.0f, 1.0f});
        }
    return image;
}

struct Fixture {
    Malvor malvor{"bench", nullptr, false};
    RefCount<RootChunk> root = newChunk<RootChunk>();
    TexChunk* texture = newChunk<TexChunk>();

    explicit Fixture(int type) {
        // No progress dots between the benchmark's lines.
        malvor.variables.setString(StringToken("dot"), "off");
        // attach is given the interpreter itself.
        malvor.ownOutput().attach(malvor);
        texture->setFilename("detail.tga");
        root->addKid(texture);
        // One face with one layer, then the image goes into face 0, layer 0.
        texture->setFaceCount(1, false);
        texture->setLayerCount(0, 1, false);
        texture->setImage(detailImage(type), 0, 0);
    }
};

// The source image as a TGA file for convert, made once per run.
const std::string& sourceFile() {
    // Built once; the folder name carries the process id, so runs at the same time do not share a
    // file, and the exit handler removes the whole folder.
    static const std::string file = [] {
        const std::string folder = std::filesystem::temp_directory_path() / ("witness-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::string name = folder + "/detail.tga";
        const RefCount<Image> image = detailImage(IMAGE_INT);
        image->save(name.c_str());
        std::atexit([] { std::filesystem::remove_all(std::filesystem::path(sourceFile()).parent_path()); });
        return name;
    }();
    return file;
}

// Takes the words by value, so prepending the program name leaves the caller's list alone. argv
// points into words, which live until the spawn returns. The result is false if the spawn fails or
// the child does not exit normally with status 0.
bool runConvert(std::vector<std::string> words) {
    words.insert(words.begin(), "convert-im6.q16");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void generateMipmaps(benchmark::State& state) {
    ossInit();
    Fixture fixture(IMAGE_INT);
    for (auto _ : state) {
        // Back to the single base layer, so every iteration builds the whole chain again.
        fixture.texture->setLayerCount(0, 1, false);
        GenerateMipmapsWitness::invoke(fixture.malvor, lumVariable(fixture.root), stringVariable("box"));
        benchmark::DoNotOptimize(fixture.texture->layerCount(0));
    }
    if (fixture.texture->layerCount(0) != 11)
        state.SkipWithError("the chain is incomplete");
}

void blurDetailTexture(benchmark::State& state) {
    ossInit();
    Fixture fixture(IMAGE_FLOAT);
    const BlurDetailTextureWitness::Int size(side), num(rotations), amount(blurAmount);
    for (auto _ : state) {
        // Back to one face, so every call adds its eight rotated faces to the original and ends at
        // rotations + 1.
        fixture.texture->setFaceCount(1, false);
        BlurDetailTextureWitness::invoke(fixture.malvor, lumVariable(fixture.root), size, size, num, amount, amount,
                                         amount, amount);
        benchmark::DoNotOptimize(fixture.texture->faceCount());
    }
    if (fixture.texture->faceCount() != rotations + 1)
        state.SkipWithError("the faces are missing");
}

void convertStartup(benchmark::State& state) {
    const std::string& file = sourceFile();
    for (auto _ : state)
        if (!runConvert({file, "null:"}))
            state.SkipWithError("convert-im6.q16 failed");
}

void convertMipmaps(benchmark::State& state) {
    std::vector<std::string> words = {sourceFile(), "-filter", "Box"};
    // Levels 1 to 10 pass the test (1024 >> 10 = 1, 1024 >> 11 = 0), so convert halves ten times,
    // writing each level to null: as it goes.
    for (int level = 1; (side >> level) >= 1; ++level)
        for (const char* word : {"-resize", "50%", "+write", "null:"})
            words.emplace_back(word);
    words.emplace_back("null:");
    for (auto _ : state)
        if (!runConvert(words))
            state.SkipWithError("convert-im6.q16 failed");
}

void convertBlur(benchmark::State& state) {
    // Tiling makes pixels outside the edges wrap around.
    std::vector<std::string> words = {sourceFile(), "-virtual-pixel", "tile"};
    for (int k = 0; k < rotations; ++k) {
        // Angles step by -180 / 8: 0, -22.5, ... -157.5. Each one clones the source inside
        // parentheses, motion-blurs and rotates the clone, writes it to null: and deletes it, so
        // every blur starts from the original.
        const std::string angle = std::to_string(-180.0 * k / rotations);
        for (const std::string& word :
             {std::string("("), std::string("+clone"), std::string("-motion-blur"), "0x" + std::to_string(blurAmount) + "+" + angle,
              std::string("-distort"), std::string("SRT"), "0.7071 " + angle, std::string("+write"), std::string("null:"),
              std::string("+delete"), std::string(")")})
            words.push_back(word);
    }
    words.emplace_back("null:");
    for (auto _ : state)
        if (!runConvert(words))
            state.SkipWithError("convert-im6.q16 failed");
}

}  // namespace

// Real time is used because convert does its work in a child process, which this process's CPU
// time would not include.
BENCHMARK(generateMipmaps)->Name("GenerateMipmaps/box/1024")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(convertMipmaps)->Name("IM/resize-chain/box/1024")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(blurDetailTexture)->Name("BlurDetailTexture/num8/1024")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(convertBlur)->Name("IM/motion-blur-rotate/x8/1024")->Unit(benchmark::kMillisecond)->UseRealTime();
// Reads the file and writes it to null:, so this figure is the startup and read cost to take off
// the other convert figures.
BENCHMARK(convertStartup)->Name("IM/startup-and-read/1024")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
