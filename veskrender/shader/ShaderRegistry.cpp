/*
 * Maps shader name ids to shaders and lists them. The map is created on the first registration and
 * never owns the shaders. Lookups and removals before any registration find nothing. The retiring
 * hook is stored alone here; shadersRetiring runs it when set and does nothing otherwise.
 */
#include "veskrender/shader/ShaderRegistry.h"

#include "veskrender/shader/Shader.h"

#include "scene/base/StringToken.h"

#include <algorithm>
#include <map>
#include <strings.h>
#include <utility>

namespace {

// Made by the first registration; it does not own the shaders.
std::map<int32_t, Shader*>* shaderRegistry = nullptr;

std::function<void()>& retiringHook()
{
    // A function-local static is constructed on first use, so setting the hook works whenever it
    // is called.
    static std::function<void()> hook;
    return hook;
}

} // namespace

void registerShader(Shader* shader)
{
    if (!shaderRegistry) {
        shaderRegistry = new std::map<int32_t, Shader*>;
    }
    (*shaderRegistry)[shader->name] = shader;
}

void removeShaderEntries(Shader* shader)
{
    if (shaderRegistry) {
        // Every entry that holds this pointer is erased, under whatever id it is stored.
        std::erase_if(*shaderRegistry, [&](const auto& entry) { return entry.second == shader; });
    }
}

Shader* findShader(int32_t name)
{
    if (!shaderRegistry) {
        return nullptr;
    }
    const auto it = shaderRegistry->find(name);
    return it == shaderRegistry->end() ? nullptr : it->second;
}

std::vector<Shader*> listShaders()
{
    std::vector<Shader*> shaders;
    if (shaderRegistry) {
        for (const auto& entry : *shaderRegistry) {
            shaders.push_back(entry.second);
        }
    }
    // The stable sort keeps shaders with case-insensitively equal names in id order.
    std::stable_sort(shaders.begin(), shaders.end(), [](const Shader* a, const Shader* b) {
        return strcasecmp(StringToken::textOf(a->name).c_str(), StringToken::textOf(b->name).c_str()) < 0;
    });
    return shaders;
}

void setShadersRetiringHook(std::function<void()> hook)
{
    retiringHook() = std::move(hook);
}

void shadersRetiring()
{
    if (retiringHook()) {
        retiringHook()();
    }
}
