// The per-draw values of the fragments of a combination.
#pragma once

#include "scene/model/AttribTable.h"

class Texture;

struct ShaderInput {
    static constexpr int textureCapacity = 16;

    ShaderInput() = default;
    ShaderInput(const StringAttribTable* strings, const NumberAttribTable* numbers)
        : stringAttributes(strings), numberAttributes(numbers)
    {
    }
    ShaderInput(Texture* texture, const StringAttribTable* strings, const NumberAttribTable* numbers)
        : stringAttributes(strings), numberAttributes(numbers), textureCount(1)
    {
        textures[0] = texture;
    }
    ~ShaderInput() { textureCount = 0; }

    int layerGroup = -1;
    int layer = -1;
    const StringAttribTable* stringAttributes = nullptr;
    const NumberAttribTable* numberAttributes = nullptr;
    Texture* textures[textureCapacity] = {};
    int textureCount = 0;
};

struct ShaderInputList {
    static constexpr int capacity = 16;

    ~ShaderInputList() { count = 0; }

    // Does nothing once the list holds sixteen inputs.
    void add(const ShaderInput* input)
    {
        if (count < capacity) {
            inputs[count++] = input;
        }
    }

    const ShaderInput* inputs[capacity] = {};
    int count = 0;
};

// The input of every fragment beyond a list's count: no tables, no texture.
extern const ShaderInput defaultShaderInput;
// The list the "error" fallback is applied with.
extern const ShaderInputList emptyShaderInputList;
