/*
 * Interns the shader system's fixed name lists into StringToken ids on first use and hands out
 * pointers to these ids. The tables are read by index, or searched up to their terminating 0 as
 * parseEnumName does. Static assertions keep the source tables the same length as the ShaderSource
 * enum, so an index such as ShaderSource::Trans (5) reaches "Trans" in one table and "float4x4" in
 * the other.
 */
#include "veskrender/shader/ShaderTables.h"

#include "scene/base/StringToken.h"

#include <array>
#include <string>

namespace {

template <size_t N>
std::array<int32_t, N + 1> intern(const char* const (&texts)[N])
{
    // Value-initialisation leaves the extra last slot at 0, and that slot is the terminator the
    // searches stop at.
    std::array<int32_t, N + 1> ids{};
    for (size_t i = 0; i < N; ++i) {
        ids[i] = StringToken(texts[i]).id();
    }
    return ids;
}

// Positions must match the ShaderSource enum. For example, index 20 is "texture0", which is
// Texture0.
constexpr const char* sourceNames[] = {
    "null",           "mappable",          "internal",          "lum_param",        "view_param",
    "Trans",          "View",              "Proj",              "TransViewProj",    "NormalTrans",
    "WorldCameraPos", "WorldCameraRight",  "WorldCameraFront",  "WorldCameraUp",    "ObjectCameraPos",
    "ObjectCameraRight", "ObjectCameraFront", "ObjectCameraUp", "WorldLightDir",    "ObjectLightDir",
    "texture0",       "texture1",          "texture2",          "texture3",         "texture4",
    "texture5",       "texture6",          "texture7",
};

// Runs in step with sourceNames. "null" marks the sources that have no built-in HLSL type.
constexpr const char* sourceTypes[] = {
    "null",     "null",     "null",     "null",     "null",     "float4x4", "float4x4", "float4x4", "float4x4", "float3x3",
    "float3",   "float3",   "float3",   "float3",   "float3",   "float3",   "float3",   "float3",   "float3",   "float3",
    "null",     "null",     "null",     "null",     "null",     "null",     "null",     "null",
};

constexpr const char* registerTypes[] = {"none", "float", "int", "bool"};
constexpr const char* textureTypes[] = {"texture", "cubemap", "volume"};

// These checks fail the build if an entry is added to or removed from either table without also
// changing ShaderSource::Count.
static_assert(std::size(sourceNames) == ShaderSource::Count);
static_assert(std::size(sourceTypes) == ShaderSource::Count);

} // namespace

const int32_t* shaderSourceNames()
{
    // The array is static, so the returned pointer stays valid for the rest of the program.
    static const auto ids = intern(sourceNames);
    return ids.data();
}

const int32_t* shaderSourceTypes()
{
    // "null" repeats, so this table is read by index, never searched.
    static const auto ids = intern(sourceTypes);
    return ids.data();
}

const int32_t* registerTypeNames()
{
    static const auto ids = intern(registerTypes);
    return ids.data();
}

const int32_t* textureTypeNames()
{
    static const auto ids = intern(textureTypes);
    return ids.data();
}
