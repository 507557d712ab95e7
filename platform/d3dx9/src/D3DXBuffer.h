#pragma once

#include "d3dx9shader.h"

#include <string>

namespace d3dx9 {

ID3DXBuffer* makeBuffer(const void* data, size_t size);
// A buffer holding the text and its terminating zero.
ID3DXBuffer* makeTextBuffer(const std::string& text);

} // namespace d3dx9
