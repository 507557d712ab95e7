// The messages between a program and its HLSL compiler process: a request
// (profile, entry point, sampler types, source) and the compiled result,
// each sent as a 32-bit length followed by that many bytes.
#pragma once

#include "HlslCompiler.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace d3dx9 {

struct CompileRequest {
    std::string profile;
    std::string entryPoint;
    SamplerTypes samplerTypes;
    std::string source;
};

// A message larger than this is refused by either side.
constexpr uint32_t kMaxCompileMessage = 64u << 20;

std::string encodeRequest(const CompileRequest& request);
bool decodeRequest(std::string_view bytes, CompileRequest& request);

std::string encodeResult(const CompiledShader& result);
bool decodeResult(std::string_view bytes, CompiledShader& result);

// The 4-byte length that precedes each message.
std::string lengthPrefix(size_t length);
uint32_t readLengthPrefix(const char* bytes);

} // namespace d3dx9
