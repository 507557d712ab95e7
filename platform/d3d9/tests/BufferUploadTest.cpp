// What the OpenGL device draws from vertex and index buffers locked and
// written piecemeal: read back from a render target, every pixel must show
// the data last written, never an older copy.
#include "TestDevice.h"
#include "d3d9platform.h"
#include "d3d9shaderblob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace {

using d3d9test::parameters;
using d3d9test::Ref;

// A 16x16 target split into a 4x4 grid of cells of 4x4 pixels.
constexpr int kSide = 16;
constexpr int kCells = 4;

struct Vertex {
    float x, y;
    D3DCOLOR colour;
};
static_assert(sizeof(Vertex) == 12);

struct Corners {
    Vertex v[4]; // low x low y, high x low y, low x high y, high x high y
};

Corners cornersOf(int cell, D3DCOLOR colour)
{
    const float x0 = -1.0f + 0.5f * float(cell % kCells);
    const float y0 = -1.0f + 0.5f * float(cell / kCells);
    return {{{x0, y0, colour}, {x0 + 0.5f, y0, colour}, {x0, y0 + 0.5f, colour}, {x0 + 0.5f, y0 + 0.5f, colour}}};
}

// Two triangles covering a cell.
void writeQuad(void* out, int cell, D3DCOLOR colour)
{
    const Corners c = cornersOf(cell, colour);
    const Vertex list[6] = {c.v[0], c.v[1], c.v[2], c.v[2], c.v[1], c.v[3]};
    std::memcpy(out, list, sizeof(list));
}

std::vector<DWORD> program(DWORD version, std::vector<d3d9gl::ShaderInput> inputs, const char* glsl)
{
    d3d9gl::ShaderBlob blob;
    blob.version = version;
    blob.inputs = std::move(inputs);
    blob.glsl = glsl;
    return d3d9gl::encodeShaderBlob(blob);
}

class BufferUpload : public ::testing::Test {
protected:
    void SetUp() override
    {
        d3d.p = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d.p, nullptr);
        window = d3d9::makeWindowHandle();
        d3d9::registerPresenter(window, [](const d3d9::PresentedImage&) {}, [](int& w, int& h) {
            w = kSide;
            h = kSide;
        });
        D3DPRESENT_PARAMETERS pp = parameters(0, 0);
        pp.hDeviceWindow = window;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &device), D3D_OK);

        const std::vector<DWORD> vertex = program(
            D3DVS_VERSION(2, 0), {{D3DDECLUSAGE_POSITION, 0, 0}, {D3DDECLUSAGE_COLOR, 0, 1}},
            "#version 450\n"
            "layout(location = 0) in vec2 position;\n"
            "layout(location = 1) in vec4 colour;\n"
            "layout(location = 0) out vec4 shade;\n"
            "out gl_PerVertex { vec4 gl_Position; };\n"
            // y turned over here, as the compiler's hook does for HLSL programs.
            "void main() { gl_Position = vec4(position.x, -position.y, 0.0, 1.0); shade = colour; }\n");
        const std::vector<DWORD> pixel = program(D3DPS_VERSION(2, 0), {},
                                                 "#version 450\n"
                                                 "layout(location = 0) in vec4 shade;\n"
                                                 "layout(location = 0) out vec4 colour;\n"
                                                 "void main() { colour = shade; }\n");
        ASSERT_EQ(device->CreateVertexShader(vertex.data(), &vertexShader), D3D_OK);
        ASSERT_EQ(device->CreatePixelShader(pixel.data(), &pixelShader), D3D_OK);
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 8, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
            D3DDECL_END()};
        ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        makeTarget();
        bindPipeline();
    }
    void TearDown() override { d3d9::unregisterPresenter(window); }

    void makeTarget()
    {
        ASSERT_EQ(device->CreateTexture(kSide, kSide, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                        &target, nullptr),
                  D3D_OK);
        ASSERT_EQ(target->GetSurfaceLevel(0, &targetSurface), D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(0, targetSurface), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    }

    void bindPipeline()
    {
        device->SetVertexShader(vertexShader);
        device->SetPixelShader(pixelShader);
        device->SetVertexDeclaration(declaration);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    }

    // Every pixel is the colour of its cell, black where none was drawn.
    void expectCells(const std::map<int, D3DCOLOR>& cells)
    {
        Ref<IDirect3DSurface9> memory;
        ASSERT_EQ(device->CreateOffscreenPlainSurface(kSide, kSide, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &memory,
                                                      nullptr),
                  D3D_OK);
        ASSERT_EQ(device->GetRenderTargetData(targetSurface, memory), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(memory->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        int wrong = 0;
        for (int y = 0; y < kSide; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                                y * locked.Pitch);
            for (int x = 0; x < kSide; ++x) {
                // Clip-space y points up, image rows go down.
                const auto found = cells.find((kCells - 1 - y / 4) * kCells + x / 4);
                const uint32_t expected = found == cells.end() ? 0xFF000000u : found->second;
                if (row[x] != expected && wrong++ < 8) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << row[x] << " instead of "
                                  << expected;
                }
            }
        }
        memory->UnlockRect();
        EXPECT_EQ(wrong, 0);
    }

    Ref<IDirect3D9> d3d;
    Ref<IDirect3DDevice9> device;
    HWND window = nullptr;
    Ref<IDirect3DVertexShader9> vertexShader;
    Ref<IDirect3DPixelShader9> pixelShader;
    Ref<IDirect3DVertexDeclaration9> declaration;
    Ref<IDirect3DTexture9> target;
    Ref<IDirect3DSurface9> targetSurface;
};

constexpr UINT kBufferBytes = 64 * 1024;

// A streaming buffer locked from where the last draw ended to its end (or for
// just the quad), written at the start of the lock, drawn, and wrapped with a
// discard. Stale bytes would draw an earlier cell, or nothing.
TEST_F(BufferUpload, StreamedQuadsDrawWhatWasLastWritten)
{
    struct Step {
        UINT offset;
        UINT size; // 0: to the end of the buffer
        DWORD flags;
        int cell;
        D3DCOLOR colour;
    };
    const UINT nearEnd = (kBufferBytes / sizeof(Vertex) - 6) * sizeof(Vertex);
    const Step steps[] = {
        {0, 0, D3DLOCK_DISCARD, 0, 0xFF102030},
        {72, 0, D3DLOCK_NOOVERWRITE, 1, 0xFF405060},
        {1200, 0, D3DLOCK_NOOVERWRITE, 2, 0xFF708090},
        {1272, 72, D3DLOCK_NOOVERWRITE, 3, 0xFFA0B0C0},
        {nearEnd, 0, D3DLOCK_NOOVERWRITE, 4, 0xFFD0E0F0},
        {0, 0, D3DLOCK_DISCARD, 5, 0xFF01FF02},  // wraps over cell 0's quad
        {72, 0, D3DLOCK_NOOVERWRITE, 6, 0xFFFF0304}, // over cell 1's
        {72, 72, 0, 7, 0xFF0506FF},                 // rewrites a quad already drawn
        {1200, 0, D3DLOCK_NOOVERWRITE, 8, 0xFF7F7F7F}, // over cell 2's, written before the discard
    };
    Ref<IDirect3DVertexBuffer9> buffer;
    ASSERT_EQ(device->CreateVertexBuffer(kBufferBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                         &buffer, nullptr),
              D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer, 0, sizeof(Vertex)), D3D_OK);
    std::map<int, D3DCOLOR> drawn;
    for (const Step& step : steps) {
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(step.offset, step.size, &data, step.flags), D3D_OK);
        writeQuad(data, step.cell, step.colour);
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, step.offset / sizeof(Vertex), 2), D3D_OK);
        drawn[step.cell] = step.colour;
    }
    expectCells(drawn);
}

// Quads of four corners drawn through six indices, each with its own base
// vertex and first index, in 16- and 32-bit indices.
TEST_F(BufferUpload, IndexedQuadsWithBaseVertexDrawWhatWasLastWritten)
{
    struct Step {
        UINT firstVertex; // where the corners go
        UINT firstIndex;
        DWORD flags; // for both buffers
        UINT lowestIndex; // the corners' indices start here
        UINT vertexRange; // what the caller says the draw uses
        int cell;
        D3DCOLOR colour;
    };
    const Step steps[] = {
        {0, 0, D3DLOCK_DISCARD, 0, 4, 0, 0xFF112233},
        {4, 6, D3DLOCK_NOOVERWRITE, 2, 4, 1, 0xFF445566},
        {40, 30, D3DLOCK_NOOVERWRITE, 1, 4, 2, 0xFF778899},
        {0, 0, D3DLOCK_DISCARD, 0, 4, 3, 0xFFAABBCC},
        {4, 6, D3DLOCK_NOOVERWRITE, 3, 4, 4, 0xFFDDEEFF},
        {60, 36, D3DLOCK_NOOVERWRITE, 0, 1, 5, 0xFF00FF00}, // a range given too small
    };
    for (const D3DFORMAT format : {D3DFMT_INDEX16, D3DFMT_INDEX32}) {
        SCOPED_TRACE(format);
        const UINT indexSize = format == D3DFMT_INDEX16 ? 2 : 4;
        Ref<IDirect3DVertexBuffer9> vertices;
        Ref<IDirect3DIndexBuffer9> indices;
        ASSERT_EQ(device->CreateVertexBuffer(kBufferBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                             &vertices, nullptr),
                  D3D_OK);
        ASSERT_EQ(device->CreateIndexBuffer(4096, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, format, D3DPOOL_DEFAULT,
                                            &indices, nullptr),
                  D3D_OK);
        ASSERT_EQ(device->SetStreamSource(0, vertices, 0, sizeof(Vertex)), D3D_OK);
        ASSERT_EQ(device->SetIndices(indices), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
        std::map<int, D3DCOLOR> drawn;
        for (const Step& step : steps) {
            void* data = nullptr;
            ASSERT_EQ(vertices->Lock(step.firstVertex * sizeof(Vertex), 0, &data, step.flags), D3D_OK);
            const Corners corners = cornersOf(step.cell, step.colour);
            std::memcpy(data, corners.v, sizeof(corners.v));
            ASSERT_EQ(vertices->Unlock(), D3D_OK);

            ASSERT_EQ(indices->Lock(step.firstIndex * indexSize, 0, &data, step.flags), D3D_OK);
            const UINT order[6] = {0, 1, 2, 2, 1, 3};
            for (int i = 0; i < 6; ++i) {
                const uint32_t index = step.lowestIndex + order[i];
                std::memcpy(static_cast<uint8_t*>(data) + i * indexSize, &index, indexSize); // little-endian
            }
            ASSERT_EQ(indices->Unlock(), D3D_OK);

            const INT base = INT(step.firstVertex) - INT(step.lowestIndex);
            ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, base, step.lowestIndex, step.vertexRange,
                                                   step.firstIndex, 2),
                      D3D_OK);
            drawn[step.cell] = step.colour;
        }
        expectCells(drawn);
    }
}

// A buffer written while the device is lost (its draws do nothing) draws the
// new data once the device is reset.
TEST_F(BufferUpload, WritesWhileLostReachTheDrawsAfterReset)
{
    Ref<IDirect3DVertexBuffer9> buffer;
    ASSERT_EQ(device->CreateVertexBuffer(6 * sizeof(Vertex), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer, nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    writeQuad(data, 0, 0xFF204060);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer, 0, sizeof(Vertex)), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    expectCells({{0, 0xFF204060}});

    ASSERT_TRUE(d3d9::simulateDeviceLoss(device, 0));
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    writeQuad(data, 9, 0xFF6080A0);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    ASSERT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    targetSurface.reset();
    target.reset();
    D3DPRESENT_PARAMETERS pp = parameters(kSide, kSide);
    pp.hDeviceWindow = window;
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    makeTarget();
    bindPipeline();
    ASSERT_EQ(device->SetStreamSource(0, buffer, 0, sizeof(Vertex)), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    expectCells({{9, 0xFF6080A0}});
}

} // namespace
