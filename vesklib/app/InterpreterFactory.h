#pragma once

#include <functional>
#include <memory>

class Malvor;

// A new interpreter for the framework: output through the output trapper,
// "msg" = "v", "interface" blocks run while compiling, every script command
// registered. The application may install its own factory.
std::unique_ptr<Malvor> createInterpreter();
// The framework's own interpreter, whatever factory is installed.
std::unique_ptr<Malvor> frameworkInterpreter();

using AppInterpreterFactory = std::function<std::unique_ptr<Malvor>()>;
// An empty factory restores the framework's own.
void setAppInterpreterFactory(AppInterpreterFactory factory);
