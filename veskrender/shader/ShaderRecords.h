// The plain records of a shader description.
#pragma once

#include "scene/model/AttribTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ExpressionCondition;
class LumParameter;

using DefineTable = AttribTable<int>;

// A condition over defines; an empty text always holds.
struct ShaderCondition {
    std::string text;
    std::shared_ptr<const ExpressionCondition> condition;
    bool valid = true;

    bool holds(const DefineTable& defines) const;
};

struct ShaderVersion {
    ShaderCondition condition;
    std::string version;

    // The version text when the condition holds, else empty.
    std::string evaluate(const DefineTable& defines) const;
};

struct ShaderFragment {
    std::vector<ShaderVersion> versions;
    std::string text;
};

struct ShaderStageUse {
    ShaderCondition condition;
    int registerType = 0; // 0 none, 1 float, 2 int, 3 bool
};

struct ShaderParameter {
    // 1 mappable, 2 internal, 3 lum_param, 4 view_param, 5..19 built-in
    // matrices and vectors, 20..27 texture0..texture7.
    int sourceKind = 0;
    LumParameter* parameter = nullptr; // null for built-in sources
    ShaderStageUse vertexUse;
    ShaderStageUse pixelUse;
};

struct ShaderTextureUse {
    ShaderCondition condition;
    bool use = false;
};

struct ShaderTexture {
    int32_t name = 0;
    int type = 0; // 0 texture, 1 cubemap, 2 volume
    ShaderTextureUse vertexUse;
    ShaderTextureUse pixelUse;
    bool mappable = true;
    DefineTable requirements;
};

struct VertexInput {
    int32_t name = 0;
    int size = 1;
    int texture = 0;
    bool tangent = false;
    float min = 0.0f;
    float max = 1.0f;
};

struct ShaderInterpolator {
    int32_t name = 0;
    int size = 0; // 0 = colour
    ShaderCondition enable;
};

struct StreamElement {
    int32_t name = 0;
    int declarationType = 0;
    int usage = 0;
};

struct VertexLayoutEntry {
    int32_t name = 0;
    int kind = 0; // 1, 2, 3 floats, or 8: two texture coordinates, tangent, binormal
    int offset = 0;
};
