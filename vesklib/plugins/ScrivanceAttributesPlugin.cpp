/*
 * All the work is done in the constructor. It reads the script's parameter list for every
 * registered chunk type and for the mesh pseudo tag, then reads the "instances" list. Pointers to
 * the parameters it owns are appended to the registry's typeParameters and instanceParameters, so
 * several plug-ins add up. The interpreter's variables are reset at the end.
 */
#include "vesklib/plugins/ScrivanceAttributesPlugin.h"

#include "vesklib/plugins/PluginRegistry.h"

#include "malvor/Malvor.h"
#include "malvor/StatementList.h"
#include "malvor/Variable.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/model/ChunkTag.h"

namespace {

constexpr int32_t meshTag = 0x6D657368;

} // namespace

ScrivanceAttributesPlugin::ScrivanceAttributesPlugin(std::string name, std::unique_ptr<Malvor> interpreter,
                                                     std::unique_ptr<StatementList> program,
                                                     StringAttribTable defines)
    : ScrivancePlugin(std::move(name), std::move(interpreter), std::move(program), std::move(defines))
{
    PluginRegistry& registry = pluginRegistry();
    const VariableMap& variables = this->interpreter()->variables;
    std::vector<int32_t> tags;
    // The tags come from the chunk type registry; meshTag is appended so its list is read too.
    for (auto it = chunkTypesBegin(); it != chunkTypesEnd(); ++it)
        tags.push_back(it->first);
    tags.push_back(meshTag);
    for (const int32_t tag : tags) {
        // The list is the variable named after the tag; a missing list adds nothing.
        for (const std::string& parameterName : readParams(chunkTagName(tag).c_str(), variables))
            registry.typeParameters[tag].push_back(parameter(StringToken(parameterName)));
    }
    if (const auto* const instances = dynamic_cast<const ListVariable*>(variables.get(StringToken("instances")))) {
        const StringToken noDefaultsLabel("no_defaults");
        // The no_defaults element is a flag for the whole list, not an instance; it is true only
        // when it is a bool variable holding true.
        const auto* const flag = dynamic_cast<const TypedVariable<bool>*>(instances->find(noDefaultsLabel));
        const bool noDefaults = flag && flag->value;
        for (int i = 0; i < instances->size(); ++i) {
            const Variable* const element = instances->at(i);
            if (element->label == noDefaultsLabel)
                continue;
            const std::string label = element->label.text();
            const std::string file = element->toString();
            // The element's label is the key the name field offers, and its text is the file name;
            // parameter rows are read from the list named by the label and keyed by the file.
            registerInstanceFile(label, file, noDefaults);
            for (const std::string& parameterName : readParams(label.c_str(), variables))
                registry.instanceParameters[file].push_back(parameter(StringToken(parameterName)));
        }
    }
    // Once the rows are read, the script's variables are dropped; only msg is set again.
    resetVariables();
}
