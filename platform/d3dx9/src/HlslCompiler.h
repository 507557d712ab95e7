// HLSL to the device's byte code: the dialect pass, glslang to SPIR-V and
// SPIRV-Cross to GLSL 4.50, with the constants the program really uses.
#pragma once

#include "HlslDialect.h"
#include "d3d9types.h"

#include <string>
#include <string_view>
#include <vector>

namespace d3dx9 {

struct CompiledShader {
    bool ok = false;
    std::string messages;
    std::vector<DWORD> byteCode;
    DWORD version = 0;
    std::vector<ConstantSlot> constants;
};

CompiledShader compileHlsl(std::string_view source, std::string_view entryPoint, std::string_view profile,
                           const SamplerTypes& samplerTypes = {});

// Text listing of SPIR-V words; empty when it cannot be disassembled.
std::string disassembleSpirv(const std::vector<uint32_t>& words);

} // namespace d3dx9
