#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class LumParameter;
class Malvor;
class ScrivanceAttributesPlugin;
class ScrivanceTexconvertPlugin;
class StatementList;
class UIScrivance;

// The interpreter and program of a texture-conversion plug-in.
struct TexconvertEntry {
    Malvor* interpreter = nullptr;
    StatementList* program = nullptr;
};

// An instance-file entry of an attributes plug-in, for the attributes pane.
struct InstanceFile {
    std::string name;
    std::string file;
    bool noDefaults = false;
};

// The script plug-ins of the process, in load order, and the tables the
// attributes pane and the texture conversion read. Destroyed at exit.
struct PluginRegistry {
    std::vector<std::unique_ptr<UIScrivance>> menuPlugins;
    std::vector<std::unique_ptr<ScrivanceAttributesPlugin>> attributesPlugins;
    std::vector<std::unique_ptr<ScrivanceTexconvertPlugin>> texconvertPluginList;
    // Keyed by the name token's id; the first plug-in of a name keeps it.
    std::map<int32_t, TexconvertEntry> texconvertPlugins;
    // Not owned; a null entry stands for a name without parameter.
    std::map<int32_t, std::vector<LumParameter*>> typeParameters;
    std::map<std::string, std::vector<LumParameter*>> instanceParameters;
    std::vector<InstanceFile> instanceFiles;

    ~PluginRegistry();
};

PluginRegistry& pluginRegistry();
void registerInstanceFile(const std::string& name, const std::string& file, bool noDefaults);
