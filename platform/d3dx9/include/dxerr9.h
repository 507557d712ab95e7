// Names of result codes.
#pragma once

#include "d3d9types.h"

// The name of a result code ("D3DERR_DEVICELOST"), "Unknown" for others.
const char* DXGetErrorString9A(HRESULT result);
