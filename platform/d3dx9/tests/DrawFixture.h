// A device with a small back buffer, programs compiled from HLSL, screen
// quads placed the Direct3D way, and render targets read back as words.
#pragma once

#include "CompiledPrograms.h"
#include "TestDevice.h"
#include "d3d9platform.h"
#include "d3dx9.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <vector>

namespace d3dtest {

using d3d9test::Ref;

// Position in clip space, then one float4 texture coordinate.
struct QuadVertex {
    float position[4];
    float coord[4];
};

using Coord = std::array<float, 4>;

// Corners in the order top-left, top-right, bottom-left, bottom-right.
using Corners = std::array<Coord, 4>;

// Passes the position through and hands TEXCOORD0 on unchanged.
inline const char* const kPassVertex = R"(
struct INPUT { float4 pos : POSITION0; float4 coord : TEXCOORD0; };
struct OUTPUT { float4 pos : POSITION; float4 coord : TEXCOORD0; };
OUTPUT main(const INPUT i)
{
	OUTPUT o = (OUTPUT)0;
	o.pos = i.pos;
	o.coord = i.coord;
	return o;
}
)";

class DrawFixture : public ::testing::Test {
protected:
    static constexpr UINT kBackBuffer = 8;

    void SetUp() override
    {
        d3d.p = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d.p, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = kBackBuffer;
        pp.BackBufferHeight = kBackBuffer;
        pp.SwapEffect = D3DSWAPEFFECT_COPY;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        pp.hDeviceWindow = d3d9::makeWindowHandle();
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &device),
                  D3D_OK);
        compile(kPassVertex, "vs_2_0", &passVertex);
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                              {0, 16, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                              D3DDECL_END()};
        ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    }

    template <typename Shader>
    void compile(const char* source, const char* profile, Shader** shader, ID3DXConstantTable** table = nullptr)
    {
        compileProgram(device, source, profile, shader, table);
    }

    // A vertex at screen position (x, y) of a width x height target, pixel
    // centres at whole numbers, y down.
    static QuadVertex screenVertex(float x, float y, float z, UINT width, UINT height, const Coord& coord = {})
    {
        return QuadVertex{{2.0f * x / float(width) - 1.0f, 1.0f - 2.0f * y / float(height), z, 1.0f},
                          {coord[0], coord[1], coord[2], coord[3]}};
    }

    // Two clockwise triangles covering the whole target, the coordinates
    // given at its outer corners.
    static std::vector<QuadVertex> fullQuad(UINT width, UINT height, const Corners& corners, float z = 0.0f)
    {
        const float right = float(width) - 0.5f;
        const float bottom = float(height) - 0.5f;
        const QuadVertex tl = screenVertex(-0.5f, -0.5f, z, width, height, corners[0]);
        const QuadVertex tr = screenVertex(right, -0.5f, z, width, height, corners[1]);
        const QuadVertex bl = screenVertex(-0.5f, bottom, z, width, height, corners[2]);
        const QuadVertex br = screenVertex(right, bottom, z, width, height, corners[3]);
        return {tl, tr, bl, tr, br, bl};
    }

    // Draws a triangle list with the pass-through vertex program.
    void drawTriangles(const std::vector<QuadVertex>& vertices, IDirect3DPixelShader9* pixel)
    {
        ASSERT_EQ(vertices.size() % 3, 0u);
        device->SetVertexDeclaration(declaration);
        device->SetVertexShader(passVertex);
        device->SetPixelShader(pixel);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(vertices.size() / 3), vertices.data(),
                                          sizeof(QuadVertex)),
                  D3D_OK);
    }

    // The pixels of an A8R8G8B8 render target, row by row.
    std::vector<uint32_t> readBack(IDirect3DSurface9* surface) { return d3d9test::readBack(device, surface); }

    Ref<IDirect3D9> d3d;
    Ref<IDirect3DDevice9> device;
    Ref<IDirect3DVertexShader9> passVertex;
    Ref<IDirect3DVertexDeclaration9> declaration;
    Ref<IDirect3DSurface9> backBuffer;
};

// Largest difference of one channel between two A8R8G8B8 words.
inline int channelDistance(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        largest = std::max(largest, d < 0 ? -d : d);
    }
    return largest;
}

} // namespace d3dtest
