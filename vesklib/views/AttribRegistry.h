#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class LumParameter;

// Where the attributes pane finds the rows of each chunk kind (a chunk tag, or
// the pseudo tag "mesh"): the renderers' parameters, then those of the
// "attributes" plug-ins, which override renderer ones of the same name.
enum class AttribSource { renderer, plugin };

void registerAttribParameter(int32_t kind, LumParameter* parameter, AttribSource source);
const std::vector<LumParameter*>& attribParameters(int32_t kind, AttribSource source);

// Nested files that plug-ins offer with parameters of their own.
void registerAttribInstanceFile(const std::string& key, const std::string& name, bool noDefaults);
void registerInstanceParameter(const std::string& name, LumParameter* parameter);
// Null when no parameters are registered for the instance file.
const std::vector<LumParameter*>* instanceParameters(const std::string& name);
bool instanceHasNoDefaults(const std::string& name);
// The nested-file name field offers the keys and stores the values.
const std::map<std::string, std::string>& instanceFileNames();

// Texture types (the "type" of a TEX chunk) with the rows of their pages;
// registering a name again replaces its rows.
void registerTextureType(const std::string& name, const std::vector<LumParameter*>& parameters);
// Registered names in registration order.
std::vector<std::string> textureTypeNames();
// Null for a name never registered.
const std::vector<LumParameter*>* textureTypeParameters(const std::string& name);

// The pseudo tag of the rows every node with faces gets.
inline constexpr int32_t meshKind = ('m' << 24) | ('e' << 16) | ('s' << 8) | 'h';
