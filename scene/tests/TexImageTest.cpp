// Texture chunk images: demand loading from files beside the scene,
// conversion with its trace, file names and change detection.
#include "SceneTestUtil.h"

#include "scene/model/ChunkRegistry.h"
#include "scene/lum/LumFile.h"
#include "scene/base/MessageOutput.h"
#include "scene/model/RootChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"

#include "Core/Debug.h"
#include "oss_factory.h"
#include "pixelgrove/image_factory.h"
#include "pixelgrove/pal_image.h"
#include "pixelgrove/template_image.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <climits>
#include <cstring>
#include <limits>

extern char** environ;

namespace {

// Gathers all debug trace text while a TraceCapture is alive; it is global because the hook is a
// plain function.
std::string captured;

bool captureHook(const char*, const char* text) {
    captured += text;
    return false;
}

class TraceCapture {
public:
    // Clears earlier text, installs the hook and keeps the previous one so the destructor can put
    // it back.
    TraceCapture() {
        captured.clear();
        m_previous = Core::setDebugOutputHook(captureHook);
    }
    ~TraceCapture() { Core::setDebugOutputHook(m_previous); }
    const std::string& text() const { return captured; }

private:
    Core::DebugOutputHook m_previous;
};

int run(std::vector<std::string> words) {
    std::vector<char*> argv;
    // words is taken by value so data() yields writable char pointers; argv must end with a null
    // entry.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // Runs the program directly, without a shell, searching PATH; the result is its exit code, or
    // -1 when it cannot start or does not exit normally.
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Tests keep the returned root alive for as long as they use texture.
RefCount<RootChunk> rootWithTexture(const std::string& document, const std::string& file, TexChunk*& texture) {
    RefCount<RootChunk> root = newChunk<RootChunk>();
    root->setFilename(document);
    texture = newChunk<TexChunk>();
    texture->setFilename(file);
    root->addKid(texture);
    return root;
}

// Copies into an IMAGE_INT image of the same size so that pixels compare byte by byte whatever the
// source type; the temporary image is deleted here.
std::vector<uint8_t> rgbaOf(Image* image) {
    Image* const converted = createImage(IMAGE_INT, image->width, image->height, nullptr, nullptr, 0);
    copyImage(image, converted, 0, 0, 0, 0, -1, -1);
    int size = 0;
    const auto* pixels = static_cast<const uint8_t*>(converted->getRawData(&size));
    std::vector<uint8_t> bytes(pixels, pixels + size);
    delete converted;
    return bytes;
}

class TexImageTest : public ::testing::Test {
protected:
    void SetUp() override { ossInit(); }
    SceneTempDir dir;
};

// A scene naming "tex/a.tga" relatively reaches ImageMagick's file beside it.
TEST_F(TexImageTest, SceneLoadsItsTextureBesideIt) {
    std::vector<uint8_t> pixels;
    // 6x4 pixels of four channels each, with a distinct value for every pixel and channel.
    for (int i = 0; i < 6 * 4; ++i)
        for (int c = 0; c < 4; ++c)
            pixels.push_back(uint8_t(i * 10 + c * 3));
    std::filesystem::create_directory(dir.file("tex"));
    writeBytes(dir.file("source.rgba"), pixels);
    ASSERT_EQ(run({"convert-im6.q16", "-size", "6x4", "-depth", "8", "rgba:" + dir.file("source.rgba"), "-orient",
                   "TopLeft", dir.file("tex/a.tga")}),
              0);
    TexChunk* texture = nullptr;
    // The scene is saved without a document name; only the loaded scene knows its path, and that
    // path resolves tex/a.tga.
    RefCount<RootChunk> made = rootWithTexture("", "tex/a.tga", texture);
    ASSERT_TRUE(saveLumFile(made.get(), dir.file("scene.lum").c_str()));

    RefCount<RootChunk> root = loadLumFile(dir.file("scene.lum").c_str());
    ASSERT_TRUE(root);
    ASSERT_EQ(root->textures().count(), 1);
    TexChunk* const loaded = root->textures().first();
    EXPECT_EQ(loaded->resolvedFilename(), dir.file("tex/a.tga"));
    // Capture starts after loading: the file is read on the first image() call, hence exactly one
    // demandLoad line.
    TraceCapture trace;
    Image* const image = loaded->image(0, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(trace.text(), "TexChunk::demandLoad(" + dir.file("tex/a.tga") + ")\n");
    EXPECT_EQ(rgbaOf(image), pixels);
    EXPECT_EQ(loaded->loadedFileSize(), int(std::filesystem::file_size(dir.file("tex/a.tga"))));
    EXPECT_FALSE(loaded->fileChanged(true));

    struct stat info;
    ASSERT_EQ(stat(dir.file("tex/a.tga").c_str(), &info), 0);
    // Moves the modification time ten seconds ahead and keeps the access time.
    const utimbuf later = {info.st_atime, info.st_mtime + 10};
    ASSERT_EQ(utime(dir.file("tex/a.tga").c_str(), &later), 0);
    // fileChanged(false) does not look at the file on disk and notices only a changed name;
    // fileChanged(true) also compares the stored time and size.
    EXPECT_FALSE(loaded->fileChanged(false));
    EXPECT_TRUE(loaded->fileChanged(true));
    // noteLoadedFile records the current time and size as the new baseline.
    loaded->noteLoadedFile();
    EXPECT_FALSE(loaded->fileChanged(true));
    loaded->setFilename("tex/b.tga");
    EXPECT_TRUE(loaded->fileChanged(false));
}

// A rewrite of the same size within one second differs only in the
// nanoseconds of its time; a file grown by exactly 4 GiB differs only above
// 32 bits of its size. Both count as changed.
TEST_F(TexImageTest, ChangeDetectionSeesNanosecondsAndLargeSizes) {
    const std::string file = dir.file("a.tga");
    writeBytes(file, std::vector<uint8_t>(100, 7));
    const auto stampFile = [&](long nanoseconds) {
        // UTIME_OMIT keeps the access time; the modification time is a fixed second plus the given
        // nanoseconds, so stamps 100 and 200 differ only below one second.
        const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, nanoseconds}};
        return utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
    };
    ASSERT_TRUE(stampFile(100));
    TexChunk* texture = nullptr;
    RefCount<RootChunk> root = rootWithTexture(dir.file("x.lum"), "a.tga", texture);
    texture->noteLoadedFile();
    EXPECT_FALSE(texture->fileChanged(true));
    // loadedFileTime reports whole seconds.
    EXPECT_EQ(texture->loadedFileTime(), 1700000000);

    ASSERT_TRUE(stampFile(200));
    EXPECT_TRUE(texture->fileChanged(true));
    texture->noteLoadedFile();
    EXPECT_FALSE(texture->fileChanged(true));

    // A sparse file: nothing is written.
    ASSERT_EQ(truncate(file.c_str(), (off_t(1) << 32) + 100), 0);
    // Restamping to the same time leaves only the size changed; 2^32 + 100 has the same low 32
    // bits as the old size 100.
    ASSERT_TRUE(stampFile(200));
    EXPECT_TRUE(texture->fileChanged(true));
    texture->noteLoadedFile();
    EXPECT_EQ(texture->loadedFileSize(), (int64_t(1) << 32) + 100);
    EXPECT_FALSE(texture->fileChanged(true));
}

TEST_F(TexImageTest, ResolvedFilenames) {
    struct Case {
        const char* document;
        const char* file;
        const char* resolved;
    };
    // Relative names are joined to the document's folder, keeping its separator; names with |, a
    // leading slash or backslash, or a drive letter stay as given, and so does any name whose
    // document has no folder.
    const Case cases[] = {
        {"c:\\scenes\\x.lum", "tex/a.tga", "c:\\scenes\\tex/a.tga"},
        {"/data/scenes/x.lum", "tex/a.tga", "/data/scenes/tex/a.tga"},
        {"/data/x.lum", "graphics|a.tga", "graphics|a.tga"},
        {"/data/x.lum", "/abs/a.tga", "/abs/a.tga"},
        {"/data/x.lum", "\\abs\\a.tga", "\\abs\\a.tga"},
        {"/data/x.lum", "d:a.tga", "d:a.tga"},
        {"x.lum", "a.tga", "a.tga"},
    };
    for (const Case& c : cases) {
        TexChunk* texture = nullptr;
        RefCount<RootChunk> root = rootWithTexture(c.document, c.file, texture);
        EXPECT_EQ(texture->resolvedFilename(), c.resolved) << c.document << " + " << c.file;
    }
    // A texture with no root has no document to resolve against.
    RefCount<TexChunk> orphan = newChunk<TexChunk>();
    orphan->setFilename("tex/a.tga");
    EXPECT_EQ(orphan->resolvedFilename(), "tex/a.tga");
}

// A failed load counts as loaded: one empty layer, and no second attempt.
TEST_F(TexImageTest, FailedLoadLeavesOneEmptyLayer) {
    TexChunk* texture = nullptr;
    RefCount<RootChunk> root = rootWithTexture(dir.file("x.lum"), "missing.tga", texture);
    // The counts report one face with one layer without loading the file; faces past the end
    // report zero.
    EXPECT_EQ(texture->faceCount(), 1);
    EXPECT_EQ(texture->layerCount(0), 1);
    EXPECT_EQ(texture->layerCount(1), 0);
    // Of these, the failed load clears _filter and _mipmap but leaves filter.
    texture->setStringAttr(StringToken("_filter"), StringToken("linear"), true);
    texture->setNumberAttr(StringToken("_mipmap"), 3.0f, true);
    texture->setStringAttr(StringToken("filter"), StringToken("kept"), true);
    const int changes = texture->changeCount();
    {
        TraceCapture trace;
        EXPECT_EQ(texture->image(0, 0), nullptr);
        EXPECT_EQ(trace.text(), "TexChunk::demandLoad(" + dir.file("missing.tga") + ")\n" +
                                    "TexChunk: cannot load image " + dir.file("missing.tga") + "\n");
    }
    // A failed load still bumps the change count and stores zero size and time.
    EXPECT_GT(texture->changeCount(), changes);
    EXPECT_EQ(texture->loadedFileSize(), 0);
    EXPECT_EQ(texture->loadedFileTime(), 0);
    EXPECT_EQ(texture->getStringAttr(StringToken("_filter")), StringToken());
    EXPECT_EQ(texture->getNumberAttr(StringToken("_mipmap")), 0.0f);
    EXPECT_EQ(texture->getStringAttr(StringToken("filter")), StringToken("kept"));

    Image* const made = createImage(IMAGE_RGBA8, 2, 2, "L8", nullptr, 0);
    // Even once the file exists no second load is tried: no trace, still null.
    ASSERT_TRUE(made->save(dir.file("missing.tga").c_str()));
    delete made;
    TraceCapture trace;
    EXPECT_EQ(texture->image(0, 0), nullptr);
    EXPECT_EQ(trace.text(), "");
    // A negative face or a layer past the end gives null.
    EXPECT_EQ(texture->image(-1, 0), nullptr);
    EXPECT_EQ(texture->image(0, 1), nullptr);

    // A texture with no filename has no faces at all.
    RefCount<TexChunk> unnamed = newChunk<TexChunk>();
    EXPECT_EQ(unnamed->faceCount(), 0);
    EXPECT_EQ(unnamed->layerCount(0), 0);
    EXPECT_EQ(unnamed->image(0, 0), nullptr);
}

TEST_F(TexImageTest, ConversionsReplaceTheEntryAndTraceOnce) {
    RefCount<TexChunk> texture = newChunk<TexChunk>();
    // Six faces of three layers; the width 4 >> (layer / 2) gives 4, 4 and 2.
    texture->setFaceCount(6, false);
    for (int face = 0; face < 6; ++face) {
        texture->setLayerCount(face, 3, false);
        for (int layer = 0; layer < 3; ++layer)
            texture->setImage(createImage(IMAGE_INT, 4 >> (layer / 2), 4, nullptr, nullptr, 0), face, layer);
    }
    Image* const original = texture->image(2, 1);
    {
        TraceCapture trace;
        // These three return the INT image itself and log nothing.
        EXPECT_EQ(texture->intImage(2, 1), original);
        EXPECT_EQ(texture->editableImage(2, 1), original);
        EXPECT_EQ(texture->pixelImage(2, 1), original);
        EXPECT_EQ(trace.text(), "");
    }
    {
        TraceCapture trace;
        Image* const converted = texture->floatImage(2, 1);
        ASSERT_NE(converted, nullptr);
        EXPECT_EQ(converted->type(), IMAGE_FLOAT);
        // The converted image replaces the entry, and one trace line names both types.
        EXPECT_EQ(texture->image(2, 1), converted);
        EXPECT_EQ(trace.text(), "TexChunk::convert(INT -> FLOAT)\n");
    }
    {
        TraceCapture trace;
        texture->convertAll(IMAGE_RGBA32, "B8G8R8A8", nullptr);
        // Converting all 18 images writes a single trace line.
        EXPECT_EQ(trace.text(), "TexChunk::convert(INT -> RGBA32)\n");
        char format[256];
        EXPECT_STREQ(texture->image(5, 2)->getFormat(format), "B8G8R8A8");
        EXPECT_EQ(texture->image(2, 1)->type(), IMAGE_RGBA32);
    }
    {
        TraceCapture trace;
        RefCount<Palette> palette = new Palette();
        palette->setCount(2);
        palette->colours[1] = {1.0f, 1.0f, 1.0f, 1.0f};
        // PAL8 conversions with an explicit palette log nothing, and each image keeps that same
        // palette object.
        texture->convert(0, 0, IMAGE_PAL8, nullptr, palette.get(), false);
        texture->convert(0, 1, IMAGE_PAL8, nullptr, palette.get(), false);
        EXPECT_EQ(trace.text(), "");
        EXPECT_EQ(texture->image(0, 0)->asPalImage()->palette(), palette.get());
        EXPECT_EQ(texture->image(0, 1)->asPalImage()->palette(), palette.get());
        // Shrinking a layer count drops entries; face 1 goes to zero layers.
        texture->setLayerCount(0, 1, false);
        EXPECT_EQ(texture->layerCount(0), 1);
        texture->setLayerCount(1, 0, false);
        // Converting to the type the image already has logs nothing.
        texture->convert(0, 0, IMAGE_PAL8, "", nullptr, true);
        EXPECT_EQ(trace.text(), "");
    }
    // Indices outside the table change nothing and lose nothing.
    texture->setImage(createImage(IMAGE_INT, 1, 1, nullptr, nullptr, 0), 6, 0);
    texture->setImage(createImage(IMAGE_INT, 1, 1, nullptr, nullptr, 0), 0, 5);
    texture->setLayerCount(-1, 2, false);
    texture->setLayerCount(6, 2, false);
    texture->convert(6, 0, IMAGE_FLOAT, nullptr, nullptr, true);
    EXPECT_EQ(texture->faceCount(), 6);
    EXPECT_EQ(texture->layerCount(0), 1);

    StringMessageOutput out;
    texture->dump(out);
    // dump lists each face with its layers as width x height and type, plus the format when one is
    // set; empty faces still get a heading.
    EXPECT_NE(out.text().find("Face 0:\n    Layer 0:    4x4    - PAL8\n\nFace 1:\n\nFace 2:"), std::string::npos)
        << out.text();
    EXPECT_NE(out.text().find("    Layer 2:    2x4    - RGBA32, B8G8R8A8"), std::string::npos) << out.text();
}

TEST_F(TexImageTest, TextureBoxesMeasureInPixels) {
    TexChunk* texture = nullptr;
    RefCount<RootChunk> root = rootWithTexture(dir.file("x.lum"), "a.tga", texture);
    Image* const made = createImage(IMAGE_RGBA32, 100, 40, "B8G8R8A8", nullptr, 0);
    ASSERT_TRUE(made->save(dir.file("a.tga").c_str()));
    delete made;
    RefCount<TBoxChunk> box = newChunk<TBoxChunk>();
    // Without a texture the box measures 0.
    EXPECT_EQ(box->pixelWidth(), 0);
    box->setTexture(texture);
    // The rect is in texture fractions: (0.75 - 0.25) * 100 = 50 wide and 0.5 * 40 = 20 high.
    box->setRect(0.25f, 0.0f, 0.75f, 0.5f);
    EXPECT_EQ(box->pixelWidth(), 50);
    EXPECT_EQ(box->pixelHeight(), 20);

    // Coordinates read from a file may be anything: never a conversion out of range.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float xMin, xMax;
        int pixels;
    } hostile[] = {{0.0f, nan, 0}, {nan, 1.0f, 0}, {0.0f, 1e30f, INT_MAX}, {0.0f, inf, INT_MAX},
                   {-inf, 0.0f, INT_MAX}, {0.75f, 0.25f, 0}, {-1e30f, 1e30f, INT_MAX}, {inf, inf, 0}};
    for (const auto& c : hostile) {
        box->setRect(c.xMin, 0.0f, c.xMax, 1.0f);
        EXPECT_EQ(box->pixelWidth(), c.pixels) << c.xMin << ".." << c.xMax;
    }

    TexChunk* broken = nullptr;
    RefCount<RootChunk> other = rootWithTexture(dir.file("x.lum"), "absent.tga", broken);
    // A texture whose file cannot load measures 0.
    box->setTexture(broken);
    EXPECT_EQ(box->pixelWidth(), 0);
}

} // namespace
