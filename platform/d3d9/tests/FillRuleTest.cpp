// Which pixels a screen-aligned quad covers on the OpenGL device, and which
// texels a texel-for-pixel copy samples: Direct3D's pixel centres at whole
// numbers and its top-left rule, read back from render targets.
#include "CompiledPrograms.h"
#include "TestDevice.h"
#include "d3d9platform.h"
#include "d3dx9.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using d3d9test::Ref;

// Screen position in pixels (y down) to clip space by a row-vector matrix, as
// the renderer's screen projection does.
const char* const kScreenVertex = R"(
float4x4 screenToClip;
struct INPUT { float4 pos : POSITION0; float2 uv : TEXCOORD0; };
struct OUTPUT { float4 pos : POSITION; float2 uv : TEXCOORD0; };
OUTPUT main(const INPUT i)
{
	OUTPUT o = (OUTPUT)0;
	o.pos = mul(i.pos, screenToClip);
	o.uv = i.uv;
	return o;
}
)";

// Writes the colour constant to every covered pixel; SetUp finds its register as colourRegister,
// and each case fills it before drawing.
const char* const kFlatPixel = R"(
float4 colour;
float4 main() : COLOR0 { return colour; }
)";

// Returns the texel at the interpolated texture coordinate, so the sampler states each case sets
// decide whether neighbouring texels mix in.
const char* const kCopyPixel = R"(
sampler2D image;
float4 main(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(image, uv); }
)";

// Matches the declaration built in SetUp: a float4 position at byte 0 and a float2 texture
// coordinate at byte 16, 24 bytes in all, which is also the stride drawRect passes.
struct Vertex {
    float x, y, z, w, u, v;
};

// A rectangle from top-left (x0, y0) to bottom-right (x1, y1), used both in pixels and in texture
// coordinates.
struct Rect {
    float x0, y0, x1, y1;
};

// Each test gets its own fixture and so its own device, so states one test sets, such as blending,
// do not reach the other.
class D3d9FillRule : public ::testing::Test {
protected:
    void SetUp() override
    {
        d3d.p = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d.p, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        // The back-buffer cases of the first test draw at 13x10, so their sizes must stay equal to
        // these.
        pp.BackBufferWidth = 13;
        pp.BackBufferHeight = 10;
        pp.SwapEffect = D3DSWAPEFFECT_COPY;
        pp.Windowed = TRUE;
        pp.hDeviceWindow = d3d9::makeWindowHandle();
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &device),
                  D3D_OK);
        Ref<ID3DXConstantTable> vertexTable;
        Ref<ID3DXConstantTable> flatTable;
        Ref<ID3DXConstantTable> copyTable;
        compile(kScreenVertex, "vs_2_0", &screenVertex, &vertexTable);
        compile(kFlatPixel, "ps_2_0", &flatPixel, &flatTable);
        compile(kCopyPixel, "ps_2_0", &copyPixel, &copyTable);
        // compile reports through assertions that return only from that helper, so this stops
        // SetUp before the constant tables are read.
        ASSERT_FALSE(HasFatalFailure());
        matrixRegister = d3dtest::registerOf(vertexTable, "screenToClip");
        colourRegister = d3dtest::registerOf(flatTable, "colour");
        imageSampler = copyTable->GetSamplerIndex(copyTable->GetConstantByName(nullptr, "image"));
        // Must match Vertex field by field, both elements on stream 0.
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                              {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                              D3DDECL_END()};
        ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        // Culling is off so the winding of the two triangles does not matter; the depth test is
        // off because these parameters ask for no depth buffer.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    }

    // A template so one helper serves both vertex and pixel shader out-pointers.
    template <typename Shader>
    void compile(const char* source, const char* profile, Shader** shader, ID3DXConstantTable** table)
    {
        d3dtest::compileProgram(device, source, profile, shader, table);
    }

    // Makes a width x height render target current, cleared to black, with
    // the screen projection for its size.
    void target(UINT width, UINT height, Ref<IDirect3DTexture9>& texture, Ref<IDirect3DSurface9>& surface)
    {
        // One level in the default pool, as render targets require, in A8R8G8B8 to match the words
        // readBack returns.
        ASSERT_EQ(device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                        &texture, nullptr),
                  D3D_OK);
        ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
        // Clears colour and alpha to zero, the value every uncovered pixel is expected to keep.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
        // The projection depends on the target size, so it is set again whenever the target
        // changes.
        projectFor(width, height);
    }

    void projectFor(UINT width, UINT height)
    {
        // Rows of the row-vector matrix, uploaded as its columns.
        const float w = float(width);
        const float h = float(height);
        // Register c0 is (2/w, 0, 0, -1) and c1 is (0, -2/h, 0, 1), giving clip x = 2x/w - 1 and
        // clip y = 1 - 2y/h; on an 8 wide target x = 0 maps to -1, x = 4 to 0 and x = 8 to 1. Clip
        // z is z, and clip w is the position's w.
        const float columns[16] = {2 / w, 0, 0, -1, 0, -2 / h, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
        ASSERT_EQ(device->SetVertexShaderConstantF(matrixRegister, columns, 4), D3D_OK);
    }

    // Two triangles of the rectangle with texture coordinates `uv` across
    // it; `w` scales the positions homogeneously (the same place on screen).
    void drawRect(const Rect& r, float w = 1.0f, const Rect& uv = {0, 0, 1, 1})
    {
        // Scaling x and y by w along with the fourth component leaves x/w and y/w unchanged: with
        // w = 2 the corner (1, 1) is sent as (2, 2, 0, 2).
        const Vertex tl = {r.x0 * w, r.y0 * w, 0, w, uv.x0, uv.y0};
        const Vertex tr = {r.x1 * w, r.y0 * w, 0, w, uv.x1, uv.y0};
        const Vertex bl = {r.x0 * w, r.y1 * w, 0, w, uv.x0, uv.y1};
        const Vertex br = {r.x1 * w, r.y1 * w, 0, w, uv.x1, uv.y1};
        const Vertex triangles[6] = {tl, tr, bl, tr, br, bl};
        device->SetVertexDeclaration(declaration);
        device->SetVertexShader(screenVertex);
        // The vertices are read from this stack array during the call, with sizeof(Vertex) as the
        // stride.
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, triangles, sizeof(Vertex)), D3D_OK);
    }

    // The surface's pixels, row by row, as A8R8G8B8 words.
    std::vector<uint32_t> readBack(IDirect3DSurface9* surface) { return d3d9test::readBack(device, surface); }

    // The covered pixels drawn as a picture, for failure messages.
    static std::string picture(const std::vector<uint32_t>& pixels, UINT width)
    {
        std::string text;
        for (size_t i = 0; i < pixels.size(); ++i) {
            // Alpha is masked off so only colour decides coverage: 0x40404040 prints '#' and 0
            // prints '.'.
            text += (pixels[i] & 0xFFFFFF) ? '#' : '.';
            if ((i + 1) % width == 0) {
                text += '\n';
            }
        }
        return text;
    }

    Ref<IDirect3D9> d3d;
    Ref<IDirect3DDevice9> device;
    Ref<IDirect3DVertexShader9> screenVertex;
    Ref<IDirect3DPixelShader9> flatPixel;
    Ref<IDirect3DPixelShader9> copyPixel;
    Ref<IDirect3DVertexDeclaration9> declaration;
    UINT matrixRegister = 0;
    UINT colourRegister = 0;
    UINT imageSampler = 0;
};

// Edges on whole numbers pass through pixel centres: a quad covers exactly
// [x0, x1) x [y0, y1). Both triangles add their colour, so a pixel on the
// shared diagonal drawn twice shows as well.
TEST_F(D3d9FillRule, QuadsOnPixelCentresCoverTheirTopAndLeftEdgesOnly)
{
    // w is the clip-space w drawRect applies; backBuffer draws into the device's own 13x10 back
    // buffer instead of a new texture.
    struct Case {
        UINT width, height;
        Rect rect;
        float w = 1;
        bool backBuffer = false;
    };
    // The cases use even, odd and large targets, with rectangles that touch the target's edges,
    // span a single row or column, or cover one pixel, such as (3, 2) on the 7x5 target.
    const Case cases[] = {
        {8, 6, {0, 0, 8, 6}},        {8, 6, {0, 0, 3, 2}},    {8, 6, {5, 4, 8, 6}},     {8, 6, {2, 1, 6, 5}},
        {7, 5, {0, 0, 7, 5}},        {7, 5, {0, 0, 3, 2}},    {7, 5, {4, 3, 7, 5}},     {7, 5, {3, 0, 4, 5}},
        {7, 5, {0, 2, 7, 3}},        {7, 5, {3, 2, 4, 3}},    {7, 5, {1, 1, 6, 4}, 2},  {33, 17, {16, 9, 32, 17}},
        {33, 17, {1, 1, 32, 16}},    {33, 17, {16, 16, 33, 17}}, {420, 300, {16, 16, 32, 32}},
        {13, 10, {0, 0, 13, 10}, 1, true}, {13, 10, {6, 5, 13, 10}, 1, true}, {13, 10, {0, 0, 1, 1}, 1, true},
    };
    // 0.25 is stored as 0x40 in each 8-bit channel, alpha included, which is the value expected
    // inside the rectangle.
    const float grey[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    // Source and destination are added with weight one: over the zero clear, one draw gives 0x40
    // per channel and two give 0x80.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    for (const Case& c : cases) {
        const Rect& r = c.rect;
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " quad (" << r.x0 << "," << r.y0 << ")-("
                                        << r.x1 << "," << r.y1 << ") w " << c.w
                                        << (c.backBuffer ? " back buffer" : ""));
        Ref<IDirect3DTexture9> texture;
        Ref<IDirect3DSurface9> surface;
        // The back buffer is fetched again for each case; texture stays empty, and surface alone
        // holds the reference.
        if (c.backBuffer) {
            ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
            ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
            ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
            projectFor(c.width, c.height);
        } else {
            target(c.width, c.height, texture, surface);
        }
        // target's assertions return only from target, so a failed creation is caught here before
        // drawing.
        ASSERT_FALSE(HasFatalFailure());
        device->SetPixelShader(flatPixel);
        device->SetPixelShaderConstantF(colourRegister, grey, 1);
        drawRect(r, c.w);
        const std::vector<uint32_t> pixels = readBack(surface);
        // A short or empty read-back (readBack returns nothing when the copy fails) stops the test
        // here instead of in the comparison.
        ASSERT_EQ(pixels.size(), size_t(c.width) * c.height);
        std::vector<uint32_t> expected(pixels.size(), 0);
        for (UINT y = 0; y < c.height; ++y) {
            for (UINT x = 0; x < c.width; ++x) {
                // A half-open test against the float corners: for (2, 1)-(6, 5), pixels with x
                // from 2 to 5 and y from 1 to 4 are inside.
                const bool inside = x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
                expected[y * c.width + x] = inside ? 0x40404040u : 0u;
            }
        }
        const auto wrong = std::mismatch(pixels.begin(), pixels.end(), expected.begin()).first;
        if (wrong == pixels.end()) {
            continue;
        }
        // The index is in row order, so the column is at % width and the row is at / width.
        const size_t at = size_t(wrong - pixels.begin());
        // ADD_FAILURE does not stop the loop, so later cases still run; the pictures are left out
        // only for the 420 wide target.
        ADD_FAILURE() << "first wrong pixel " << at % c.width << "," << at / c.width
                      << (c.width > 40 ? std::string()
                                       : "\ndrawn\n" + picture(pixels, c.width) + "expected\n" +
                                             picture(expected, c.width));
    }
}

// Texel (i, j) lands on pixel (i, j) when the coordinates reach texel
// centres at pixel centres, u = (x + 0.5) / width: either the quad's corners
// sit half a pixel out, or the coordinates are shifted half a texel. Random
// neighbours show any sampling between texels, also with linear filtering.
TEST_F(D3d9FillRule, TexelForPixelCopiesSampleEachTexelExactly)
{
    struct Case {
        UINT width, height;
        bool halfPixelCorners;
        D3DTEXTUREFILTERTYPE filter;
    };
    const Case cases[] = {
        {16, 8, true, D3DTEXF_LINEAR}, {16, 8, false, D3DTEXF_LINEAR}, {16, 8, true, D3DTEXF_POINT},
        {13, 10, true, D3DTEXF_LINEAR}, {13, 10, false, D3DTEXF_LINEAR}, {13, 10, false, D3DTEXF_POINT},
    };
    // Kept across cases, so each case gets different texels while a rerun gets the same ones.
    uint32_t seed = 12345;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.halfPixelCorners ? " corners" : " coords")
                                        << " filter " << c.filter);
        Ref<IDirect3DTexture9> image;
        // The managed pool lets the texture be locked and filled from the CPU.
        ASSERT_EQ(device->CreateTexture(c.width, c.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &image, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(image->LockRect(0, &locked, nullptr, 0), D3D_OK);
        std::vector<uint32_t> texels;
        for (UINT y = 0; y < c.height; ++y) {
            // Rows start Pitch bytes apart, which may be more than width * 4.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * UINT(locked.Pitch));
            for (UINT x = 0; x < c.width; ++x) {
                // A linear congruential step wrapping modulo 2^32, so all four bytes, alpha
                // included, vary between neighbours.
                seed = seed * 1664525u + 1013904223u;
                row[x] = seed;
                // texels keeps the words in row order without padding, the same order readBack
                // returns.
                texels.push_back(seed);
            }
        }
        ASSERT_EQ(image->UnlockRect(0), D3D_OK);

        Ref<IDirect3DTexture9> texture;
        Ref<IDirect3DSurface9> surface;
        // The target has the image's size, so one texel corresponds to one pixel.
        target(c.width, c.height, texture, surface);
        ASSERT_FALSE(HasFatalFailure());
        device->SetPixelShader(copyPixel);
        device->SetTexture(imageSampler, image);
        // With a one-to-one mapping, linear filtering mixes neighbours unless each sample falls
        // exactly on a texel centre.
        device->SetSamplerState(imageSampler, D3DSAMP_MINFILTER, c.filter);
        device->SetSamplerState(imageSampler, D3DSAMP_MAGFILTER, c.filter);
        // Clamping keeps samples at the edges from wrapping to the opposite side.
        device->SetSamplerState(imageSampler, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(imageSampler, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        const float w = float(c.width);
        const float h = float(c.height);
        if (c.halfPixelCorners) {
            // The left edge at x = -0.5 gets u = 0, so pixel x, centred at x, gets u = (x + 0.5) /
            // width; with width 16, pixel 3 samples u = 3.5 / 16, the centre of texel 3.
            drawRect({-0.5f, -0.5f, w - 0.5f, h - 0.5f});
        } else {
            // Pixel x is centred on the whole number x, and u runs linearly from 0.5 / w at x = 0
            // to 1 + 0.5 / w at x = w, which again gives (x + 0.5) / w at each centre.
            drawRect({0, 0, w, h}, 1.0f, {0.5f / w, 0.5f / h, 1 + 0.5f / w, 1 + 0.5f / h});
        }
        // Unbound before image is released at the end of the iteration.
        device->SetTexture(imageSampler, nullptr);
        const std::vector<uint32_t> pixels = readBack(surface);
        ASSERT_EQ(pixels.size(), texels.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
            // Whole words are compared, so a mix with any neighbour or a changed alpha shows.
            EXPECT_EQ(pixels[i], texels[i]) << "pixel " << i % c.width << ", " << i / c.width;
        }
    }
}

}  // namespace
