/*
 * Builds the HLSL text of a vertex shader from a list of shader fragments by appending to the
 * member source: input structures, output structures, then each fragment's section and a main
 * entry point that calls every fragment's main. The input structs follow the stream format, with
 * position and normal slots only when the format starts with them, and fragment semantics are
 * numbered after those. The output struct, the transform lines in main and the globals requested
 * by addImplicitGlobals all depend on the same defines, pixel_normal and custom_transform, so they
 * must change together.
 */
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

void VertexShader::writeInputStructs(const Fragments& fragments, const DefineTable& defines,
                                     const StreamFormat* streamFormat)
{
    const bool position = formatStartsWithPosition(streamFormat);
    const bool normal = streamFormat && startsWithPositionNormal(streamFormat->elements);
    // Each element's semantic index is its usage's counter, taken and then incremented. For a
    // format starting with position and normal, a fragment with two TEXCOORD elements gets
    // TEXCOORD0 and TEXCOORD1, and a fragment element of usage POSITION gets POSITION1, because
    // POSITION0 belongs to pos.
    int counters[256] = {};
    counters[D3DDECLUSAGE_POSITION] = position ? 1 : 0;
    counters[D3DDECLUSAGE_NORMAL] = normal ? 1 : 0;
    source += "\n// -------- input structures --------\n";
    for (size_t i = 0; i < fragments.size(); ++i) {
        const Shader& shader = *fragments[i];
        // Fragments without stream elements get no _INPUT struct; the same emptiness test in
        // writeBody decides whether their main receives gInput.
        if (shader.streamElements.empty()) {
            continue;
        }
        source += "struct " + fragmentPrefix(fragments, static_cast<int>(i)) + "_INPUT\n{\n";
        for (const StreamElement& element : shader.streamElements) {
            const int components = declTypeComponents(element.declarationType);
            // One component gives plain "float", so FLOAT1 becomes "float" and FLOAT3 "float3".
            // The mask keeps the usage inside the 256 counters.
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
    writeFragmentMembers(fragments, defines, FragmentStruct::StreamElements, "_INPUT");
    source += "};\n\nINPUT gInput;\n\n";
}

void VertexShader::writeOutputStructs(const Fragments& fragments, const DefineTable& defines)
{
    source += "\n// -------- output structures --------\n";
    writeInterpolatorStructs(fragments, defines, "_OUTPUT");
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
    writeFragmentMembers(fragments, defines, FragmentStruct::Interpolators, "_OUTPUT");
    source += "};\n\nOUTPUT gOutput;\n\n";
}

void VertexShader::writeBody(const Fragments& fragments, const DefineTable& defines, const ShaderKey& key,
                             const StreamFormat* streamFormat)
{
    ExportMap exports;
    static const std::vector<std::string> programNames = {"main", "INPUT", "OUTPUT"};
    for (size_t i = 0; i < fragments.size(); ++i) {
        const int index = static_cast<int>(i);
        writeFragmentSection(fragments[i]->vertexSource(defines, &key, index), fragments, index, programNames, {},
                             exports);
    }
    // gOutput is zeroed so members that no fragment writes still hold defined values.
    source += "\n// -------- entrypoint --------\nOUTPUT main(const INPUT i)\n{\n\tgInput = i;\n\n"
              "\tgOutput = (OUTPUT)0;\n\n";
    for (size_t i = 0; i < fragments.size(); ++i) {
        const std::string prefix = fragmentPrefix(fragments, static_cast<int>(i));
        const bool input = !fragments[i]->streamElements.empty();
        const bool output = !fragments[i]->noInterpolatorEnabled(defines);
        // A fragment with input and output yields "p_main(gInput.p, gOutput.p);", one with only
        // output yields "p_main(gOutput.p);", and one with neither yields "p_main();".
        source += "\t" + prefix + "_main(";
        if (input) {
            source += "gInput." + prefix + (output ? ", " : "");
        }
        if (output) {
            source += "gOutput." + prefix;
        }
        source += ");\n";
    }
    // With custom_transform the fragments must write pos themselves; addImplicitGlobals skips
    // TransViewProj and NormalTrans for the same define, so the body never uses a matrix that was
    // not requested.
    if (!isDefined(defines, "custom_transform")) {
        if (formatStartsWithPosition(streamFormat)) {
            source += "\n\tgOutput.pos = mul(gInput.pos, TransViewProj);\n";
        }
        // Guarded by the same define that adds the TEXCOORD0 normal member to OUTPUT in
        // writeOutputStructs.
        if (isDefined(defines, "pixel_normal")) {
            source += "\tgOutput.normal = mul(gInput.normal, NormalTrans);\n";
        }
    }
    source += "\n\treturn gOutput;\n}\n";
}

// Adds the matrix globals that writeBody's default transform lines read, under the same
// conditions.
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
