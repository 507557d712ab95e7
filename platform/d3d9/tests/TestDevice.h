// Helpers shared by the device tests.
#pragma once

#include "d3d9.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace d3d9test {

// Holds one reference to a COM-style object.
template <typename T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    // Copying is deleted because each copy would release the same reference again.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { reset(); }
    void reset()
    {
        if (p) {
            p->Release();
        }
        p = nullptr;
    }
    T* operator->() const { return p; }
    // Lets &ref serve as the out-parameter of creation and Get calls, which store their reference
    // in p.
    T** operator&() { return &p; }
    // Converts to the raw pointer where the API takes T*; the reference stays owned here.
    operator T*() const { return p; }
};

inline D3DPRESENT_PARAMETERS parameters(UINT width, UINT height)
{
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.Windowed = TRUE;
    // Asks for a 24-bit depth, 8-bit stencil buffer and for presentation without waiting for the
    // vertical blank.
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

// The pixels of an A8R8G8B8 surface, row by row.
inline std::vector<uint32_t> readBack(IDirect3DDevice9* device, IDirect3DSurface9* surface)
{
    std::vector<uint32_t> pixels;
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(surface->GetDesc(&desc), D3D_OK);
    Ref<IDirect3DSurface9> memory;
    // Default-pool render targets cannot be locked, so the pixels are first copied into a lockable
    // system-memory surface of the same size.
    EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &memory,
                                                  nullptr),
              D3D_OK);
    // On failure the result is empty, which callers notice by its size.
    if (!memory.p || device->GetRenderTargetData(surface, memory) != D3D_OK) {
        ADD_FAILURE() << "GetRenderTargetData failed";
        return pixels;
    }
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(memory->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Rows start Pitch bytes apart; only the first Width words of each row are kept.
    for (UINT y = 0; y < desc.Height; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * UINT(locked.Pitch));
        pixels.insert(pixels.end(), row, row + desc.Width);
    }
    memory->UnlockRect();
    return pixels;
}

} // namespace d3d9test
