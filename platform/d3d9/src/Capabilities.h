#pragma once

#include "d3d9.h"

namespace d3d9gl {

// Vertex and pixel shader version 2.0, one adapter.
void fillCapabilities(D3DCAPS9& caps, D3DDEVTYPE type);
UINT availableTextureMemory();

} // namespace d3d9gl
