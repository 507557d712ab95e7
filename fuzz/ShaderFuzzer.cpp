// Shader description files: the loader's parse, the HLSL dialect pass on each
// stage's text, then the combination the shader system builds from the
// shader, generated and compiled (in the compiler process) for a recording
// device.
#include "FuzzFile.h"
#include "HlslDialect.h"

#include "veskrender/RenderSystem.h"
#include "veskrender/shader/LoadShader.h"
#include "veskrender/shader/ShaderCombo.h"
#include "veskrender/shader/ShaderKey.h"
#include "veskrender/shader/ShaderRegistry.h"

#include "malvor/Malvor.h"
#include "malvor/MalvorWitnesses.h"
#include "malvor/witness/general/GeneralWitnesses.h"
#include "scene/base/MessageOutput.h"

#include <d3d9platform.h>
#include <oss_factory.h>
#include <win/oss_winfile.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

StringMessageOutput& discarded()
{
    static StringMessageOutput output;
    return output;
}

Malvor* makeInterpreter()
{
    auto* const interpreter = new Malvor("", nullptr, false);
    interpreter->runInterfaceBlocks = true;
    registerMalvorWitnesses(*interpreter);
    registerGeneralWitnesses(*interpreter);
    interpreter->ownOutput().forward = &discarded();
    return interpreter;
}

d3d9::RecordingDevice* prepare()
{
    // The combinations announce themselves; a hook answering false drops that.
    Core::setDebugOutputHook([](const char*, const char*) { return false; });
    ossInit();
    static const std::string folder = fuzz::folder() + "/";
    static WinFileFactory factory("shaders", folder.c_str());
    ossRegisterFactory(&factory);
    renderSystem.interpreterFactory = &makeInterpreter;
    d3d9::RecordingDevice* const device = d3d9::createRecordingDevice();
    renderSystem.device = device;
    return device;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static d3d9::RecordingDevice* const device = prepare();
    // Longer texts only slow the compiler down.
    if (size > 64 * 1024)
        return 0;
    fuzz::writeFile("fuzz.shader", data, size);
    LoadShader shader("shaders|fuzz.shader", false);
    if (shader.name != 0) {
        d3dx9::rewriteHlsl(shader.vertexSource({}, nullptr, 0), true);
        d3dx9::rewriteHlsl(shader.pixelSource({}, nullptr, 0), false);
        registerShader(&shader);
        ShaderKey key;
        key.add(shader.name);
        getShaderCombo(key, true);
        unregisterShader(&shader); // deletes the combination
    }
    device->clearCalls();
    discarded().clear();
    return 0;
}
