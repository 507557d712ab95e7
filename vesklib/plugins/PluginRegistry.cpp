#include "vesklib/plugins/PluginRegistry.h"
#include "vesklib/views/AttribRegistry.h"

#include "vesklib/plugins/ScrivanceAttributesPlugin.h"
#include "vesklib/plugins/ScrivanceTexconvertPlugin.h"
#include "vesklib/plugins/UIScrivance.h"

#include "malvor/Malvor.h"
#include "malvor/StatementList.h"

PluginRegistry::~PluginRegistry() = default;

PluginRegistry& pluginRegistry()
{
    static PluginRegistry registry;
    return registry;
}

void registerInstanceFile(const std::string& name, const std::string& file, bool noDefaults)
{
    pluginRegistry().instanceFiles.push_back({name, file, noDefaults});
    registerAttribInstanceFile(name, file, noDefaults);
}
