// Helpers of the shader-system tests: a "shaders" resource folder holding a
// scratch copy of testdata/shaders, and interpreters that run interface blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Malvor;
struct HWND__;

namespace shadertest {

// Mounts "shaders" on a fresh copy of testdata/shaders (once per process)
// and installs the interpreter factory; returns the copy's native folder.
std::string prepareShaderFolder();

// Writes a file into the shader folder; returns its resource name.
std::string writeShaderFile(const std::string& relativePath, const std::string& text);
// Rewrites a file so its status changes even within one clock tick.
void touchShaderFile(const std::string& relativePath, const std::string& text);

// An interpreter as the application makes them: "interface" blocks run while
// a script compiles.
Malvor* makeInterpreter();

// Unregisters every loaded shader and empties the combination cache.
void resetShaderSystem();

std::string readTextFile(const std::string& path);

// False when no OpenGL device can be made here. Otherwise frames presented
// to the window are 16x16 and report their centre pixel into *centre.
bool presentCentrePixel(HWND__* window, uint32_t* centre);

} // namespace shadertest
