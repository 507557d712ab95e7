#pragma once

#include <string>
#include <vector>

class LumParameter;

// Texture types (the "type" of a TEX chunk) with the rows of their pages;
// registering a name again replaces its rows.
void registerTextureType(const std::string& name, const std::vector<LumParameter*>& parameters);
// Registered names in registration order.
std::vector<std::string> registeredTextureTypeNames();
// Null for a name never registered.
const std::vector<LumParameter*>* textureTypeParameters(const std::string& name);
