// The byte code that the shader compiler hands to CreateVertexShader and
// CreatePixelShader: a version token, then GLSL 4.50 text for the OpenGL
// back end, the SPIR-V it came from (for listings), and the vertex inputs.
#pragma once

#include "d3d9types.h"

#include <string>
#include <vector>

namespace d3d9gl {

// Names the back end relies on in the GLSL text.
inline constexpr const char* kVertexConstantBlock = "VeskVertexConstants";
inline constexpr const char* kPixelConstantBlock = "VeskPixelConstants";
inline constexpr const char* kPixelOffsetUniform = "vesk_PixelOffset";
inline constexpr const char* kAlphaTestUniform = "vesk_AlphaTest";

// Both stages keep their constants in one uniform block of float4 registers:
// float registers first, then the integer and the boolean registers.
constexpr UINT kIntRegisterBase = 256;
constexpr UINT kBoolRegisterBase = kIntRegisterBase + 16;
constexpr UINT kRegisterFileSize = kBoolRegisterBase + 16;
constexpr UINT kVertexConstantBinding = 0;
constexpr UINT kPixelConstantBinding = 1;
// Texture units: pixel samplers 0..15, vertex samplers after them.
constexpr UINT kVertexSamplerUnitBase = 16;

struct ShaderInput {
    BYTE usage;      // D3DDECLUSAGE
    BYTE usageIndex;
    BYTE location;
};

struct ShaderBlob {
    DWORD version = 0; // D3DVS_VERSION or D3DPS_VERSION token
    bool writesPointSize = false;
    std::vector<ShaderInput> inputs;
    std::string glsl;
    std::vector<uint32_t> spirv;
};

std::vector<DWORD> encodeShaderBlob(const ShaderBlob& blob);

// Reads a blob; false when the words do not form one. maxWords bounds the
// read when the caller knows the size.
bool decodeShaderBlob(const DWORD* words, size_t maxWords, ShaderBlob& blob);

// Number of words of an encoded blob, 0 when it is not one.
size_t shaderBlobSize(const DWORD* words, size_t maxWords);

bool isVertexShaderVersion(DWORD version);
bool isPixelShaderVersion(DWORD version);

} // namespace d3d9gl
