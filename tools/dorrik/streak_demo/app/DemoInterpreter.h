#pragma once

#include <memory>

class Malvor;

// The framework's interpreter with every script command registered that the
// demo's plug-ins and shader files use (images, textures and scenes too).
std::unique_ptr<Malvor> createDemoInterpreter();
// Hands the framework's texture-conversion plug-ins to the renderer.
void installTexconvertPlugins();
