/*
 * Keeps the texture types in one process-wide list in registration order. Lookups are linear by
 * name, and registering a known name overwrites its rows in place, so its position stays.
 */
#include "vesklib/views/TextureTypeRegistry.h"

#include <utility>

namespace {

using TextureTypes = std::vector<std::pair<std::string, std::vector<LumParameter*>>>;

TextureTypes& textureTypes()
{
    static TextureTypes types;
    return types;
}

} // namespace

void registerTextureType(const std::string& name, const std::vector<LumParameter*>& parameters)
{
    for (auto& [known, rows] : textureTypes()) {
        if (known == name) {
            rows = parameters;
            return;
        }
    }
    // Growing the vector here can move the stored rows, so pointers returned earlier by
    // textureTypeParameters may no longer point at them.
    textureTypes().emplace_back(name, parameters);
}

std::vector<std::string> registeredTextureTypeNames()
{
    std::vector<std::string> names;
    for (const auto& entry : textureTypes())
        names.push_back(entry.first);
    return names;
}

const std::vector<LumParameter*>* textureTypeParameters(const std::string& name)
{
    // The returned pointer points into the list itself rather than at a copy.
    for (const auto& [known, rows] : textureTypes())
        if (known == name)
            return &rows;
    return nullptr;
}
