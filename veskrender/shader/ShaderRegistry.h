// The registry of shaders by name: the one place the renderer and the
// framework's views look shaders up.
#pragma once

#include <cstdint>
#include <vector>

class Shader;

// Stores the shader under its name id, replacing an entry of the same id.
void registerShader(Shader* shader);
// Removes the shader's entries and deletes the combinations that use it
// (defined with the combinations, in the renderer).
void unregisterShader(Shader* shader);
// Removes the shader's entries and nothing else.
void removeShaderEntries(Shader* shader);
Shader* findShader(int32_t name);
// Registered shaders sorted by name, case-insensitively.
std::vector<Shader*> listShaders();
