// The Direct3D 9 extension layer: half floats, HLSL compilation, effects.
#pragma once

#include "d3d9.h"
#include "d3dx9effect.h"
#include "d3dx9math.h"
#include "d3dx9shader.h"

#define D3DXERR_INVALIDDATA MAKE_D3DHRESULT(2905)
