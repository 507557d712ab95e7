/*
 * Holds the single process-wide plug-in registry and records instance files for the nested-file
 * name field.
 */
#include "vesklib/plugins/PluginRegistry.h"

#include "vesklib/plugins/ScrivanceAttributesPlugin.h"
#include "vesklib/plugins/ScrivanceTexconvertPlugin.h"
#include "vesklib/plugins/UIScrivance.h"
#include "vesklib/views/TypedFilenameParameter.h"

#include "malvor/Malvor.h"
#include "malvor/StatementList.h"

PluginRegistry::~PluginRegistry() = default;

PluginRegistry& pluginRegistry()
{
    // A function-local static: it is created on the first call and destroyed at exit.
    static PluginRegistry registry;
    return registry;
}

void registerInstanceFile(const std::string& key, const std::string& name, bool noDefaults)
{
    // A later registration with the same key overwrites the name.
    fileFilenameParameter().knownValues[key] = name;
    if (noDefaults)
        pluginRegistry().noDefaultInstanceFiles.insert(name);
}
