#include "vesklib/views/AttribRegistry.h"

namespace {

struct Registry {
    std::map<int32_t, std::vector<LumParameter*>> renderer;
    std::map<int32_t, std::vector<LumParameter*>> plugin;
    std::map<std::string, std::string> instanceNames;
    std::set<std::string> noDefaults;
    std::map<std::string, std::vector<LumParameter*>> instanceParameters;
    std::vector<std::pair<std::string, std::vector<LumParameter*>>> textureTypes;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

void registerAttribParameter(int32_t kind, LumParameter* parameter, AttribSource source)
{
    auto& table = source == AttribSource::renderer ? registry().renderer : registry().plugin;
    table[kind].push_back(parameter);
}

const std::vector<LumParameter*>& attribParameters(int32_t kind, AttribSource source)
{
    static const std::vector<LumParameter*> none;
    const auto& table = source == AttribSource::renderer ? registry().renderer : registry().plugin;
    auto found = table.find(kind);
    return found == table.end() ? none : found->second;
}

void registerAttribInstanceFile(const std::string& key, const std::string& name, bool noDefaults)
{
    registry().instanceNames[key] = name;
    if (noDefaults)
        registry().noDefaults.insert(name);
}

void registerInstanceParameter(const std::string& name, LumParameter* parameter)
{
    registry().instanceParameters[name].push_back(parameter);
}

const std::vector<LumParameter*>* instanceParameters(const std::string& name)
{
    auto found = registry().instanceParameters.find(name);
    return found == registry().instanceParameters.end() ? nullptr : &found->second;
}

bool instanceHasNoDefaults(const std::string& name) { return registry().noDefaults.count(name) != 0; }

const std::map<std::string, std::string>& instanceFileNames() { return registry().instanceNames; }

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
