// Rewrites Direct3D 9 HLSL into the form that glslang's HLSL front end
// accepts with Direct3D 9 meaning: mutable globals become static, untyped
// samplers get the type of their lookups, each constant is pinned to its own
// register, and effect-only syntax is removed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace d3dx9 {

enum class RegisterSet { Bool, Int4, Float4, Sampler };

enum class ConstantKind { Scalar, Vector, MatrixRows, MatrixColumns, Sampler1D, Sampler2D, Sampler3D, SamplerCube };

enum class ScalarType { Bool, Int, Float };

struct ConstantSlot {
    std::string name;
    RegisterSet set = RegisterSet::Float4;
    ConstantKind kind = ConstantKind::Scalar;
    ScalarType type = ScalarType::Float;
    unsigned registerIndex = 0; // within the set
    unsigned registerCount = 1;
    unsigned rows = 1;
    unsigned columns = 1;
    unsigned elements = 1; // 1 for a non-array
};

struct DialectResult {
    std::string text;
    std::vector<ConstantSlot> constants;
    std::string messages; // non-empty means the source is refused
};

// The texture type of untyped samplers by name, given by the caller; a
// sampler not listed takes the type of its lookups.
using SamplerTypes = std::map<std::string, ConstantKind>;

DialectResult rewriteHlsl(std::string_view source, bool vertexStage, const SamplerTypes& samplerTypes = {});

// Offset of a register of a set in the stage's uniform block of float4 registers.
unsigned uniformRegister(const ConstantSlot& slot);

} // namespace d3dx9
