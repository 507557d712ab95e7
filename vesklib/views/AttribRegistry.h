#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class LumParameter;

// The rows the registered renderers declare for a chunk kind (a chunk tag,
// or the pseudo tag "mesh"). The "attributes" plug-ins' rows, which override
// these, are in the plug-in registry (PluginRegistry.h).
void registerAttribParameter(int32_t kind, LumParameter* parameter);
const std::vector<LumParameter*>& attribParameters(int32_t kind);

// Texture types (the "type" of a TEX chunk) with the rows of their pages;
// registering a name again replaces its rows.
void registerTextureType(const std::string& name, const std::vector<LumParameter*>& parameters);
// Registered names in registration order.
std::vector<std::string> textureTypeNames();
// Null for a name never registered.
const std::vector<LumParameter*>* textureTypeParameters(const std::string& name);

// The pseudo tag of the rows every node with faces gets.
inline constexpr int32_t meshKind = ('m' << 24) | ('e' << 16) | ('s' << 8) | 'h';
