#pragma once

#include <memory>

class Malvor;

// The framework's interpreter with every script command registered that the
// demo's plug-ins and shader files use (images, textures and scenes too).
std::unique_ptr<Malvor> createDemoInterpreter();
// Makes it the application's interpreter and hands the texture-conversion
// plug-ins to the renderer.
void installDemoInterpreter();
