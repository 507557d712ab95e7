/*
 * Builds a texture-conversion plug-in from a compiled script. The constructor reads the script's
 * "params" list into parameters and registers the interpreter and program under the token id of
 * the plug-in's name. Only the first plug-in of a name also registers a texture type whose rows
 * are those parameters. Parameters are read before resetVariables clears the interpreter variables
 * they come from.
 */
#include "vesklib/plugins/ScrivanceTexconvertPlugin.h"

#include "vesklib/plugins/PluginRegistry.h"
#include "vesklib/views/TextureTypeRegistry.h"

#include "malvor/Malvor.h"
#include "malvor/StatementList.h"

ScrivanceTexconvertPlugin::ScrivanceTexconvertPlugin(std::string name, std::unique_ptr<Malvor> interpreter,
                                                     std::unique_ptr<StatementList> program,
                                                     StringAttribTable defines)
    : ScrivancePlugin(std::move(name), std::move(interpreter), std::move(program), std::move(defines))
{
    readParams("params", this->interpreter()->variables);
    // try_emplace leaves an existing entry untouched. When two scripts share a name, the first one
    // constructed keeps the conversion entry and the texture type, and later ones get false here.
    const bool first = pluginRegistry()
                           .texconvertPlugins
                           .try_emplace(StringToken(pluginName()).id(),
                                        TexconvertEntry{this->interpreter(), this->program()})
                           .second;
    // The texture page shows the rows of the plug-in the conversion runs.
    if (first) {
        std::vector<LumParameter*> rows;
        for (const auto& parameter : parameters())
            rows.push_back(parameter.get());
        registerTextureType(pluginName(), rows);
    }
    resetVariables();
}
