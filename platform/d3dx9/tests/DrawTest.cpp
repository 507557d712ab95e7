// Programs compiled here drawn by the OpenGL device and read back.
#include "CompiledPrograms.h"
#include "d3d9platform.h"
#include "d3dx9.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using d3d9test::Ref;

class D3d9Draw : public ::testing::Test {
protected:
    // Width and height of the back buffer, so a present() that works returns exactly 16 × 16 = 256
    // words.
    static constexpr UINT kSize = 16;

    void SetUp() override
    {
        d3d.p = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d.p, nullptr);
        // The handle is made before the parameters are filled, because the same window must be
        // given to CreateDevice, to Present and to the presenter registration.
        window = d3d9::makeWindowHandle();
        D3DPRESENT_PARAMETERS pp = d3d9test::parameters(kSize, kSize);
        pp.hDeviceWindow = window;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &device),
                  D3D_OK);
    }

    // Removes the presenter registered by the last present() call for this window, so it does not
    // outlive the test.
    void TearDown() override { d3d9::unregisterPresenter(window); }

    template <typename Shader>
    void compile(const char* source, const char* profile, Shader** shader, ID3DXConstantTable** table = nullptr)
    {
        d3dtest::compileProgram(device, source, profile, shader, table);
    }

    // The back buffer through Present into a presenter, as BGRA words.
    std::vector<uint32_t> present()
    {
        std::vector<uint32_t> pixels;
        // The callback captures the local pixels vector by reference, so it must run while
        // present() is still executing; each test checks the returned size right after Present.
        d3d9::registerPresenter(window, [&](const d3d9::PresentedImage& image) {
            for (int y = 0; y < image.height; ++y) {
                // The image's pitch is in bytes and may be larger than width × 4, so each row is
                // found through the pitch and only its first width words are copied, which drops
                // any padding.
                const auto* row = reinterpret_cast<const uint32_t*>(image.pixels + y * image.pitch);
                pixels.insert(pixels.end(), row, row + image.width);
            }
        });
        // Source and destination rectangles both cover the whole 16 × 16 buffer, so no scaling
        // happens on the way to the presenter.
        const RECT rect = {0, 0, LONG(kSize), LONG(kSize)};
        EXPECT_EQ(device->Present(&rect, &rect, window, nullptr), D3D_OK);
        return pixels;
    }

    Ref<IDirect3D9> d3d;
    Ref<IDirect3DDevice9> device;
    HWND window = nullptr;
};

TEST_F(D3d9Draw, ClearPresentsTheColour)
{
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(10, 200, 30), 1.0f, 0),
              D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    const std::vector<uint32_t> pixels = present();
    ASSERT_EQ(pixels.size(), kSize * kSize);
    for (uint32_t p : pixels) {
        // D3DCOLOR_XRGB sets the alpha byte to 0xFF, and 10, 200 and 30 are 0x0A, 0xC8 and 0x1E,
        // which gives 0xFF0AC81E in every pixel.
        ASSERT_EQ(p, 0xFF0AC81Eu);
    }
}

// The output goes through a global struct variable rather than a local, and the position is
// multiplied as a row vector by the matrix set below.
const char* const kCopyVertex = R"(
float4x4 TransViewProj;
struct INPUT { float4 pos : POSITION0; float2 uv : TEXCOORD0; };
struct OUTPUT { float4 pos : POSITION; float2 uv : TEXCOORD0; };
OUTPUT gOutput;
OUTPUT main(const INPUT i)
{
	gOutput = (OUTPUT)0;
	gOutput.pos = mul(i.pos, TransViewProj);
	gOutput.uv = i.uv;
	return gOutput;
}
)";

// The texel is multiplied by tint; the test sets tint to all ones, so the output should equal the
// sampled texel.
const char* const kCopyPixel = R"(
sampler image;
float4 tint;
struct INPUT { float2 uv : TEXCOORD0; };
struct OUTPUT { float4 color : COLOR0; };
OUTPUT main(const INPUT i)
{
	OUTPUT output = (OUTPUT)0;
	output.color = tex2D(image, i.uv) * tint;
	return output;
}
)";

// The layout matches the declaration below: a float4 position at byte 0 and a float2 coordinate at
// byte 16, giving a 24-byte stride.
struct Vertex {
    float x, y, z, w, u, v;
};

// A screen-aligned quad the Direct3D way: pixel corners at -0.5, transformed
// to clip space by a row-vector matrix, so texel i lands on pixel i.
TEST_F(D3d9Draw, HalfPixelQuadCopiesTextureTexelForTexel)
{
    Ref<IDirect3DVertexShader9> vs;
    Ref<IDirect3DPixelShader9> ps;
    Ref<ID3DXConstantTable> vsTable;
    Ref<ID3DXConstantTable> psTable;
    compile(kCopyVertex, "vs_2_0", &vs, &vsTable);
    compile(kCopyPixel, "ps_2_0", &ps, &psTable);

    Ref<IDirect3DTexture9> texture;
    ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::vector<uint32_t> expected;
    for (UINT y = 0; y < kSize; ++y) {
        for (UINT x = 0; x < kSize; ++x) {
            // Red runs 3..243 with x and green runs 5..245 with y, and blue mixes both, so every
            // texel differs and any shift of even one pixel fails the comparison.
            const uint32_t texel = D3DCOLOR_ARGB(255, x * 16 + 3, y * 16 + 5, (x * 7 + y * 11) & 0xFF);
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = texel;
            expected.push_back(texel);
        }
    }
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);

    // Screen space (pixels, y down) to clip space, as a row-vector matrix M: clip = v * M.
    const float s = float(kSize);
    // With v = (x, y, z, 1), x' = 2x/16 − 1 and y' = 1 − 2y/16. The corner x = −0.5 maps to
    // −1.0625, and the pixel centre x = 0 gets u = 0.5/16, which is exactly texel 0's centre.
    const float m[16] = {2 / s, 0, 0, 0, 0, -2 / s, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    float transposed[16];
    // HLSL packs a float4x4 column by column by default, so each of the four registers must hold
    // one column of M; transposing puts column c at transposed[c*4 .. c*4+3].
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            transposed[c * 4 + r] = m[r * 4 + c];
        }
    }
    D3DXCONSTANT_DESC desc{};
    UINT count = 1;
    ASSERT_EQ(vsTable->GetConstantDesc(vsTable->GetConstantByName(nullptr, "TransViewProj"), &desc, &count), D3D_OK);
    // Confirms that the matrix occupies four consecutive registers starting at RegisterIndex
    // before sixteen floats are written there.
    ASSERT_EQ(desc.RegisterCount, 4u);
    ASSERT_EQ(device->SetVertexShaderConstantF(desc.RegisterIndex, transposed, 4), D3D_OK);
    ASSERT_EQ(psTable->GetConstantDesc(psTable->GetConstantByName(nullptr, "tint"), &desc, &count), D3D_OK);
    const float one[4] = {1, 1, 1, 1};
    ASSERT_EQ(device->SetPixelShaderConstantF(desc.RegisterIndex, one, 1), D3D_OK);
    // The sampler index is read from the table rather than assumed, and the same index is used for
    // SetTexture and the sampler states.
    const UINT sampler = psTable->GetSamplerIndex(psTable->GetConstantByName(nullptr, "image"));

    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                          D3DDECL_END()};
    Ref<IDirect3DVertexDeclaration9> declaration;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    // Strip order is top-left, top-right, bottom-left, bottom-right; uv runs 0..1 across the outer
    // pixel edges from −0.5 to 15.5.
    const Vertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0, 0},
                            {s - 0.5f, -0.5f, 0, 1, 1, 0},
                            {-0.5f, s - 0.5f, 0, 1, 0, 1},
                            {s - 0.5f, s - 0.5f, 0, 1, 1, 1}};

    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->SetVertexDeclaration(declaration);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    device->SetTexture(sampler, texture);
    // Linear filtering makes the test sensitive to placement: at exact texel centres it returns
    // the texel unchanged, but a half-pixel offset would blend neighbours and change the words.
    device->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // The two strip triangles have opposite winding, and the matrix flips y, so culling is off to
    // draw both.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    device->EndScene();
    const std::vector<uint32_t> pixels = present();
    ASSERT_EQ(pixels.size(), expected.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The message reports the failing pixel as x, y by splitting the row-major index.
        ASSERT_EQ(pixels[i], expected[i]) << "pixel " << i % kSize << ", " << i / kSize;
    }
    // Unbinds the texture before the Ref releases it.
    device->SetTexture(sampler, nullptr);
}

// Takes the position as already in clip space, so vertices are given directly in clip coordinates.
const char* const kFlatVertex = R"(
float4 main(float4 pos : POSITION0) : POSITION { return pos; }
)";

const char* const kFlatPixel = R"(
float4 colour;
float4 main() : COLOR0 { return colour; }
)";

// Clockwise triangles on screen are front faces; the alpha test compares
// the 8-bit alpha with the reference.
TEST_F(D3d9Draw, CullModeAndAlphaTestFollowDirect3D)
{
    Ref<IDirect3DVertexShader9> vs;
    Ref<IDirect3DPixelShader9> ps;
    Ref<ID3DXConstantTable> psTable;
    compile(kFlatVertex, "vs_2_0", &vs);
    compile(kFlatPixel, "ps_2_0", &ps, &psTable);
    D3DXCONSTANT_DESC desc{};
    UINT count = 1;
    ASSERT_EQ(psTable->GetConstantDesc(psTable->GetConstantByName(nullptr, "colour"), &desc, &count), D3D_OK);
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    Ref<IDirect3DVertexDeclaration9> declaration;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    // Clockwise on screen: top-left, top-right, bottom-left (clip-space y up).
    const float clockwise[12] = {-1, 1, 0, 1, 3, 1, 0, 1, -1, -3, 0, 1};

    struct Case {
        DWORD cull;
        DWORD alphaFunc;
        float alpha;
        bool drawn;
    };
    // ALPHAREF 0x80 is 128. Alpha 0.5 must become 128 (127.5 rounded up) for GREATEREQUAL to pass,
    // while 0.25 becomes about 64, which fails GREATEREQUAL and passes LESS.
    const Case cases[] = {
        {D3DCULL_CCW, D3DCMP_ALWAYS, 1.0f, true},        {D3DCULL_CW, D3DCMP_ALWAYS, 1.0f, false},
        {D3DCULL_NONE, D3DCMP_ALWAYS, 1.0f, true},       {D3DCULL_NONE, D3DCMP_GREATEREQUAL, 0.5f, true},
        {D3DCULL_NONE, D3DCMP_GREATEREQUAL, 0.25f, false}, {D3DCULL_NONE, D3DCMP_LESS, 0.25f, true},
    };
    for (const Case& c : cases) {
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        device->SetVertexDeclaration(declaration);
        device->SetVertexShader(vs);
        device->SetPixelShader(ps);
        const float colour[4] = {1, 0, 0, c.alpha};
        device->SetPixelShaderConstantF(desc.RegisterIndex, colour, 1);
        device->SetRenderState(D3DRS_CULLMODE, c.cull);
        // The alpha test is enabled only for cases that compare; ALWAYS cases run with it off.
        device->SetRenderState(D3DRS_ALPHATESTENABLE, c.alphaFunc != D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_ALPHAFUNC, c.alphaFunc);
        device->SetRenderState(D3DRS_ALPHAREF, 0x80);
        // The stride of 16 bytes is one float4 position per vertex. The oversized triangle (−1,1),
        // (3,1), (−1,−3) covers the whole clip square.
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, 16), D3D_OK);
        device->EndScene();
        const std::vector<uint32_t> pixels = present();
        ASSERT_FALSE(pixels.empty());
        // Index 16·16/2 + 16/2 = 136 is pixel (8, 8), inside the triangle. The mask drops the
        // alpha byte, leaving red where drawn and the cleared 0 where not.
        EXPECT_EQ(pixels[kSize * kSize / 2 + kSize / 2] & 0xFFFFFF, c.drawn ? 0xFF0000u : 0u)
            << "cull " << c.cull << " alpha function " << c.alphaFunc;
    }
}

} // namespace

namespace {

// Programs of shader model 1 draw as their 2_0 twins do.
TEST_F(D3d9Draw, ShaderModelOneProgramsDraw)
{
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    Ref<IDirect3DVertexDeclaration9> declaration;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    const float covering[12] = {-1, 1, 0, 1, 3, 1, 0, 1, -1, -3, 0, 1};
    // Both pairs use the same HLSL sources, so the only difference from the 2_0 tests is the
    // compiled profile.
    const std::pair<const char*, const char*> profiles[] = {{"vs_1_1", "ps_1_1"}, {"vs_1_1", "ps_1_4"}};
    for (const auto& [vertexProfile, pixelProfile] : profiles) {
        Ref<IDirect3DVertexShader9> vs;
        Ref<IDirect3DPixelShader9> ps;
        Ref<ID3DXConstantTable> psTable;
        compile(kFlatVertex, vertexProfile, &vs);
        compile(kFlatPixel, pixelProfile, &ps, &psTable);
        // A null shader means the profile failed to compile; the message names that profile.
        ASSERT_NE(ps.p, nullptr) << pixelProfile;
        D3DXCONSTANT_DESC desc{};
        UINT count = 1;
        ASSERT_EQ(psTable->GetConstantDesc(psTable->GetConstantByName(nullptr, "colour"), &desc, &count), D3D_OK);
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        device->SetVertexDeclaration(declaration);
        device->SetVertexShader(vs);
        device->SetPixelShader(ps);
        const float colour[4] = {0, 1, 0, 1};
        device->SetPixelShaderConstantF(desc.RegisterIndex, colour, 1);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, covering, 16), D3D_OK);
        device->EndScene();
        const std::vector<uint32_t> pixels = present();
        ASSERT_FALSE(pixels.empty());
        // Green in the centre pixel shows the constant register found through the table reached
        // the shader-model-1 pixel program.
        EXPECT_EQ(pixels[kSize * kSize / 2 + kSize / 2] & 0xFFFFFF, 0x00FF00u) << pixelProfile;
    }
}

} // namespace
