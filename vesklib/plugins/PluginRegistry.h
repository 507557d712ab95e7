#pragma once

#include <map>
#include <memory>
#include <set>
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

// The script plug-ins of the process, in load order, and the tables the
// attributes pane and the texture conversion read (the one place the pane
// finds plug-in rows). Destroyed at exit.
struct PluginRegistry {
    std::vector<std::unique_ptr<UIScrivance>> menuPlugins;
    std::vector<std::unique_ptr<ScrivanceAttributesPlugin>> attributesPlugins;
    std::vector<std::unique_ptr<ScrivanceTexconvertPlugin>> texconvertPluginList;
    // Keyed by the name token's id; the first plug-in of a name keeps it.
    std::map<int32_t, TexconvertEntry> texconvertPlugins;
    // Rows by chunk tag (or the pseudo tag "mesh") and by instance file name.
    // Not owned; a null entry stands for a name without parameter.
    std::map<int32_t, std::vector<LumParameter*>> typeParameters;
    std::map<std::string, std::vector<LumParameter*>> instanceParameters;
    // Instance files whose pages leave out the renderer and plug-in rows.
    std::set<std::string> noDefaultInstanceFiles;

    ~PluginRegistry();
};

PluginRegistry& pluginRegistry();
// The nested-file name field offers key and stores name (an earlier entry of
// the key is replaced); with noDefaults, name joins the files without defaults.
void registerInstanceFile(const std::string& key, const std::string& name, bool noDefaults);
