/*
 * Draws through the shader system on a Direct3D 9 interface that needs an OpenGL 4.5 context, and
 * checks the results. Each test builds combinations from the fixture shaders, then either compiles
 * them or draws them into an 8x8 frame and reads the centre pixel the presenter captured. The
 * fixture skips the test when no context is available. Otherwise it prepares the shader folder,
 * starts the render system and loads the fixture folders. TearDown undoes these in reverse and
 * unregisters the window's presenter.
 */
#include "ShaderTestSupport.h"
#include "TestSupport.h"

#include "veskrender/Texture.h"
#include "veskrender/shader/LoadShader.h"
#include "veskrender/shader/ShaderCombo.h"
#include "veskrender/shader/ShaderInput.h"
#include "veskrender/shader/StreamFormat.h"

#include <d3dx9.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Adds each name's token id in the given order. The compile test builds the same pairs in both
// orders.
ShaderKey keyOf(std::initializer_list<const char*> names)
{
    ShaderKey key;
    for (const char* name : names) {
        key.add(StringToken(name).id());
    }
    return key;
}

class ShaderDrawGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The centre pixel of each present is stored into presented. Without a context the test is
        // skipped before anything else is set up.
        if (!shadertest::presentCentrePixel(window, &presented)) {
            GTEST_SKIP() << "no OpenGL 4.5 context here";
        }
        shadertest::prepareShaderFolder();
        initRenderSystem(window, &shadertest::makeInterpreter, {}, {});
        loadShaders({"shaders", "shaders|pair"});
    }

    void TearDown() override
    {
        shadertest::resetShaderSystem();
        shutdownRenderSystem();
        d3d9::unregisterPresenter(window);
    }

    // Draws a quad over the whole frame; returns the centre pixel as 0xAARRGGBB.
    uint32_t drawQuad(const ShaderKey& key, const ShaderInputList& inputs)
    {
        FrameDesc desc;
        desc.window = window;
        desc.width = 8;
        desc.height = 8;
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        desc.clearColor = black;
        desc.clearDepth = 1.0f;
        desc.clearStencil = 0;
        // A frame that cannot begin gives 0, which matches none of the expected colours since they
        // all have alpha FF.
        if (!beginFrame(desc)) {
            return 0;
        }
        IDirect3DDevice9* const device = renderSystem.device;
        ShaderCombo* const combo = selectShaderCombo(key, inputs);
        // The combo's stream format sets the vertex size. Positions take the first 12 bytes, and
        // each further float is 0.5, so any extra input has a defined value.
        const int stride = combo->streamFormat->vertexSize;
        // Four corners in triangle-strip order covering all of clip space, at depth 0.5, which
        // lies in front of the cleared depth of 1.
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        std::vector<float> vertices;
        for (const auto& corner : corners) {
            vertices.insert(vertices.end(), {corner[0], corner[1], 0.5f});
            for (int extra = 12; extra < stride; extra += 4) {
                vertices.push_back(0.5f);
            }
        }
        IDirect3DVertexBuffer9* buffer = nullptr;
        device->CreateVertexBuffer(static_cast<UINT>(vertices.size() * 4), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                   &buffer, nullptr);
        void* data = nullptr;
        buffer->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), vertices.size() * 4);
        buffer->Unlock();
        StreamBindings bindings;
        bindings.streams[0] = {buffer, static_cast<UINT>(stride), 0, 1};
        bindings.count = 1;
        bindStreams(bindings, nullptr);
        // Culling is off, so the strip's winding does not matter.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        // Presenting the frame updates presented, which is then returned.
        endFrame(window, 8, 8);
        buffer->Release();
        return presented;
    }

    // Each fixture instance makes its own window handle and unregisters its presenter in TearDown.
    HWND window = d3d9::makeWindowHandle();
    uint32_t presented = 0;
};

TEST_F(ShaderDrawGL, EveryGeneratedProgramCompilesAtShaderModel2)
{
    // The keys cover both orders of two pairs, plus noop and error on their own.
    const ShaderKey keys[] = {keyOf({"alphatexture", "coloralpha"}), keyOf({"coloralpha", "alphatexture"}),
                              keyOf({"tint", "mixer"}), keyOf({"noop"}), keyOf({"error"}), keyOf({"mixer", "tint"})};
    for (const ShaderKey& key : keys) {
        // Each combo must be valid with both stage shaders created. Its compiler messages are
        // printed if not.
        ShaderCombo* const combo = getShaderCombo(key, true);
        SCOPED_TRACE(combo->name());
        EXPECT_TRUE(combo->isValid()) << combo->vertexShader.messages << combo->pixelShader.messages;
        EXPECT_NE(combo->vertexShader.shader, nullptr);
        EXPECT_NE(combo->pixelShader.shader, nullptr);
        // And straight through the compiler, with no side information.
        for (const auto& [source, profile] : {std::pair{combo->vertexShader.source, "vs_2_0"},
                                              std::pair{combo->pixelShader.source, "ps_2_0"}}) {
            ID3DXBuffer* code = nullptr;
            ID3DXBuffer* errors = nullptr;
            EXPECT_EQ(D3DXCompileShader(source.c_str(), static_cast<UINT>(source.size()), nullptr, nullptr, "main",
                                        profile, 0, &code, &errors, nullptr),
                      D3D_OK);
            EXPECT_EQ(errors, nullptr);
            // Releases whichever buffers the compiler returned.
            for (ID3DXBuffer* buffer : {code, errors}) {
                if (buffer) {
                    buffer->Release();
                }
            }
        }
    }
}

TEST_F(ShaderDrawGL, DrawShowsTheTextureTimesTheParameters)
{
    IDirect3DTexture9* surface = nullptr;
    ASSERT_EQ(renderSystem.device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &surface, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(surface->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 2; ++y) {
        auto* const row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        // Every texel is 0xFF3366CC, so the sampled colour is the same wherever the quad samples.
        row[0] = row[1] = 0xFF3366CCu;
    }
    surface->UnlockRect(0);
    Texture texture(surface);
    surface->Release();

    // The numbers scale red and blue by 1 and green by 0.5. Texel 0x33, 0x66, 0xCC then becomes
    // 0x33, 0x33, 0xCC, hence 0xFF3333CC.
    NumberAttribTable numbers;
    numbers.set(StringToken("color_red").id(), 1.0f);
    numbers.set(StringToken("color_green").id(), 0.5f);
    numbers.set(StringToken("color_blue").id(), 1.0f);
    numbers.set(StringToken("alpha").id(), 1.0f);
    // One input carries the texture and the other the number table. They are added in the same
    // order as the shader names in the key.
    ShaderInput textured(&texture, nullptr, nullptr);
    ShaderInput tinted(nullptr, &numbers);
    ShaderInputList inputs;
    inputs.add(&textured);
    inputs.add(&tinted);
    expectColour(drawQuad(keyOf({"alphatexture", "coloralpha"}), inputs), 0xFF3333CCu);

    // An unknown shader draws the error combination's magenta.
    expectColour(drawQuad(keyOf({"alphatexture", "foo"}), inputs), 0xFFFF00FFu);
}

TEST_F(ShaderDrawGL, EditedIncludeReloadsAndTheNextDrawUsesIt)
{
    // The included pixel code writes green. It is drawn once, then rewritten to red.
    shadertest::writeShaderFile("live/flat_color.hlsl", "void main(inout OUTPUT o)\n{\n\to.color = float4(0, 1, 0, 1);\n}\n");
    shadertest::writeShaderFile("live/flat.shader", "interface() { $name = flat }\nps 2_0\ninclude flat_color.hlsl\n");
    loadShaders({"shaders|live"});
    const ShaderInputList none;
    expectColour(drawQuad(keyOf({"flat"}), none), 0xFF00FF00u);
    shadertest::touchShaderFile("live/flat_color.hlsl", "void main(inout OUTPUT o)\n{\n\to.color = float4(1, 0, 0, 1);\n}\n");
    // The reload has to happen before the next draw selects the combination for flat.
    EXPECT_TRUE(reloadChangedShaders());
    expectColour(drawQuad(keyOf({"flat"}), none), 0xFFFF0000u);
}

} // namespace
