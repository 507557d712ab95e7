// One shader fragment as the shader system sees it: its interface as data,
// its HLSL sources and shader-model versions through virtual operations.
#pragma once

#include "veskrender/shader/ShaderRecords.h"

#include <string>
#include <vector>

class FaceChunk;
class GarbChunk;
class TessCache;
struct ShaderInput;
struct ShaderKey;

class Shader {
public:
    explicit Shader(int32_t name);
    virtual ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    virtual std::string vertexSource(const DefineTable& defines, const ShaderKey* key, int index) const;
    virtual std::string pixelSource(const DefineTable& defines, const ShaderKey* key, int index) const;
    virtual std::string vertexVersion(const DefineTable& defines, const ShaderKey* key, int index) const;
    virtual std::string pixelVersion(const DefineTable& defines, const ShaderKey* key, int index) const;
    // Writes this shader's part of n vertices at destination + offset + i * stride.
    virtual int writeVertices(FaceChunk* face, GarbChunk* garb, TessCache* cache, const ShaderInput& input, int n,
                              unsigned char* destination, const unsigned char* imageStart, int stride);
    virtual std::string vertexText() const;
    virtual std::string pixelText() const;
    virtual std::string fragmentText() const;

    // False when some interpolator exists under the defines.
    bool noInterpolatorEnabled(const DefineTable& defines) const;

    int32_t name = 0;
    DefineTable defines;
    float baseColor = -1.0f;
    float baseAlpha = -1.0f;
    std::vector<ShaderParameter> parameters;
    std::vector<ShaderTexture> textures;
    std::vector<VertexInput> vertexInputs;
    std::vector<StreamElement> streamElements;
    std::vector<ShaderInterpolator> interpolators;
    std::vector<VertexLayoutEntry> vertexLayout;
};

// Index of the name equal to text in a table of name ids ended by 0; the
// default for an empty text, and for an unknown one (with a warning when asked).
int parseEnumName(const std::string& text, const int32_t* names, int defaultIndex, bool warn);
