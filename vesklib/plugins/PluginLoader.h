#pragma once

#include <string>
#include <vector>

// Loads the plug-ins "*.scrivance" and "scrivance/*.scrivance" of each
// resource folder ("group" or "group|sub/folder").
void loadScrivancePlugins(const std::vector<std::string>& folders);
// Compiles one plug-in file and registers the plug-in its "defines" ask for
// (an attributes, a texture-conversion or a menu plug-in). A file that does
// not compile is reported in a "Scrivance Error" box and skipped.
void loadScrivancePlugin(const std::string& fileName);
