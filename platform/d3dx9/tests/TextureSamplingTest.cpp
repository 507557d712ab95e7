// Textures of each kind sampled by a drawn program and read back: cube faces,
// volume slices, S3TC blocks (judged by libsquish's decoder), palette
// expansion and the automatic mip-maps of render-target textures.
#include "DrawFixture.h"

#include <squish.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace d3dtest;

// Only coord.xy of the fixture's float4 coordinate is used; cube and volume programs use xyz.
const char* const kSample2D = R"(
sampler2D image;
float4 main(float4 coord : TEXCOORD0) : COLOR0 { return tex2D(image, coord.xy); }
)";

const char* const kSampleCube = R"(
samplerCUBE image;
float4 main(float4 coord : TEXCOORD0) : COLOR0 { return texCUBE(image, coord.xyz); }
)";

const char* const kSampleVolume = R"(
sampler3D image;
float4 main(float4 coord : TEXCOORD0) : COLOR0 { return tex3D(image, coord.xyz); }
)";

// Through fullQuad the corners sit on outer pixel edges, so pixel i of an n-wide target samples at
// (i + 0.5)/n, the centre of texel i when the texture is also n wide.
constexpr Corners kUnitSquare = {Coord{0, 0, 0, 0}, Coord{1, 0, 0, 0}, Coord{0, 1, 0, 0}, Coord{1, 1, 0, 0}};

class TextureSampling : public DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        // An ASSERT failure in the base SetUp returns only from that function, so the device may
        // be missing here.
        if (HasFatalFailure()) {
            return;
        }
        // Depth testing and culling are turned off, so fullQuad's z value and its winding cannot
        // reject pixels.
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }

    // A program sampling one texture, and its sampler index.
    void program(const char* source, IDirect3DPixelShader9** shader, UINT& sampler)
    {
        Ref<ID3DXConstantTable> table;
        compile(source, "ps_2_0", shader, &table);
        ASSERT_NE(table.p, nullptr);
        // Every sampling program names its sampler image, and the index is looked up from the
        // compiled table.
        sampler = table->GetSamplerIndex(table->GetConstantByName(nullptr, "image"));
    }

    // Draws the texture through the program into a new width x height
    // target, the coordinates given at the target's corners.
    std::vector<uint32_t> sample(IDirect3DBaseTexture9* texture, IDirect3DPixelShader9* shader, UINT sampler,
                                 UINT width, UINT height, const Corners& corners)
    {
        Ref<IDirect3DTexture9> target;
        Ref<IDirect3DSurface9> surface;
        // EXPECT is used instead of ASSERT because gtest's ASSERT can only return from void
        // functions. A new target for each call leaves no earlier contents behind.
        EXPECT_EQ(device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                        &target, nullptr),
                  D3D_OK);
        EXPECT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
        device->SetRenderTarget(0, surface);
        // The odd clear colour shows up in the result if the quad misses any pixel.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0x12, 0x34, 0x56, 0x78), 1.0f, 0);
        device->SetTexture(sampler, texture);
        device->BeginScene();
        drawTriangles(fullQuad(width, height, corners), shader);
        device->EndScene();
        // The texture is unbound and the back buffer restored before returning, so the caller can
        // release both without leaving the device pointing at them.
        device->SetTexture(sampler, nullptr);
        std::vector<uint32_t> pixels = readBack(surface);
        device->SetRenderTarget(0, backBuffer);
        return pixels;
    }
};

// Direction to the point (s, t) of a cube face, by Direct3D's face table:
// s runs along the face's columns, t down its rows.
Coord cubeDirection(int face, float s, float t)
{
    // Maps s and t from 0..1 to −1..1. On each face the major-axis component is constant, so
    // interpolating these directions linearly between corners stays on the face and reaches texel
    // centres at s, t = 0.25 and 0.75.
    const float sc = 2 * s - 1;
    const float tc = 2 * t - 1;
    switch (face) {
    case D3DCUBEMAP_FACE_POSITIVE_X:
        return {1, -tc, -sc, 0};
    case D3DCUBEMAP_FACE_NEGATIVE_X:
        return {-1, -tc, sc, 0};
    case D3DCUBEMAP_FACE_POSITIVE_Y:
        return {sc, 1, tc, 0};
    case D3DCUBEMAP_FACE_NEGATIVE_Y:
        return {sc, -1, -tc, 0};
    case D3DCUBEMAP_FACE_POSITIVE_Z:
        return {sc, -tc, 1, 0};
    default:
        // Every face index not handled above, which here is face 5 (negative Z).
        return {-sc, -tc, -1, 0};
    }
}

TEST_F(TextureSampling, CubeFacesAreSelectedAndOrientedAsOnDirect3D)
{
    Ref<IDirect3DPixelShader9> shader;
    UINT sampler = 0;
    program(kSampleCube, &shader, sampler);
    constexpr UINT kEdge = 2;
    Ref<IDirect3DCubeTexture9> cube;
    ASSERT_EQ(device->CreateCubeTexture(kEdge, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    auto texel = [](int face, UINT x, UINT y) {
        // Red holds the face (20..220) and green and blue hold x and y (50 or 200), so all 24
        // texels differ and a wrong face or flipped axis fails.
        return D3DCOLOR_ARGB(255, 40 * face + 20, 50 + 150 * x, 50 + 150 * y);
    };
    for (int face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < kEdge; ++y) {
            for (UINT x = 0; x < kEdge; ++x) {
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * UINT(locked.Pitch))[x] =
                    texel(face, x, y);
            }
        }
        ASSERT_EQ(cube->UnlockRect(D3DCUBEMAP_FACES(face), 0), D3D_OK);
    }
    for (int face = 0; face < 6; ++face) {
        const Corners corners = {cubeDirection(face, 0, 0), cubeDirection(face, 1, 0), cubeDirection(face, 0, 1),
                                 cubeDirection(face, 1, 1)};
        const std::vector<uint32_t> pixels = sample(cube, shader, sampler, kEdge, kEdge, corners);
        ASSERT_EQ(pixels.size(), kEdge * kEdge);
        for (UINT i = 0; i < pixels.size(); ++i) {
            // Pixel i of the 2 × 2 target is texel (i % 2, i / 2) of the face.
            EXPECT_EQ(pixels[i], texel(face, i % kEdge, i / kEdge)) << "face " << face << " pixel " << i;
        }
    }
}

TEST_F(TextureSampling, VolumeSlicesAndBoxLocksLandWhereAddressed)
{
    Ref<IDirect3DPixelShader9> shader;
    UINT sampler = 0;
    program(kSampleVolume, &shader, sampler);
    constexpr UINT kWidth = 4, kHeight = 2, kDepth = 2;
    Ref<IDirect3DVolumeTexture9> volume;
    ASSERT_EQ(device->CreateVolumeTexture(kWidth, kHeight, kDepth, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume,
                                          nullptr),
              D3D_OK);
    std::vector<uint32_t> expected(kWidth * kHeight * kDepth);
    D3DLOCKED_BOX locked{};
    ASSERT_EQ(volume->LockBox(0, &locked, nullptr, 0), D3D_OK);
    // These check that rows and slices are tightly packed here: 16 bytes per row and 32 per slice.
    EXPECT_EQ(locked.RowPitch, INT(kWidth * 4));
    EXPECT_EQ(locked.SlicePitch, INT(kWidth * kHeight * 4));
    for (UINT z = 0; z < kDepth; ++z) {
        for (UINT y = 0; y < kHeight; ++y) {
            for (UINT x = 0; x < kWidth; ++x) {
                const uint32_t value = D3DCOLOR_ARGB(255, 10 + 60 * x, 50 + 150 * y, 50 + 150 * z);
                // Stored slice by slice, the same order in which the loop below draws and reads
                // each slice.
                expected[(z * kHeight + y) * kWidth + x] = value;
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + z * UINT(locked.SlicePitch) +
                                            y * UINT(locked.RowPitch))[x] = value;
            }
        }
    }
    ASSERT_EQ(volume->UnlockBox(0), D3D_OK);

    // One texel through a box lock: x 2, y 1, slice 1.
    const D3DBOX box = {2, 1, 3, 2, 1, 2};
    // D3DBOX is Left, Top, Right, Bottom, Front, Back with exclusive ends, so this box is the
    // single texel (2, 1, 1) and pBits points straight at it.
    ASSERT_EQ(volume->LockBox(0, &locked, &box, 0), D3D_OK);
    *static_cast<uint32_t*>(locked.pBits) = 0xFFFFFFFFu;
    ASSERT_EQ(volume->UnlockBox(0), D3D_OK);
    // (1·2 + 1)·4 + 2 = 14, the same texel in the expected array.
    expected[(1 * kHeight + 1) * kWidth + 2] = 0xFFFFFFFFu;
    const D3DBOX outside = {0, 0, 1, 1, 2, 3};
    // Front 2 to Back 3 lies past the depth of 2, so the lock must fail.
    EXPECT_EQ(volume->LockBox(0, &locked, &outside, 0), D3DERR_INVALIDCALL);

    for (UINT z = 0; z < kDepth; ++z) {
        // The centre of slice z in depth: 0.25 for slice 0 and 0.75 for slice 1.
        const float w = (float(z) + 0.5f) / float(kDepth);
        const Corners corners = {Coord{0, 0, w, 0}, Coord{1, 0, w, 0}, Coord{0, 1, w, 0}, Coord{1, 1, w, 0}};
        const std::vector<uint32_t> pixels = sample(volume, shader, sampler, kWidth, kHeight, corners);
        ASSERT_EQ(pixels.size(), kWidth * kHeight);
        for (UINT i = 0; i < pixels.size(); ++i) {
            EXPECT_EQ(pixels[i], expected[z * kWidth * kHeight + i]) << "slice " << z << " pixel " << i;
        }
    }
}

// An RGBA picture with hard and soft edges, some texels fully transparent.
std::vector<uint8_t> compressiblePicture(UINT width, UINT height, UINT seed)
{
    // The casts wrap sums over 255. Seed shifts red and blue so each mip level differs. Alpha is 0
    // wherever (x + y + seed) % 5 == 0, and otherwise varies with x and y.
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(x * 32 + 16 + seed * 50);
            p[1] = uint8_t(y * 32 + 16);
            p[2] = uint8_t(((x ^ y) & 1) ? 230 : 20 + seed * 40);
            p[3] = uint8_t((x + y + seed) % 5 == 0 ? 0 : 60 + x * 20 + y * 3);
        }
    }
    return rgba;
}

// The squish decoding of blocks as A8R8G8B8 words.
std::vector<uint32_t> squishDecoded(const std::vector<uint8_t>& blocks, UINT width, UINT height, int flags)
{
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    // squish writes RGBA bytes; the loop below repacks them into A8R8G8B8 words to match readBack.
    squish::DecompressImage(rgba.data(), int(width), int(height), blocks.data(), flags);
    std::vector<uint32_t> words;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        words.push_back(D3DCOLOR_ARGB(rgba[i + 3], rgba[i], rgba[i + 1], rgba[i + 2]));
    }
    return words;
}

TEST_F(TextureSampling, CompressedBlocksDecodeAsTheReferenceDecoderDoes)
{
    Ref<IDirect3DPixelShader9> shader;
    UINT sampler = 0;
    program(kSample2D, &shader, sampler);
    struct Case {
        D3DFORMAT format;
        int squishFlags;
        UINT blockBytes;
    };
    // DXT2 and DXT4 hold the blocks of DXT3 and DXT5.
    const Case cases[] = {{D3DFMT_DXT1, squish::kDxt1, 8},
                          {D3DFMT_DXT2, squish::kDxt3, 16},
                          {D3DFMT_DXT3, squish::kDxt3, 16},
                          {D3DFMT_DXT4, squish::kDxt5, 16},
                          {D3DFMT_DXT5, squish::kDxt5, 16}};
    constexpr UINT kSize = 8;
    // A chain for an 8 × 8 texture; the levels argument of 0 asks for the full chain, which the
    // assertion confirms.
    constexpr UINT kLevels = 4; // 8, 4, 2 and 1 texels wide
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << std::hex << c.format);
        Ref<IDirect3DTexture9> texture;
        ASSERT_EQ(device->CreateTexture(kSize, kSize, 0, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        ASSERT_EQ(texture->GetLevelCount(), kLevels);
        std::vector<std::vector<uint32_t>> expected;
        for (UINT level = 0; level < kLevels; ++level) {
            const UINT size = kSize >> level;
            // A level smaller than 4 still takes one whole 4 × 4 block: (2 + 3)/4 = 1, (1 + 3)/4 =
            // 1.
            const UINT blocksAcross = (size + 3) / 4;
            std::vector<uint8_t> blocks(size_t(blocksAcross) * blocksAcross * c.blockBytes);
            squish::CompressImage(compressiblePicture(size, size, level).data(), int(size), int(size), blocks.data(),
                                  c.squishFlags);
            expected.push_back(squishDecoded(blocks, size, size, c.squishFlags));
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
            // Pitch is the bytes in one row of blocks; for DXT5 at level 0 that is 2 × 16 = 32.
            ASSERT_EQ(locked.Pitch, INT(blocksAcross * c.blockBytes));
            for (UINT row = 0; row < blocksAcross; ++row) {
                // With the pitch equal to a block row's size, row offsets in the source and the
                // lock are the same.
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + row * UINT(locked.Pitch),
                            blocks.data() + size_t(row) * locked.Pitch, size_t(locked.Pitch));
            }
            ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
        }
        // Each level on its own: the level's size in pixels, the level forced
        // through the most detailed level the sampler may use.
        device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
        for (UINT level = 0; level < kLevels; ++level) {
            const UINT size = kSize >> level;
            // Making level the most detailed allowed level forces sampling from that level even
            // though the target matches its size.
            device->SetSamplerState(sampler, D3DSAMP_MAXMIPLEVEL, level);
            const std::vector<uint32_t> pixels = sample(texture, shader, sampler, size, size, kUnitSquare);
            ASSERT_EQ(pixels.size(), expected[level].size());
            for (size_t i = 0; i < pixels.size(); ++i) {
                // A one-step difference per channel is allowed, since decoders may round the
                // interpolated block colours differently.
                EXPECT_LE(channelDistance(pixels[i], expected[level][i]), 1)
                    << "level " << level << " texel " << i << ": " << std::hex << pixels[i] << " against "
                    << expected[level][i];
            }
        }
    }
}

TEST_F(TextureSampling, PalettedTexelsExpandThroughTheCurrentPalette)
{
    Ref<IDirect3DPixelShader9> shader;
    UINT sampler = 0;
    program(kSample2D, &shader, sampler);
    PALETTEENTRY unused[256];
    PALETTEENTRY palette[256];
    for (int i = 0; i < 256; ++i) {
        unused[i] = {0x11, 0x22, 0x33, 0x44};
        palette[i] = {BYTE(i), BYTE(255 - i), BYTE(i * 37), BYTE(i * 11)}; // peFlags is the alpha
    }
    // Palette 0 is filled with a constant so that sampling through it rather than through palette
    // 3 would show up.
    ASSERT_EQ(device->SetPaletteEntries(0, unused), D3D_OK);
    ASSERT_EQ(device->SetPaletteEntries(3, palette), D3D_OK);
    ASSERT_EQ(device->SetCurrentTexturePalette(3), D3D_OK);

    constexpr UINT kSize = 4;
    Ref<IDirect3DTexture9> texture;
    ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // P8 stores one byte per texel, so a 4-texel row is 4 bytes.
    ASSERT_EQ(locked.Pitch, INT(kSize));
    std::vector<uint32_t> expected;
    for (UINT y = 0; y < kSize; ++y) {
        for (UINT x = 0; x < kSize; ++x) {
            const uint8_t index = uint8_t(x * 61 + y * 17 + 3 + (x == 3 && y == 3 ? 13 : 0)); // 255 at the end
            static_cast<uint8_t*>(locked.pBits)[y * UINT(locked.Pitch) + x] = index;
            const PALETTEENTRY& e = palette[index];
            // peFlags carries the alpha, as filled above.
            expected.push_back(D3DCOLOR_ARGB(e.peFlags, e.peRed, e.peGreen, e.peBlue));
        }
    }
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    const std::vector<uint32_t> pixels = sample(texture, shader, sampler, kSize, kSize, kUnitSquare);
    ASSERT_EQ(pixels.size(), expected.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_EQ(pixels[i], expected[i]) << "texel " << i;
    }
}

// A render-target texture bound once, as a state cache leaves it, and drawn
// into before each use: sampling its smallest level gives the mean of what
// was last rendered, every time.
TEST_F(TextureSampling, RenderTargetMipMapsFollowEachRendering)
{
    Ref<IDirect3DPixelShader9> shader;
    UINT sampler = 0;
    program(kSample2D, &shader, sampler);
    constexpr UINT kSize = 8;
    Ref<IDirect3DTexture9> rendered;
    ASSERT_EQ(device->CreateTexture(kSize, kSize, 0, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &rendered, nullptr),
              D3D_OK);
    // A texture with automatic mip-maps reports a single level even though its smaller levels can
    // be sampled.
    EXPECT_EQ(rendered->GetLevelCount(), 1u);
    Ref<IDirect3DSurface9> renderedSurface;
    ASSERT_EQ(rendered->GetSurfaceLevel(0, &renderedSurface), D3D_OK);
    Ref<IDirect3DTexture9> view;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &view, nullptr),
              D3D_OK);
    Ref<IDirect3DSurface9> viewSurface;
    ASSERT_EQ(view->GetSurfaceLevel(0, &viewSurface), D3D_OK);

    // The texture is bound once before the loop and never rebound, so the mip-maps must follow
    // each new rendering without rebinding.
    device->SetTexture(sampler, rendered);
    device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    // Levels 8, 4, 2, 1, so level 3 is the 1 × 1 level, whose texel is the average of the whole
    // image.
    device->SetSamplerState(sampler, D3DSAMP_MAXMIPLEVEL, 3); // the 1 x 1 level

    struct Frame {
        D3DCOLOR left;
        D3DCOLOR right;
        D3DCOLOR mean;
    };
    // Each mean is the average of the halves per channel: 255 and 0 give 127.5, written as 128;
    // the distance limit of 1 allows 127 too.
    const Frame frames[] = {{D3DCOLOR_XRGB(255, 0, 0), D3DCOLOR_XRGB(0, 0, 255), D3DCOLOR_XRGB(128, 0, 128)},
                            {D3DCOLOR_XRGB(0, 255, 0), D3DCOLOR_XRGB(0, 255, 0), D3DCOLOR_XRGB(0, 255, 0)},
                            {D3DCOLOR_XRGB(0, 0, 0), D3DCOLOR_XRGB(255, 255, 255), D3DCOLOR_XRGB(128, 128, 128)}};
    for (const Frame& frame : frames) {
        device->SetRenderTarget(0, renderedSurface);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, frame.left, 1.0f, 0);
        // D3DRECT is x1, y1, x2, y2, so this is columns 4..7 of all rows; the left half keeps the
        // full clear's colour.
        const D3DRECT rightHalf = {kSize / 2, 0, kSize, kSize};
        device->Clear(1, &rightHalf, D3DCLEAR_TARGET, frame.right, 1.0f, 0);
        // Rendering goes to the small view target, so the texture being sampled is not also the
        // render target.
        device->SetRenderTarget(0, viewSurface);
        device->BeginScene();
        drawTriangles(fullQuad(2, 2, kUnitSquare), shader);
        device->EndScene();
        // All four pixels of the 2 × 2 view sample the single 1 × 1 texel, so each must match the
        // mean.
        for (uint32_t pixel : readBack(viewSurface)) {
            EXPECT_LE(channelDistance(pixel, frame.mean), 1) << std::hex << pixel << " against " << frame.mean;
        }
    }
    // Unbinds the texture and restores the back buffer so the fixture's references can be released
    // in any order.
    device->SetTexture(sampler, nullptr);
    device->SetRenderTarget(0, backBuffer);
}

} // namespace
