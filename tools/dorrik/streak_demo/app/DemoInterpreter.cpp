#include "app/DemoInterpreter.h"

#include "vesklib/output/OutputTrapper.h"
#include "vesklib/plugins/PluginRegistry.h"

#include "veskrender/texture/VeskTexChunk.h"

#include "malvor/Malvor.h"
#include "malvor/MalvorWitnesses.h"
#include "malvor/witness/dump/DumpWitnesses.h"
#include "malvor/witness/general/GeneralWitnesses.h"
#include "malvor/witness/image/ImageWitnesses.h"
#include "malvor/witness/scene/SceneWitnesses.h"
#include "malvor/witness/text/TextWitnesses.h"
#include "scene/base/SceneEnvironment.h"

namespace {

// The framework's texture-conversion plug-ins, as the renderer asks for them.
class PluginTexconvertSource : public TexconvertPluginSource {
public:
    bool empty() const override { return pluginRegistry().texconvertPlugins.empty(); }
    bool find(int32_t nameId, Malvor*& interpreter, StatementList*& program) const override
    {
        const auto& plugins = pluginRegistry().texconvertPlugins;
        const auto found = plugins.find(nameId);
        if (found == plugins.end())
            return false;
        interpreter = found->second.interpreter;
        program = found->second.program;
        return true;
    }
};

} // namespace

std::unique_ptr<Malvor> createDemoInterpreter()
{
    auto malvor = std::make_unique<Malvor>(sceneToolName(), nullptr, false);
    malvor->ownOutput().forward = outputTrapper();
    malvor->variables.setString(MalvorTokens::msg, "v");
    malvor->runInterfaceBlocks = true;
    registerMalvorWitnesses(*malvor);
    registerGeneralWitnesses(*malvor);
    registerImageWitnesses(*malvor);
    registerSceneWitnesses(*malvor);
    registerTextWitnesses(*malvor);
    registerDumpWitnesses(*malvor);
    return malvor;
}

void installTexconvertPlugins()
{
    static const PluginTexconvertSource source;
    setTexconvertPluginSource(&source);
}
