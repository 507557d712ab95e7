// The registry of shaders by name.
#pragma once

#include <cstdint>
#include <vector>

class Shader;

// Stores the shader under its name id, replacing an entry of the same id.
void registerShader(Shader* shader);
// Removes the shader's entries and deletes the combinations that use it.
void unregisterShader(Shader* shader);
Shader* findShader(int32_t name);
// Registered shaders sorted by name, case-insensitively.
std::vector<Shader*> listShaders();
