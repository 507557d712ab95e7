#pragma once

#include "d3d9.h"

#include <cstdint>

namespace d3d9gl {

// Vertex and pixel shader version 2.0, one adapter.
void fillCapabilities(D3DCAPS9& caps, D3DDEVTYPE type);
UINT availableTextureMemory();
// The driver's free-memory figure in KiB as bytes, at most UINT_MAX.
UINT textureMemoryFromKilobytes(int32_t kilobytes);

} // namespace d3d9gl
