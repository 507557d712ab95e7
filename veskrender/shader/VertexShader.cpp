#include "veskrender/RenderSystem.h"
#include "veskrender/shader/HighLevelShader.h"
#include "veskrender/shader/Shader.h"
#include "veskrender/shader/ShaderTables.h"
#include "veskrender/shader/StreamFormat.h"

namespace {

const std::string& nameOf(int32_t id)
{
    return StringToken::textOf(id);
}

bool formatStartsWithPosition(const StreamFormat* format)
{
    return format && startsWithPosition(format->elements);
}

} // namespace

std::string interpolatorLine(const ShaderInterpolator& interpolator, int& colors, int& texcoords)
{
    std::string type;
    std::string usage;
    if (interpolator.size > 0) {
        type = interpolator.size >= 2 ? std::to_string(interpolator.size) : "";
        usage = "TEXCOORD" + std::to_string(texcoords++);
    } else {
        type = "4";
        usage = colors < 2 ? "COLOR" + std::to_string(colors++) : "TEXCOORD" + std::to_string(texcoords++);
    }
    return "\tfloat" + type + " " + nameOf(interpolator.name) + " : " + usage + ";\n";
}

void VertexShader::writeInputStructs(const Fragments& fragments, const DefineTable&, const StreamFormat* streamFormat)
{
    const bool position = formatStartsWithPosition(streamFormat);
    const bool normal = streamFormat && startsWithPositionNormal(streamFormat->elements);
    int counters[256] = {};
    counters[D3DDECLUSAGE_POSITION] = position ? 1 : 0;
    counters[D3DDECLUSAGE_NORMAL] = normal ? 1 : 0;
    source += "\n// -------- input structures --------\n";
    for (size_t i = 0; i < fragments.size(); ++i) {
        const Shader& shader = *fragments[i];
        if (shader.streamElements.empty()) {
            continue;
        }
        source += "struct " + fragmentPrefix(fragments, static_cast<int>(i)) + "_INPUT\n{\n";
        for (const StreamElement& element : shader.streamElements) {
            const int components = declTypeComponents(element.declarationType);
            source += "\tfloat" + (components >= 2 ? std::to_string(components) : std::string()) + " " +
                      nameOf(element.name) + " : " + declUsageName(element.usage) +
                      std::to_string(counters[element.usage & 0xFF]++) + ";\n";
        }
        source += "};\n\n";
    }
    source += "struct INPUT\n{\n";
    if (position) {
        source += "\tfloat4 pos : POSITION0;\n";
    }
    if (normal) {
        source += "\tfloat3 normal : NORMAL0;\n";
    }
    for (size_t i = 0; i < fragments.size(); ++i) {
        if (!fragments[i]->streamElements.empty()) {
            const std::string prefix = fragmentPrefix(fragments, static_cast<int>(i));
            source += "\t" + prefix + "_INPUT " + prefix + ";\n";
        }
    }
    source += "};\n\nINPUT gInput;\n\n";
}

void VertexShader::writeOutputStructs(const Fragments& fragments, const DefineTable& defines)
{
    int colors = 0;
    int texcoords = isDefined(defines, "pixel_normal") ? 1 : 0;
    source += "\n// -------- output structures --------\n";
    for (size_t i = 0; i < fragments.size(); ++i) {
        bool opened = false;
        for (const ShaderInterpolator& interpolator : fragments[i]->interpolators) {
            if (!interpolator.enable.holds(defines)) {
                continue;
            }
            if (!opened) {
                source += "struct " + fragmentPrefix(fragments, static_cast<int>(i)) + "_OUTPUT\n{\n";
                opened = true;
            }
            source += interpolatorLine(interpolator, colors, texcoords);
        }
        if (opened) {
            source += "};\n\n";
        }
    }
    source += "struct OUTPUT\n{\n\tfloat4 pos : POSITION;\n";
    if (isDefined(defines, "pixel_normal")) {
        source += "\tfloat3 normal : TEXCOORD0;\n";
    }
    if (isDefined(defines, "vertex_psize")) {
        source += "\tfloat psize : PSIZE;\n";
    }
    if (isDefined(defines, "vertex_fog")) {
        source += "\tfloat fog : FOG;\n";
    }
    for (size_t i = 0; i < fragments.size(); ++i) {
        if (!fragments[i]->noInterpolatorEnabled(defines)) {
            const std::string prefix = fragmentPrefix(fragments, static_cast<int>(i));
            source += "\t" + prefix + "_OUTPUT " + prefix + ";\n";
        }
    }
    source += "};\n\nOUTPUT gOutput;\n\n";
}

void VertexShader::writeBody(const Fragments& fragments, const DefineTable& defines, const ShaderKey& key,
                             const StreamFormat* streamFormat)
{
    ExportMap exports;
    static const std::vector<std::string> programNames = {"main", "INPUT", "OUTPUT"};
    for (size_t i = 0; i < fragments.size(); ++i) {
        const int index = static_cast<int>(i);
        source += "\n// -------- shader " + fragmentPrefix(fragments, index) + " --------\n";
        source += preprocessFragment(fragments[i]->vertexSource(defines, &key, index), fragments, index, programNames,
                                     {}, exports);
        source += "\n";
    }
    source += "\n// -------- entrypoint --------\nOUTPUT main(const INPUT i)\n{\n\tgInput = i;\n\n"
              "\tgOutput = (OUTPUT)0;\n\n";
    for (size_t i = 0; i < fragments.size(); ++i) {
        const std::string prefix = fragmentPrefix(fragments, static_cast<int>(i));
        const bool input = !fragments[i]->streamElements.empty();
        const bool output = !fragments[i]->noInterpolatorEnabled(defines);
        source += "\t" + prefix + "_main(";
        if (input) {
            source += "gInput." + prefix + (output ? ", " : "");
        }
        if (output) {
            source += "gOutput." + prefix;
        }
        source += ");\n";
    }
    if (!isDefined(defines, "custom_transform")) {
        if (formatStartsWithPosition(streamFormat)) {
            source += "\n\tgOutput.pos = mul(gInput.pos, TransViewProj);\n";
        }
        if (isDefined(defines, "pixel_normal")) {
            source += "\tgOutput.normal = mul(gInput.normal, NormalTrans);\n";
        }
    }
    source += "\n\treturn gOutput;\n}\n";
}

int VertexShader::parameterRegisterType(const ShaderParameter& parameter, const DefineTable& defines) const
{
    return parameter.vertexUse.condition.holds(defines) ? parameter.vertexUse.registerType : 0;
}

bool VertexShader::usesTexture(const ShaderTexture& texture, const DefineTable& defines) const
{
    return texture.vertexUse.condition.holds(defines) && texture.vertexUse.use;
}

void VertexShader::addImplicitGlobals(std::set<int>& kinds, const DefineTable& defines) const
{
    if (isDefined(defines, "custom_transform")) {
        return;
    }
    kinds.insert(ShaderSource::TransViewProj);
    if (isDefined(defines, "pixel_normal")) {
        kinds.insert(ShaderSource::NormalTrans);
    }
}

void VertexShader::setConstantsF(int first, const float* data, int count)
{
    if (renderSystem.device) {
        renderSystem.device->SetVertexShaderConstantF(static_cast<UINT>(first), data, static_cast<UINT>(count));
    }
}

void VertexShader::setConstantsI(int first, const int* data, int count)
{
    if (renderSystem.device) {
        renderSystem.device->SetVertexShaderConstantI(static_cast<UINT>(first), data, static_cast<UINT>(count));
    }
}

void VertexShader::setConstantsB(int first, const BOOL* data, int count)
{
    if (renderSystem.device) {
        renderSystem.device->SetVertexShaderConstantB(static_cast<UINT>(first), data, static_cast<UINT>(count));
    }
}

bool VertexShader::createShader()
{
    if (!renderSystem.device) {
        return false;
    }
    renderSystem.device->CreateVertexShader(reinterpret_cast<const DWORD*>(byteCode.data()), &shader);
    return shader != nullptr;
}
