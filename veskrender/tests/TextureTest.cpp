/*
 * Tests how Texture is built from texture chunks and wrapped D3D textures, on the recording
 * device. fallbackFolder mounts the fallback images once per process. patternImage encodes each
 * texel's coordinates and a seed, so a texel read back shows which face, slice and level it came
 * from. chunkWithMips builds chunks that have the same mip sizes on every face. firstTexel locks
 * the top level and returns its first texel as A8R8G8B8. The fixture points the render system's
 * interpreter factory at a plain interpreter and clears it afterwards.
 */
#include "TestSupport.h"

#include "veskrender/Texture.h"
#include "veskrender/texture/TextureCreation.h"

#include "malvor/Malvor.h"
#include "oss_factory.h"
#include "pixelgrove/image.h"
#include "pixelgrove/image_factory.h"
#include "scene/chunks/TexChunk.h"
#include "scene/model/ChunkRegistry.h"
#include "win/oss_winfile.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

// The static path makes every later call return at once, so the copy, the factory registration and
// the exit cleanup each happen once per process.
std::string fallbackFolder()
{
    static std::string path;
    if (!path.empty())
        return path;
    ossInit();
    char pattern[] = "/tmp/veskrender-textures-XXXXXX";
    const char* const made = mkdtemp(pattern);
    // If mkdtemp fails the data is copied into "/tmp" itself, so overwrite_existing below is
    // needed.
    path = std::string(made ? made : "/tmp") + "/";
    std::filesystem::copy(std::string(VESK_TESTDATA_DIR) + "/veskrender", path,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    static WinFileFactory factory("veskrender", path.c_str());
    ossRegisterFactory(&factory);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    });
    return path;
}

Malvor* plainInterpreter()
{
    // A new interpreter with no program on each call; it is handed to the render system's
    // interpreterFactory.
    return new Malvor("", nullptr, false);
}

// A 32-bit image whose texel (x, y) is 0xFF000000 | seed << 16 | y << 8 | x.
Image* patternImage(int width, int height, uint32_t seed = 0x40)
{
    // Example: with seed 2, texel (1, 3) is 0xFF020301; coordinates above 255 spill into the next
    // byte.
    Image* const image = createImage(IMAGE_RGBA32, width, height, "B8G8R8A8", nullptr, 0);
    int size = 0;
    auto* const texels = static_cast<uint32_t*>(image->getRawData(&size));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texels[y * width + x] = 0xFF000000u | seed << 16 | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x);
    return image;
}

TexChunk* chunkWithMips(int faces, std::initializer_list<std::pair<int, int>> sizes)
{
    auto* const chunk = newChunk<TexChunk>();
    // The caller holds this reference and each test releases it at the end.
    chunk->addRef();
    chunk->setFaceCount(faces, false);
    for (int face = 0; face < faces; ++face) {
        chunk->setLayerCount(face, static_cast<int>(sizes.size()), false);
        int layer = 0;
        for (const auto& [w, h] : sizes)
            chunk->setImage(patternImage(w, h, static_cast<uint32_t>(face)), face, layer++);
    }
    return chunk;
}

// The first texel of a 2-D texture's top level as A8R8G8B8, widening 4-bit formats.
uint32_t firstTexel(Texture& texture)
{
    IDirect3DTexture9* const d3dTexture = texture.getTexture();
    // Returns 0 when there is no 2-D texture or the lock fails.
    if (!d3dTexture)
        return 0;
    D3DSURFACE_DESC desc{};
    d3dTexture->GetLevelDesc(0, &desc);
    D3DLOCKED_RECT locked{};
    if (FAILED(d3dTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return 0;
    uint32_t texel = 0;
    if (desc.Format == D3DFMT_A4R4G4B4) {
        uint16_t packed = 0;
        std::memcpy(&packed, locked.pBits, 2);
        for (int shift = 0; shift < 16; shift += 4)
            texel |= ((packed >> shift) & 0xFu) * 0x11u << (shift * 2);
    } else {
        // Other formats are copied as they are, four bytes, with no conversion.
        std::memcpy(&texel, locked.pBits, 4);
    }
    d3dTexture->UnlockRect(0);
    return texel;
}

// The first texels expected from the missing-image and invalid-image fallbacks.
constexpr uint32_t missingColour = 0xFF00FF00;
constexpr uint32_t invalidColour = 0xFF0000FF;

class TextureTest : public RecordingDeviceTest {
protected:
    void SetUp() override
    {
        RecordingDeviceTest::SetUp();
        fallbackFolder();
        // Set after the base SetUp has installed the device, and cleared in TearDown before the
        // base tears it down.
        renderSystem.interpreterFactory = &plainInterpreter;
    }
    void TearDown() override
    {
        renderSystem.interpreterFactory = nullptr;
        RecordingDeviceTest::TearDown();
    }
};

TEST_F(TextureTest, CopiesEveryLevelOfAChunkIntoAManagedTexture)
{
    TexChunk* const chunk = chunkWithMips(1, {{4, 4}, {2, 2}, {1, 1}});
    Texture texture(chunk);
    EXPECT_EQ(texture.kind, Texture::KIND_TEXTURE);
    ASSERT_EQ(texture.frames.size(), 1u);
    IDirect3DTexture9* const d3dTexture = texture.getTexture();
    ASSERT_NE(d3dTexture, nullptr);
    // Three levels from a 4, 2, 1 chain; level n has side 4 >> n and face 0's seed 0 leaves bits
    // 16 to 23 clear.
    EXPECT_EQ(d3dTexture->GetLevelCount(), 3u);
    for (int level = 0; level < 3; ++level) {
        const int side = 4 >> level;
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(d3dTexture->LockRect(static_cast<UINT>(level), &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (int y = 0; y < side; ++y) {
            const auto* const row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                                      y * locked.Pitch);
            for (int x = 0; x < side; ++x)
                EXPECT_EQ(row[x], 0xFF000000u | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x));
        }
        d3dTexture->UnlockRect(static_cast<UINT>(level));
    }
    EXPECT_EQ(texture.getCubeTexture(), nullptr);
    // A single face gives one frame, so frame 1 has no texture.
    EXPECT_EQ(texture.getTexture(1), nullptr);
    chunk->release();
}

TEST_F(TextureTest, EveryFaceOfAPlainChunkIsAFrame)
{
    TexChunk* const chunk = chunkWithMips(3, {{2, 2}});
    Texture texture(chunk);
    ASSERT_EQ(texture.frames.size(), 3u);
    // Frame 2 is face 2, so its first texel carries seed 2: 0xFF020000.
    texture.currentFrame = 2;
    EXPECT_EQ(firstTexel(texture), 0xFF020000u);
    chunk->release();
}

TEST_F(TextureTest, UnusableChunksDrawWithAFallbackAndSayWhy)
{
    struct Case {
        const char* name;
        int faces;
        std::initializer_list<std::pair<int, int>> sizes;
        const char* cubemap;
        const char* message;
        uint32_t colour;
    };
    const Case cases[] = {
        {"no images", 0, {}, "", nullptr, missingColour},
        {"300x256", 1, {{300, 256}}, "", "createTexture() got non power of two image\n", invalidColour},
        {"bad mip", 1, {{4, 4}, {4, 2}}, "", "createTexture() got wrong format for face 0 mip 1\n", invalidColour},
        {"5-face cube", 5, {{4, 4}}, "1", "createCubemap() got 5 faces instead of 6\n", invalidColour},
        {"flat cube", 6, {{4, 2}}, "1", "createCubemap() got non-square texture\n", invalidColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TexChunk* const chunk = chunkWithMips(c.faces, c.sizes);
        // An empty cubemap string means the attribute is left unset; a null message means no
        // message is checked.
        if (*c.cubemap)
            chunk->setStringAttr("_cubemap", c.cubemap, false);
        // Built before the Texture so the construction messages are caught, and destroyed at the
        // end of each case.
        const DebugCapture capture;
        Texture texture(chunk);
        if (c.message) {
            EXPECT_TRUE(capture.contains(c.message));
        }
        // Even a rejected cubemap request leaves a 2-D texture holding the fallback.
        EXPECT_EQ(texture.kind, Texture::KIND_TEXTURE);
        EXPECT_EQ(firstTexel(texture), c.colour);
        chunk->release();
    }
    // A null chunk gets the invalid-image fallback, not the missing one.
    Texture fromNothing(static_cast<TexChunk*>(nullptr));
    EXPECT_EQ(firstTexel(fromNothing), invalidColour);
}

TEST_F(TextureTest, CubeAndVolumeChunksMakeOneTextureOfTheirKind)
{
    TexChunk* const cube = chunkWithMips(6, {{4, 4}, {2, 2}});
    cube->setStringAttr("_cubemap", "1", false);
    Texture cubeTexture(cube);
    EXPECT_EQ(cubeTexture.kind, Texture::KIND_CUBEMAP);
    ASSERT_NE(cubeTexture.getCubeTexture(), nullptr);
    D3DLOCKED_RECT locked{};
    // D3DCUBEMAP_FACE_NEGATIVE_Z is face 5, so level 1 of that face carries seed 5.
    ASSERT_EQ(cubeTexture.getCubeTexture()->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 1, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(*static_cast<const uint32_t*>(locked.pBits), 0xFF050000u);
    cubeTexture.getCubeTexture()->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 1);
    cube->release();

    // Four slices: level 0 has four, level 1 two, level 2 one.
    auto* const volume = newChunk<TexChunk>();
    volume->addRef();
    volume->setStringAttr("_volume", "1", false);
    volume->setFaceCount(4, false);
    for (int slice = 0; slice < 4; ++slice) {
        const int levels = slice == 0 ? 3 : slice == 1 ? 2 : 1;
        volume->setLayerCount(slice, levels, false);
        for (int level = 0; level < levels; ++level)
            volume->setImage(patternImage(4 >> level, 4 >> level, static_cast<uint32_t>(slice)), slice, level);
    }
    const DebugCapture capture;
    Texture volumeTexture(volume);
    EXPECT_TRUE(capture.messages().empty());
    EXPECT_EQ(volumeTexture.kind, Texture::KIND_VOLUME);
    ASSERT_NE(volumeTexture.getVolumeTexture(), nullptr);
    D3DLOCKED_BOX box{};
    ASSERT_EQ(volumeTexture.getVolumeTexture()->LockBox(1, &box, nullptr, 0), D3D_OK);
    // One slice pitch past the start of level 1 is slice 1's first texel, which carries seed 1.
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(box.pBits) + box.SlicePitch),
              0xFF010000u);
    volumeTexture.getVolumeTexture()->UnlockBox(1);
    volume->release();
}

TEST_F(TextureTest, SamplerStatesFollowTheChunkAttributes)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> strings;
        std::vector<std::pair<const char*, float>> numbers;
        int addressU, addressV, mag, min, mip, anisotropy;
        float bias;
    };
    // Values use the D3D9 filter numbers: 0 none, 1 point, 2 linear, 3 anisotropic; -1 means the
    // state is absent.
    const Case cases[] = {
        {{}, {}, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, 3, 3, 2, 16, 0.0f},
        {{{"clamp_u", "1"}, {"filter", "point"}, {"mipmap", "none"}}, {{"mipbias", -0.5f}},
         D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, 1, 1, 0, 16, -0.5f},
        // "none" is no min or mag filter: "_filter" applies.
        {{{"filter", "none"}, {"_filter", "linear"}, {"minfilter", "point"}}, {{"_anisotropy", 4.0f}},
         D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, 2, 1, 2, 4, 0.0f},
        {{{"clamp_v", "x"}, {"_magfilter", "anisotropic"}, {"_mipmap", "point"}, {"mipmap", "anisotropic"}},
         {{"anisotropy", 2.9f}, {"_anisotropy", 8.0f}}, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, 3, 3, 1, 2, 0.0f},
    };
    for (const Case& c : cases) {
        TexChunk* const chunk = chunkWithMips(1, {{1, 1}});
        for (const auto& [name, value] : c.strings)
            chunk->setStringAttr(name, value, false);
        for (const auto& [name, value] : c.numbers)
            chunk->setNumberAttr(name, value, false);
        Texture texture(chunk);
        const SamplerStateSet& states = texture.samplerStates;
        const auto valueOf = [&states](int state) {
            const int index = states.find(state);
            // A state missing from the set reads as -1.
            return index < 0 ? -1 : states.entries[index].value;
        };
        EXPECT_EQ(valueOf(D3DSAMP_ADDRESSU), c.addressU);
        EXPECT_EQ(valueOf(D3DSAMP_ADDRESSV), c.addressV);
        EXPECT_EQ(valueOf(D3DSAMP_MAGFILTER), c.mag);
        EXPECT_EQ(valueOf(D3DSAMP_MINFILTER), c.min);
        EXPECT_EQ(valueOf(D3DSAMP_MIPFILTER), c.mip);
        EXPECT_EQ(valueOf(D3DSAMP_MAXANISOTROPY), c.anisotropy);
        const int value = valueOf(D3DSAMP_MIPMAPLODBIAS);
        float bias = 0.0f;
        // The bias entry holds a float's bit pattern in an int, so memcpy reads it back as a
        // float.
        std::memcpy(&bias, &value, sizeof bias);
        EXPECT_EQ(bias, c.bias);
        // Every string attribute set on the chunk, with or without a leading underscore, is kept
        // on the texture.
        EXPECT_EQ(texture.stringAttributes.size(), c.strings.size());
        chunk->release();
    }
}

TEST_F(TextureTest, AnUnloadableFallbackFileGivesTheMagentaTexture)
{
    const std::string folder = fallbackFolder();
    // The rename comes before clearFallbackImages, so the reload cannot find the file.
    std::filesystem::rename(folder + "invalid.tga", folder + "hidden.tga");
    clearFallbackImages();
    {
        Texture texture(static_cast<TexChunk*>(nullptr));
        EXPECT_EQ(firstTexel(texture), 0xFFFF00FFu);
        D3DSURFACE_DESC desc{};
        texture.getTexture()->GetLevelDesc(0, &desc);
        // This fallback is a 4-wide A8R8G8B8 texture whose first texel is 0xFFFF00FF.
        EXPECT_EQ(desc.Width, 4u);
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    }
    std::filesystem::rename(folder + "hidden.tga", folder + "invalid.tga");
    // The failed load was not kept: the file is read again.
    Texture texture(static_cast<TexChunk*>(nullptr));
    EXPECT_EQ(firstTexel(texture), invalidColour);
}

TEST_F(TextureTest, WrappingTakesAReferenceAndReadsTheKind)
{
    IDirect3DCubeTexture9* cube = nullptr;
    // The caller holds one reference after creation.
    ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    {
        Texture texture(cube);
        EXPECT_EQ(texture.kind, Texture::KIND_CUBEMAP);
        // AddRef returning 3 shows the Texture took one reference of its own; the Release after it
        // brings the count back to 2.
        EXPECT_EQ(cube->AddRef(), 3u);
        cube->Release();
    }
    // Reaching 0 here shows the Texture released its reference when it went out of scope.
    EXPECT_EQ(cube->Release(), 0u);
    Texture none(static_cast<IDirect3DBaseTexture9*>(nullptr));
    // A null texture gives KIND_NONE and no frames.
    EXPECT_EQ(none.kind, Texture::KIND_NONE);
    EXPECT_TRUE(none.frames.empty());
}

} // namespace
