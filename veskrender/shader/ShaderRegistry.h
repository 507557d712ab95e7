// The registry of shaders by name: the one place the renderer and the
// framework's views look shaders up.
#pragma once

#include <cstdint>
#include <functional>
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

// Runs before the owner of shaders deletes some (a reload replaced them, or
// they are unloaded): they have left the registry, their replacements are in,
// but they and the parameter descriptors they own are still alive. Whoever
// holds those descriptors lets go of them here. The framework installs it.
void setShadersRetiringHook(std::function<void()> hook);
void shadersRetiring();
