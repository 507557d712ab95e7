// Shader combinations: one generated vertex and pixel program per ordered
// list of shaders, cached by key and bound for each draw.
#pragma once

#include "veskrender/shader/HighLevelShader.h"
#include "veskrender/shader/ShaderKey.h"

#include <string>
#include <vector>

class Shader;
class StreamFormat;
struct ShaderInputList;

class ShaderCombo {
public:
    ShaderCombo(const ShaderKey& key, bool validInitially);
    ~ShaderCombo() = default;
    ShaderCombo(const ShaderCombo&) = delete;
    ShaderCombo& operator=(const ShaderCombo&) = delete;

    // "[ detail, unknown:foo ]", with "ERROR: " first when invalid.
    std::string name() const;
    // Binds the programs, stream format, constants and textures for a draw.
    void apply(const ShaderInputList& inputs, ShaderCombo* replacedCombo);
    bool usesShader(const Shader* shader) const;

    bool isValid() const { return valid; }
    bool cullsFaces() const { return cullFaces; }
    bool cachesVertices() const { return cacheVertices; }
    bool hasVertexNormal() const { return vertexNormal; }

    std::vector<Shader*> fragments;
    std::vector<std::string> names;
    std::vector<int> fragmentOffsets;
    StreamFormat* streamFormat = nullptr;
    VertexShader vertexShader;
    PixelShader pixelShader;
    bool valid = true;
    bool cullFaces = true;
    bool cacheVertices = true;
    bool vertexNormal = false;
    bool hasDrawParameters = false;
    DefineTable defines;

private:
    bool compile(const ShaderKey& key);
    void reportShaderError(const HighLevelShader& program, const char* section) const;
};

// The cached combination of an equal key, else a new cached one (also when
// it failed to build).
ShaderCombo* getShaderCombo(const ShaderKey& key, bool validInitially);
// Binds the key's combination, or the "error" combination when it is invalid.
ShaderCombo* selectShaderCombo(const ShaderKey& key, const ShaderInputList& inputs);
void unbindShaderCombo();
// Every cached combination sorted by name, case-insensitively.
std::vector<ShaderCombo*> listShaderCombos();
// Deletes every combination and stream format.
void destroyShaderRegistries();
void initShaderSystem();
