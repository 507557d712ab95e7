/*
 * Declares the factory that wraps compiler constant slots in an ID3DXConstantTable.
 */
#pragma once

#include "HlslDialect.h"
#include "d3dx9shader.h"

#include <vector>

namespace d3dx9 {

ID3DXConstantTable* makeConstantTable(DWORD version, const std::vector<ConstantSlot>& constants);

} // namespace d3dx9
