// The interned name tables of the shader system, each ended by id 0.
#pragma once

#include <cstdint>

// Parameter sources: 0 "null", 1 "mappable", ... 27 "texture7".
const int32_t* shaderSourceNames();
// The HLSL type of each source ("null" for per-draw sources).
const int32_t* shaderSourceTypes();
// "none", "float", "int", "bool".
const int32_t* registerTypeNames();
// "texture", "cubemap", "volume".
const int32_t* textureTypeNames();

namespace ShaderSource {
enum : int {
    Null = 0,
    Mappable = 1,
    Internal = 2,
    LumParam = 3,
    ViewParam = 4,
    Trans = 5,
    View = 6,
    Proj = 7,
    TransViewProj = 8,
    NormalTrans = 9,
    FirstVector = 10,
    LastVector = 19,
    Texture0 = 20,
    Texture7 = 27,
    Count = 28,
};
}
