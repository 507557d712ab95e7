// Two-sided stencil and depth bias, drawn into the back buffer with its
// automatic D24S8 depth-stencil surface and read back.
#include "DrawFixture.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace d3dtest;

const char* const kColour = R"(
float4 colour;
float4 main() : COLOR0 { return colour; }
)";

DWORD bitsOf(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

class DepthStencil : public DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        Ref<ID3DXConstantTable> table;
        compile(kColour, "ps_2_0", &colourProgram, &table);
        ASSERT_NE(table.p, nullptr);
        colourRegister = registerOf(table, "colour");
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }

    void draw(const std::vector<QuadVertex>& vertices, D3DCOLOR colour)
    {
        const float rgba[4] = {((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                               (colour & 0xFF) / 255.0f, (colour >> 24) / 255.0f};
        device->SetPixelShaderConstantF(colourRegister, rgba, 1);
        device->BeginScene();
        drawTriangles(vertices, colourProgram);
        device->EndScene();
    }

    // Two triangles over the screen rectangle [left, right) x [0, height),
    // wound clockwise or counter-clockwise on screen; depth zLeft at the
    // left edge and zRight at the right.
    static std::vector<QuadVertex> rectangle(float left, float right, bool clockwise, float zLeft = 0.0f,
                                             float zRight = 0.0f)
    {
        const float bottom = float(kBackBuffer) - 0.5f;
        const QuadVertex tl = screenVertex(left - 0.5f, -0.5f, zLeft, kBackBuffer, kBackBuffer);
        const QuadVertex tr = screenVertex(right - 0.5f, -0.5f, zRight, kBackBuffer, kBackBuffer);
        const QuadVertex bl = screenVertex(left - 0.5f, bottom, zLeft, kBackBuffer, kBackBuffer);
        const QuadVertex br = screenVertex(right - 0.5f, bottom, zRight, kBackBuffer, kBackBuffer);
        if (clockwise) {
            return {tl, tr, bl, tr, br, bl};
        }
        return {tl, bl, tr, tr, bl, br};
    }

    Ref<IDirect3DPixelShader9> colourProgram;
    UINT colourRegister = 0;
};

// Clockwise triangles on the left half, counter-clockwise on the right.
// The clockwise set replaces the stencil with 5; the counter-clockwise set
// fails its test and increments. Without two-sided mode both halves take
// the clockwise set.
TEST_F(DepthStencil, TwoSidedStencilAppliesTheCounterClockwiseSetToCounterClockwiseTriangles)
{
    struct Case {
        BOOL twoSided;
        DWORD left;
        DWORD right;
    };
    const Case cases[] = {{TRUE, 5, 1}, {FALSE, 5, 5}};
    const D3DCOLOR colourOfStencil[] = {D3DCOLOR_XRGB(0, 0, 255), D3DCOLOR_XRGB(0, 255, 0), D3DCOLOR_XRGB(255, 0, 0)};
    const DWORD stencilValues[] = {0, 1, 5};
    const float half = float(kBackBuffer) / 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "two-sided " << c.twoSided);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, c.twoSided);
        device->SetRenderState(D3DRS_STENCILREF, 5);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
        device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_NEVER);
        device->SetRenderState(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_INCR);
        device->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_REPLACE);
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
        std::vector<QuadVertex> both = rectangle(0, half, true);
        const std::vector<QuadVertex> right = rectangle(half, float(kBackBuffer), false);
        both.insert(both.end(), right.begin(), right.end());
        draw(both, D3DCOLOR_XRGB(255, 255, 255));

        // Show the stencil: one colour per value, drawn where it matches.
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        for (int i = 0; i < 3; ++i) {
            device->SetRenderState(D3DRS_STENCILREF, stencilValues[i]);
            draw(rectangle(0, float(kBackBuffer), true), colourOfStencil[i]);
        }
        const std::vector<uint32_t> pixels = readBack(backBuffer);
        ASSERT_EQ(pixels.size(), kBackBuffer * kBackBuffer);
        auto colourOf = [&](DWORD stencil) {
            return colourOfStencil[stencil == 0 ? 0 : stencil == 1 ? 1 : 2];
        };
        for (UINT i = 0; i < pixels.size(); ++i) {
            const bool onLeft = i % kBackBuffer < kBackBuffer / 2;
            EXPECT_EQ(pixels[i], colourOf(onLeft ? c.left : c.right)) << "pixel " << i;
        }
    }
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
}

// Each case draws a reference quad into a depth buffer cleared to 1, then a
// second quad, moved by shift, with a bias and LESS: the bias is in units of
// the depth range, the slope scale multiplies the quad's depth slope per pixel.
// OpenGL leaves the smallest resolvable step to the driver (llvmpipe takes
// twice 2^-24 for 24-bit depth), so the constant-bias cases allow a factor
// of two.
TEST_F(DepthStencil, DepthBiasMovesDepthInRangeUnitsAndBySlope)
{
    struct Case {
        const char* name;
        bool tilted; // depth 0.25 at the left edge to 0.75 at the right: 1/16 per pixel
        float shift;
        float bias;
        float slopeScale;
        bool drawn;
    };
    const Case cases[] = {
        {"equal depth", false, 0.0f, 0.0f, 0.0f, false},
        {"bias of 1e-4 toward the eye", false, 0.0f, -1e-4f, 0.0f, true},
        {"nearer quad", false, -1e-3f, 0.0f, 0.0f, true},
        {"nearer quad, biased back by more", false, -1e-3f, 2e-3f, 0.0f, false},
        {"nearer quad, biased back by less", false, -1e-3f, 2.5e-4f, 0.0f, true},
        {"slope scale on a flat quad", false, 0.0f, 0.0f, -1.0f, false},
        {"slope scale toward the eye on a tilted quad", true, 0.0f, 0.0f, -1.0f, true},
        {"nearer tilted quad", true, -0.01f, 0.0f, 0.0f, true},
        {"nearer tilted quad, slope scale back", true, -0.01f, 0.0f, 1.0f, false},
    };
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    const float width = float(kBackBuffer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float zLeft = c.tilted ? 0.25f : 0.5f;
        const float zRight = c.tilted ? 0.75f : 0.5f;
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
        device->SetRenderState(D3DRS_DEPTHBIAS, bitsOf(0.0f));
        device->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, bitsOf(0.0f));
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        draw(rectangle(0, width, true, zLeft, zRight), D3DCOLOR_XRGB(0, 0, 255));
        device->SetRenderState(D3DRS_DEPTHBIAS, bitsOf(c.bias));
        device->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, bitsOf(c.slopeScale));
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
        draw(rectangle(0, width, true, zLeft + c.shift, zRight + c.shift), D3DCOLOR_XRGB(255, 0, 0));
        const std::vector<uint32_t> pixels = readBack(backBuffer);
        ASSERT_EQ(pixels.size(), kBackBuffer * kBackBuffer);
        for (UINT i = 0; i < pixels.size(); ++i) {
            EXPECT_EQ(pixels[i], c.drawn ? 0xFFFF0000u : 0xFF0000FFu) << "pixel " << i;
        }
    }
    device->SetRenderState(D3DRS_DEPTHBIAS, bitsOf(0.0f));
    device->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, bitsOf(0.0f));
}

// Depth-only surfaces test depth as the depth-stencil formats do, and a
// depth bias moves depth by the same amount whatever the buffer's precision.
TEST_F(DepthStencil, EveryDepthFormatTestsAndBiasesDepth)
{
    const D3DFORMAT formats[] = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16, D3DFMT_D32, D3DFMT_D32F_LOCKABLE};
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    const float width = float(kBackBuffer);
    for (const D3DFORMAT format : formats) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        Ref<IDirect3DSurface9> depth;
        ASSERT_EQ(device->CreateDepthStencilSurface(kBackBuffer, kBackBuffer, format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                    &depth, nullptr),
                  D3D_OK);
        ASSERT_EQ(device->SetDepthStencilSurface(depth), D3D_OK);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
        // A draw without a surface first: setting it again brings the depth test back.
        ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
        draw(rectangle(0, width / 2, true, 0.5f, 0.5f), D3DCOLOR_XRGB(0, 0, 255));
        ASSERT_EQ(device->SetDepthStencilSurface(depth), D3D_OK);
        // Left half at 0.5, then the whole screen at 0.75: only the right half takes it.
        draw(rectangle(0, width / 2, true, 0.5f, 0.5f), D3DCOLOR_XRGB(0, 0, 255));
        draw(rectangle(0, width, true, 0.75f, 0.75f), D3DCOLOR_XRGB(255, 0, 0));
        // Nearer by 1e-3 on the right: biased back by less it is drawn, by more not.
        device->SetRenderState(D3DRS_DEPTHBIAS, bitsOf(2.5e-4f));
        draw(rectangle(width / 2, width, true, 0.749f, 0.749f), D3DCOLOR_XRGB(0, 255, 0));
        device->SetRenderState(D3DRS_DEPTHBIAS, bitsOf(2e-3f));
        draw(rectangle(width / 2, width, true, 0.7485f, 0.7485f), D3DCOLOR_XRGB(255, 255, 0));
        device->SetRenderState(D3DRS_DEPTHBIAS, bitsOf(0.0f));
        const std::vector<uint32_t> pixels = readBack(backBuffer);
        ASSERT_EQ(pixels.size(), kBackBuffer * kBackBuffer);
        for (UINT i = 0; i < pixels.size(); ++i) {
            const bool onLeft = i % kBackBuffer < kBackBuffer / 2;
            EXPECT_EQ(pixels[i], onLeft ? 0xFF0000FFu : 0xFF00FF00u) << "pixel " << i;
        }
    }
    device->SetDepthStencilSurface(nullptr);
}

} // namespace
