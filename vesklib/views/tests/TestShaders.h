/*
 * Puts test-made shaders into the renderer's registry and removes their entries on destruction;
 * the vector of unique_ptr owns each Shader, so every registered pointer stays valid until the
 * destructor runs.
 */
#pragma once

#include "veskrender/shader/Shader.h"
#include "veskrender/shader/ShaderRegistry.h"

#include "scene/base/StringToken.h"

#include <memory>
#include <vector>

// Shaders in the renderer's registry for as long as this lives.
class RegisteredShaders {
public:
    RegisteredShaders() = default;
    RegisteredShaders(const RegisteredShaders&) = delete;
    RegisteredShaders& operator=(const RegisteredShaders&) = delete;
    ~RegisteredShaders()
    {
        for (const auto& shader : m_shaders)
            removeShaderEntries(shader.get());
    }

    // The returned reference stays valid after later adds, because each Shader lives on the heap
    // and only the owning pointers move when the vector grows.
    Shader& add(const char* name)
    {
        m_shaders.push_back(std::make_unique<Shader>(StringToken(name).id()));
        registerShader(m_shaders.back().get());
        return *m_shaders.back();
    }

private:
    std::vector<std::unique_ptr<Shader>> m_shaders;
};
