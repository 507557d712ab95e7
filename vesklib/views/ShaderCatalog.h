#pragma once

#include "scene/base/StringToken.h"

#include <vector>

class LumParameter;
class TexChunk;

// What the views need to know of one registered shader.
struct ShaderSummary {
    struct TextureInput {
        StringToken name;
        int kind = 0; // 0 texture, 1 cube map, 2 volume
    };

    StringToken name;
    StringToken group;      // its string attribute "group"
    bool mappable = false;  // its string attribute "mappable" is set
    std::vector<StringToken> vertexInputs;
    std::vector<LumParameter*> materialParameters;
    std::vector<TextureInput> textures;
};

// The renderer sits above this library, so the application hands the views
// its shader registry through these functions. Unset, there are no shaders
// and a texture's kind comes from its "_cubemap" and "_volume" attributes.
struct ShaderCatalog {
    // Registered shaders sorted by name, case-insensitively.
    std::vector<ShaderSummary> (*list)() = nullptr;
    // False when no shader has the name.
    bool (*find)(StringToken name, ShaderSummary& out) = nullptr;
    // The kind of the texture's device texture.
    int (*textureKind)(TexChunk* texture) = nullptr;
};

void setShaderCatalog(const ShaderCatalog& catalog);
std::vector<ShaderSummary> listViewShaders();
bool findViewShader(StringToken name, ShaderSummary& out);
int viewTextureKind(TexChunk* texture);
