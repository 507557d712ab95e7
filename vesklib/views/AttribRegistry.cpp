/*
 * Holds process-wide registries in one function-local static. Renderer rows are kept per chunk
 * kind and appended on every registration. Texture types are an ordered list of name and rows;
 * registering a name again replaces its rows in place and keeps its first position. Texture
 * lookups scan that list in order.
 */
#include "vesklib/views/AttribRegistry.h"

namespace {

struct Registry {
    std::map<int32_t, std::vector<LumParameter*>> renderer;
    std::vector<std::pair<std::string, std::vector<LumParameter*>>> textureTypes;
};

Registry& registry()
{
    // Built on first use, so registrations made from other static initializers do not depend on
    // initialization order.
    static Registry r;
    return r;
}

} // namespace

void registerAttribParameter(int32_t kind, LumParameter* parameter)
{
    // Duplicates are not filtered: registering the same parameter twice for one kind lists it
    // twice.
    registry().renderer[kind].push_back(parameter);
}

const std::vector<LumParameter*>& attribParameters(int32_t kind)
{
    // A static empty vector lets an unknown kind return a reference without adding a map entry.
    static const std::vector<LumParameter*> none;
    const auto found = registry().renderer.find(kind);
    return found == registry().renderer.end() ? none : found->second;
}

void registerTextureType(const std::string& name, const std::vector<LumParameter*>& parameters)
{
    for (auto& [known, rows] : registry().textureTypes) {
        if (known == name) {
            rows = parameters;
            return;
        }
    }
    registry().textureTypes.emplace_back(name, parameters);
}

std::vector<std::string> textureTypeNames()
{
    std::vector<std::string> names;
    for (const auto& entry : registry().textureTypes)
        names.push_back(entry.first);
    return names;
}

const std::vector<LumParameter*>* textureTypeParameters(const std::string& name)
{
    for (const auto& [known, rows] : registry().textureTypes)
        if (known == name)
            return &rows;
    return nullptr;
}
