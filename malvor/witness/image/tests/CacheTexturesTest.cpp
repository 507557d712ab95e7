// The texture cache: hits skip the block, stale or damaged cache files are
// misses (never a crash), the file layout and the key hash.
#include "ImageWitnessTestSupport.h"

#include "malvor/witness/image/cache/CacheTexturesWitness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <utime.h>

using namespace imagetest;

namespace {

const char* const convertScript = "CacheTextures($lum, purge=0, key=abc) { AdjustImageColor($lum, rscale=0.5) }";

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::uint32_t word(const std::string& bytes, size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// A folder with tex/a.tga (4 x 4, red 200) and a scene that names it.
struct CacheFixture {
    malvortest::TempDir dir;
    std::string source = dir.path + "/tex/a.tga";

    CacheFixture() {
        ossInit();
        std::filesystem::create_directories(dir.path + "/tex");
        Image* const image = makeBytes(4, 4, [](int, int) { return IntColor{200, 10, 20, 255}; });
        const RefCount<Image> hold(image);
        EXPECT_TRUE(image->save(source.c_str()));
    }

    // Runs the converting script on a fresh scene; returns its output.
    std::string run(const char* script = convertScript, int* redOut = nullptr) {
        Scene scene;
        TexChunk* const texture = scene.addTexture(source);
        texture->setStringAttr(StringToken("clamp_u"), StringToken("true"), false);
        EXPECT_TRUE(scene.run(script)) << scene.text();
        if (redOut)
            *redOut = texture->image(0, 0) ? bytes(texture->image(0, 0), 0, 0).r : -1;
        EXPECT_TRUE(texture->getStringAttr(StringToken("hidden")).empty());
        return scene.text();
    }

    std::string cacheFile() const {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path + "/tex/cache"))
            return entry.path().string();
        return "";
    }
};

}  // namespace

TEST(CacheTextures, SecondRunHitsAndSkipsTheBlock) {
    CacheFixture fixture;
    int red = 0;
    const std::string first = fixture.run(convertScript, &red);
    EXPECT_NE(first.find("cached textures: 0, uncached: 1"), std::string::npos) << first;
    EXPECT_NE(first.find("writing texture cache"), std::string::npos);
    EXPECT_EQ(red, 100);
    const std::string file = fixture.cacheFile();
    ASSERT_FALSE(file.empty());

    // Layout: total length, source size and time, hash, key.
    const std::string bytes = readFile(file);
    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(word(bytes, 0), bytes.size());
    struct stat info;
    ASSERT_EQ(stat(fixture.source.c_str(), &info), 0);
    EXPECT_EQ(word(bytes, 4), std::uint32_t(info.st_size));
    EXPECT_EQ(word(bytes, 8), std::uint32_t(info.st_mtime));
    const std::string key = bytes.substr(20, word(bytes, 16));
    EXPECT_EQ(word(bytes, 12), std::uint32_t(cacheKeyHash(key)));
    EXPECT_EQ(key.rfind("\n<version=1>\nkey=abc\n<scrivance>\n", 0), 0u) << key;
    EXPECT_NE(key.find("AdjustImageColor"), std::string::npos);
    EXPECT_NE(key.find("\n<strings>\nclamp_u=true\n<endkey>\n\n"), std::string::npos) << key;
    char hashName[32];
    std::snprintf(hashName, sizeof hashName, "a.tga.%08X.cache", unsigned(cacheKeyHash(key)));
    EXPECT_EQ(std::filesystem::path(file).filename(), hashName);

    const std::string second = fixture.run(convertScript, &red);
    EXPECT_NE(second.find("cached textures: 1, uncached: 0"), std::string::npos) << second;
    EXPECT_EQ(second.find("adjusting"), std::string::npos);
    EXPECT_EQ(second.find("writing texture cache"), std::string::npos);
    EXPECT_NE(second.find("cache hit: " + file + ", faces 1, levels 1"), std::string::npos);
    EXPECT_EQ(red, 100);

    // Another key is another file.
    fixture.run("CacheTextures($lum, purge=0, key=other) { AdjustImageColor($lum, rscale=0.5) }");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fixture.dir.path + "/tex/cache"),
                            std::filesystem::directory_iterator()),
              2);
}

TEST(CacheTextures, StaleLongShortAndCorruptFilesAreMisses) {
    CacheFixture fixture;
    fixture.run();
    const std::string file = fixture.cacheFile();
    const std::string good = readFile(file);

    writeFile(file, good + "x");
    std::string output = fixture.run();
    EXPECT_NE(output.find("cache miss: " + file + " is wrong size"), std::string::npos) << output;

    // Every truncation (with its length field made to agree, so the reader
    // goes past the header) is a miss that reconverts the source.
    for (size_t length = 0; length < good.size(); ++length) {
        std::string cut = good.substr(0, length);
        if (length >= 4) {
            const std::uint32_t total = std::uint32_t(length);
            std::memcpy(cut.data(), &total, 4);
        }
        writeFile(file, cut);
        int red = 0;
        output = fixture.run(convertScript, &red);
        EXPECT_NE(output.find("uncached: 1"), std::string::npos) << length;
        EXPECT_EQ(red, 100) << length;
    }
    // Spoilt bytes anywhere: a miss or a hit, the run always ends normally.
    for (size_t at = 4; at < good.size(); at += 3) {
        std::string corrupt = good;
        corrupt[at] = char(corrupt[at] ^ 0xA5);
        writeFile(file, corrupt);
        output = fixture.run();
        EXPECT_NE(output.find("cached textures: "), std::string::npos) << at;
    }

    // Huge counts after a valid key: a miss, not an allocation.
    const size_t key = 20 + word(good, 16);
    std::string huge = good;
    const std::uint32_t faces = 0x7ffffff0;
    const size_t facesAt = key + 2;  // after two empty attribute lists
    std::memcpy(huge.data() + facesAt, &faces, 4);
    writeFile(file, huge);
    output = fixture.run();
    EXPECT_NE(output.find("cache miss: error reading " + file), std::string::npos) << output;

    // A source with a new modification time.
    writeFile(file, good);
    struct utimbuf times = {1000000000, 1000000000};
    ASSERT_EQ(utime(fixture.source.c_str(), &times), 0);
    output = fixture.run();
    EXPECT_NE(output.find("cache miss: " + file + " stat() mismatch"), std::string::npos) << output;
}

TEST(CacheTextures, LocalNamesPurgingAndMissingBlock) {
    CacheFixture fixture;
    const std::string local = fixture.dir.path + "/local";
    const std::string script =
        "CacheTextures($lum, cachedir=\"" + local + "\", local=true, hashcache=false, purge=1) { }";
    fixture.run(script.c_str());
    const std::string file = local + "/rel" + fixture.source + ".cache";
    EXPECT_TRUE(std::filesystem::exists(file)) << file;

    // An entry two days old goes on the next lookup in its folder.
    struct utimbuf old = {std::time(nullptr) - 2 * 86400, std::time(nullptr) - 2 * 86400};
    ASSERT_EQ(utime(file.c_str(), &old), 0);
    const std::string output = fixture.run(script.c_str());
    EXPECT_NE(output.find("purging stale cache entry " + file), std::string::npos) << output;
    EXPECT_NE(output.find("cached textures: 0, uncached: 1"), std::string::npos);

    Scene scene;
    EXPECT_FALSE(scene.run("CacheTextures($lum)"));
    EXPECT_TRUE(scene.shows("There is no point doing a CacheTextures without a nested code block!"));
}

// The cache must never give back what a run did not make: a failed block,
// other values of the variables the block reads, a stage whose source stamp
// was never noted, a purge age that is no age, a cache folder removed.
TEST(CacheTextures, NeverReportsSuccessForWhatFailed) {
    CacheFixture fixture;
    const std::string folder = fixture.dir.path + "/tex/cache";
    {
        Scene scene;
        scene.addTexture(fixture.source);
        EXPECT_FALSE(scene.run("CacheTextures($lum, purge=0) { AdjustImageColor($lum, rscale=0.5) "
                               "ScaleTextures($lum, scale_w=2, filter=Gauss) }"));
        EXPECT_TRUE(scene.shows("the block reported an error: nothing is written to the texture cache"))
            << scene.text();
        EXPECT_FALSE(std::filesystem::exists(folder));
    }

    // The key holds the values of the variables the block names.
    int red = 0;
    fixture.run("$scale = 0.5\nCacheTextures($lum, purge=0) { AdjustImageColor($lum, rscale=$scale) }", &red);
    EXPECT_EQ(red, 100);
    std::string output =
        fixture.run("$scale = 0.25\nCacheTextures($lum, purge=0) { AdjustImageColor($lum, rscale=$scale) }", &red);
    EXPECT_NE(output.find("cached textures: 0, uncached: 1"), std::string::npos) << output;
    EXPECT_EQ(red, 50);
    output = fixture.run("$scale = 0.5\nCacheTextures($lum, purge=0) { AdjustImageColor($lum, rscale=$scale) }", &red);
    EXPECT_NE(output.find("cached textures: 1, uncached: 0"), std::string::npos) << output;
    EXPECT_EQ(red, 100);
    const std::string key = readFile(fixture.cacheFile()).substr(20);
    EXPECT_NE(key.find("<variables>\nlum=<lum>\nscale="), std::string::npos) << key;

    // A second stage first written while the first one hit is hit on the rerun.
    const char* const stageOne = "CacheTextures($lum, purge=0, key=one) { AdjustImageColor($lum, rscale=0.5) }\n";
    const std::string twoStages =
        std::string(stageOne) + "CacheTextures($lum, purge=0, key=two) { AdjustImageColor($lum, gscale=0.5) }";
    fixture.run(stageOne);
    output = fixture.run(twoStages.c_str());
    EXPECT_NE(output.find("cached textures: 1, uncached: 0"), std::string::npos) << output;
    EXPECT_NE(output.find("cached textures: 0, uncached: 1"), std::string::npos) << output;
    output = fixture.run(twoStages.c_str());
    EXPECT_EQ(output.find("uncached: 1"), std::string::npos) << output;
    EXPECT_EQ(output.find("stat() mismatch"), std::string::npos) << output;

    // A negative age is refused, not taken as "older than the future".
    const size_t files = std::distance(std::filesystem::directory_iterator(folder), {});
    Scene refused;
    refused.addTexture(fixture.source);
    EXPECT_FALSE(refused.run("CacheTextures($lum, purge=-1) { AdjustImageColor($lum, rscale=0.5) }"));
    EXPECT_TRUE(refused.shows("purge of -1 days is not an age")) << refused.text();
    EXPECT_EQ(size_t(std::distance(std::filesystem::directory_iterator(folder), {})), files);

    // The cache folder removed between two calls of one process is made again.
    std::filesystem::remove_all(folder);
    output = fixture.run();
    EXPECT_EQ(output.find("error"), std::string::npos) << output;
    EXPECT_FALSE(fixture.cacheFile().empty());
}

TEST(CacheTextures, KeyHashReadsSignedBytes) {
    const struct {
        std::string text;
        std::uint32_t hash;
    } cases[] = {{"", 1}, {"a", 98}, {"\xff", 0x80000000u}, {"\x80" "a", 0x7ffff0e2u}};
    for (const auto& c : cases)
        EXPECT_EQ(std::uint32_t(cacheKeyHash(c.text)), c.hash) << c.text;
}
