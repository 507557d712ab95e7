// Half-precision floats: IEEE binary16 stored in 16 bits.
#pragma once

#include "d3d9types.h"

struct D3DXFLOAT16 {
    WORD value;
};

// Converts count floats to halves, rounding to nearest even; values beyond the
// half range become infinities, NaNs stay NaNs. Returns out.
D3DXFLOAT16* D3DXFloat32To16Array(D3DXFLOAT16* out, const FLOAT* in, UINT count);

// Converts count halves to floats exactly. Returns out.
FLOAT* D3DXFloat16To32Array(FLOAT* out, const D3DXFLOAT16* in, UINT count);
