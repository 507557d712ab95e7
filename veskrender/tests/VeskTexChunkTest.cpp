// Lazy texture conversion of texture chunks, on the recording device.
#include "TestSupport.h"

#include "veskrender/Texture.h"
#include "veskrender/texture/VeskTexChunk.h"

#include "malvor/Malvor.h"
#include "malvor/Variable.h"
#include "malvor/VariableMap.h"
#include "pixelgrove/image.h"
#include "pixelgrove/image_factory.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/model/RootChunk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

Image* solidImage(int width, int height, uint32_t colour)
{
    Image* const image = createImage(IMAGE_RGBA32, width, height, "B8G8R8A8", nullptr, 0);
    int size = 0;
    auto* const texels = static_cast<uint32_t*>(image->getRawData(&size));
    for (int i = 0; i < width * height; ++i)
        texels[i] = colour;
    return image;
}

// A texture chunk made through the registry, with one 4x4 image and no file.
VeskTexChunk* addTexture(RootChunk* root, const char* type = nullptr)
{
    // The registry returns a VeskTexChunk only after registerTexChunkType in SetUp; on failure the
    // EXPECT records it and null is returned, which callers ASSERT on.
    auto* const chunk = dynamic_cast<VeskTexChunk*>(createChunk(ChunkTag::TEX));
    EXPECT_NE(chunk, nullptr);
    if (!chunk)
        return nullptr;
    root->addKid(chunk);
    chunk->setFaceCount(1, false);
    chunk->setLayerCount(0, 1, false);
    chunk->setImage(solidImage(4, 4, 0xFF204060u), 0, 0);
    // The "type" attribute names the plug-in, looked up by its string id.
    if (type)
        chunk->setStringAttr(StringToken("type"), StringToken(type), true);
    return chunk;
}

std::string formatOf(Image* image)
{
    // A zeroed buffer, so the returned string ends even if getFormat writes nothing.
    char format[256] = {};
    image->getFormat(format);
    return format;
}

// Records what a conversion run hands to the plug-in.
class RecordingInterpreter : public Malvor {
public:
    RecordingInterpreter() : Malvor("", nullptr, false) {}

    bool run(StatementList*) override
    {
        ++runs;
        // The root is found in the result variable; if that variable is not a root holder, the run
        // returns false.
        auto* const lum = dynamic_cast<TypedVariable<RefCount<RootChunk>>*>(variables.get(MalvorTokens::result));
        RootChunk* const root = lum ? lum->root() : nullptr;
        if (!root)
            return false;
        seenFilename = root->filename();
        seenTextures = root->textures().count();
        // Marks every texture in the root the run sees, so a test can check that the marks reach
        // the real chunk.
        for (TexChunk* tex = root->textures().first(); tex; tex = KidList<TexChunk>::nextOf(tex))
            tex->setStringAttr(StringToken("_converted"), StringToken("yes"), true);
        // Left behind so the test can check that the variables are cleared after a run.
        variables.setString(StringToken("leftover"), "x");
        return true;
    }

    int runs = 0;
    std::string seenFilename;
    int seenTextures = 0;
};

class PluginTable : public TexconvertPluginSource {
public:
    bool empty() const override { return plugins.empty(); }
    bool find(int32_t nameId, Malvor*& interpreter, StatementList*& program) const override
    {
        // Looks up by name id; no program is supplied, only the interpreter.
        const auto found = plugins.find(nameId);
        if (found == plugins.end())
            return false;
        interpreter = found->second;
        program = nullptr;
        return true;
    }

    std::map<int32_t, Malvor*> plugins;
};

class VeskTexChunkTest : public RecordingDeviceTest {
protected:
    void SetUp() override
    {
        RecordingDeviceTest::SetUp();
        // createChunk(TEX) makes VeskTexChunks only after this; TearDown registers plain TexChunk
        // again.
        registerTexChunkType();
        root->setFilename("/scenes/grid.lum");
    }

    void TearDown() override
    {
        // The plug-in table is a local in each test, so the global source is cleared before that
        // table is gone.
        setTexconvertPluginSource(nullptr);
        root = nullptr;
        registerChunk<TexChunk>();
        RecordingDeviceTest::TearDown();
    }

    // Counts the CreateTexture calls the recording device has seen, including earlier ones in the
    // same test.
    int texturesCreated() const { return static_cast<int>(callsNamed("CreateTexture").size()); }

    RefCount<RootChunk> root{new RootChunk};
};

TEST_F(VeskTexChunkTest, ConvertsOnFirstUseAndAgainOnlyAfterAChange)
{
    VeskTexChunk* const chunk = addTexture(root.get());
    ASSERT_NE(chunk, nullptr);
    // No device texture exists until texture() is first called.
    EXPECT_EQ(chunk->deviceTexture, nullptr);
    Texture* const first = chunk->texture();
    ASSERT_NE(first, nullptr);
    // A second call with no change returns the same texture without creating another.
    EXPECT_EQ(chunk->texture(), first);
    EXPECT_EQ(texturesCreated(), 1);

    // Changing an attribute makes the next texture() call create a new one.
    chunk->setStringAttr(StringToken("clamp_u"), StringToken("true"), true);
    ASSERT_NE(chunk->texture(), nullptr);
    EXPECT_EQ(texturesCreated(), 2);
    chunk->texture();
    EXPECT_EQ(texturesCreated(), 2);
    // An image made in memory has no file to come back from: it stays.
    EXPECT_NE(chunk->image(0, 0), nullptr);
}

TEST_F(VeskTexChunkTest, WithoutAPluginImagesGetADefaultFormat)
{
    RecordingInterpreter other;
    PluginTable table;
    struct Case {
        bool anyPlugin;
        int type;
        const char* format;
    };
    // With no plug-ins at all, images get the 32-bit format; with any plug-in registered but none
    // named "default", they get the 8-bit one, and the registered interpreter never runs.
    for (const Case c : {Case{false, IMAGE_RGBA32, "B8G8R8A8"}, Case{true, IMAGE_RGBA8, "R2G2B2A2"}}) {
        table.plugins.clear();
        if (c.anyPlugin)
            table.plugins[StringToken("dxt").id()] = &other;
        setTexconvertPluginSource(&table);
        VeskTexChunk* const chunk = addTexture(root.get(), "default");
        ASSERT_NE(chunk, nullptr);
        chunk->texture();
        Image* const image = chunk->image(0, 0);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->type(), c.type);
        EXPECT_EQ(formatOf(image), c.format);
        EXPECT_EQ(other.runs, 0);
    }
}

TEST_F(VeskTexChunkTest, APluginConvertsInATemporaryRootAndTheChunkMovesToTheEnd)
{
    RecordingInterpreter dxt;
    // Set before the run so the test can show the run does not keep it.
    dxt.variables.setString(StringToken("before"), "x");
    PluginTable table;
    table.plugins[StringToken("dxt").id()] = &dxt;
    setTexconvertPluginSource(&table);

    VeskTexChunk* const converted = addTexture(root.get(), "dxt");
    // Added after the converted chunk; after conversion the converted chunk moves behind it, to
    // the end.
    VeskTexChunk* const other = addTexture(root.get());
    ASSERT_TRUE(converted && other);
    const DebugCapture capture;
    ASSERT_NE(converted->texture(), nullptr);

    EXPECT_EQ(dxt.runs, 1);
    EXPECT_EQ(dxt.seenTextures, 1);
    EXPECT_EQ(dxt.seenFilename, "/scenes/grid.lum");
    EXPECT_TRUE(capture.contains("dxt texconvert (textures: 1)\n"));
    EXPECT_EQ(converted->parent(), root.get());
    EXPECT_EQ(root->textures().first(), other);
    EXPECT_EQ(KidList<TexChunk>::nextOf(other), converted);
    // What the plug-in wrote survives; the interpreter starts clean next time.
    EXPECT_EQ(converted->getStringAttr(StringToken("_converted")).text(), "yes");
    EXPECT_EQ(dxt.variables.get(StringToken("leftover")), nullptr);
    EXPECT_EQ(dxt.variables.get(StringToken("before")), nullptr);
    EXPECT_NE(dxt.variables.get(MalvorTokens::msg), nullptr);
    // Converting again clears the attributes the last run wrote.
    converted->bumpChangeCount();
    converted->texture();
    EXPECT_EQ(dxt.runs, 2);
}

TEST_F(VeskTexChunkTest, ConvertTexturesTakesOnlyChangedChunks)
{
    VeskTexChunk* const edited = addTexture(root.get());
    VeskTexChunk* const kept = addTexture(root.get());
    ASSERT_TRUE(edited && kept);
    edited->texture();
    Texture* const keptTexture = kept->texture();
    // Both chunks were converted already, so nothing is taken and the call returns false.
    EXPECT_FALSE(convertTextures(root.get(), true));

    edited->setStringAttr(StringToken("filter"), StringToken("point"), true);
    const int before = texturesCreated();
    // Only the edited chunk is converted: exactly one new texture, and the kept chunk keeps its
    // old one.
    EXPECT_TRUE(convertTextures(root.get(), false));
    EXPECT_EQ(texturesCreated(), before + 1);
    EXPECT_EQ(kept->deviceTexture, keptTexture);
    EXPECT_FALSE(convertTextures(root.get(), false));
}

TEST_F(VeskTexChunkTest, LeavingTheTreeDropsTheTexture)
{
    VeskTexChunk* const chunk = addTexture(root.get());
    ASSERT_NE(chunk, nullptr);
    // The extra reference keeps the chunk alive after removeKid, so its deviceTexture can be read
    // afterwards.
    const RefCount<VeskTexChunk> hold(chunk);
    chunk->texture();
    ASSERT_NE(chunk->deviceTexture, nullptr);
    root->removeKid(chunk);
    EXPECT_EQ(chunk->deviceTexture, nullptr);
}

} // namespace
