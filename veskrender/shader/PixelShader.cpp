/*
 * Builds pixel shader source text by appending to source. The input section holds the fragments'
 * interpolator structs and a global copy of the input. The output struct takes its extra colour
 * targets and depth from defines. The body writes each fragment's section, then a main entrypoint
 * that calls each fragment's main in fragment order on one shared output.
 */
#include "veskrender/shader/HighLevelShader.h"
#include "veskrender/shader/Shader.h"

#include <cstdio>

namespace {

// The generated text prints colours as C's "%#f" does ("-1.000000").
std::string colorText(float value)
{
    char text[64];
    // The # flag keeps the decimal point, so 1.0f gives "1.000000" and the -1 sentinel gives
    // "-1.000000".
    std::snprintf(text, sizeof text, "%#f", static_cast<double>(value));
    return text;
}

} // namespace

void PixelShader::writeInputStructs(const Fragments& fragments, const DefineTable& defines, const StreamFormat*)
{
    const bool normal = isDefined(defines, "pixel_normal");
    source += "\n// -------- input structures --------\n";
    writeInterpolatorStructs(fragments, defines, "_INPUT");
    source += "struct INPUT\n{\n";
    if (normal) {
        source += "\tfloat3 normal : TEXCOORD0;\n";
    }
    writeFragmentMembers(fragments, defines, FragmentStruct::Interpolators, "_INPUT");
    // main copies its input into this global, and the fragment calls are passed members of it.
    source += "};\n\nINPUT gInput;\n\n";
    if (normal) {
        source += "float3 gInputNormal;\n\n";
    }
}

void PixelShader::writeOutputStructs(const Fragments&, const DefineTable& defines)
{
    source += "\n// -------- output type --------\nstruct OUTPUT\n{\n\tfloat4 color : COLOR0;\n";
    static const char* const targets[] = {"mrt1", "mrt2", "mrt3"};
    for (int n = 1; n <= 3; ++n) {
        // A value of 0 means the target is not defined. The true token names the member after the
        // define, and any other value is a token whose text is the member name, so mrt2 set to a
        // token "spec" writes "float4 spec: COLOR2;".
        const int32_t value = defines.get(StringToken(targets[n - 1]));
        if (value == 0) {
            continue;
        }
        const std::string name = value == tokTrue.id() ? targets[n - 1] : StringToken::textOf(value);
        source += "\tfloat4 " + name + ": COLOR" + std::to_string(n) + ";\n";
    }
    if (isDefined(defines, "pixel_depth")) {
        source += "\tfloat depth : DEPTH0;\n";
    }
    source += "};\n\n";
}

void PixelShader::writeBody(const Fragments& fragments, const DefineTable& defines, const ShaderKey& key,
                            const StreamFormat*)
{
    ExportMap exports;
    static const std::vector<std::string> programNames = {"main", "INPUT"};
    float baseColor = -1.0f;
    float baseAlpha = -1.0f;
    for (size_t i = 0; i < fragments.size(); ++i) {
        const int index = static_cast<int>(i);
        const Shader& shader = *fragments[i];
        // Each fragment's $base_color is the first non-negative base colour among the fragments
        // before it, or "-1.000000" when there is none yet, because the update below runs after
        // the section is written.
        writeFragmentSection(shader.pixelSource(defines, &key, index), fragments, index, programNames,
                             {{"$base_color", colorText(baseColor)}}, exports);
        if (baseColor < 0.0f) {
            baseColor = shader.baseColor;
        }
        if (baseAlpha < 0.0f) {
            baseAlpha = shader.baseAlpha;
        }
    }
    source += "\n// -------- entrypoint --------\nOUTPUT main(const INPUT i)\n{\n\tgInput = i;\n";
    if (isDefined(defines, "pixel_normal")) {
        source += "\tgInputNormal = i.normal;\n";
    }
    source += "\n\tOUTPUT output = (OUTPUT)0;\n";
    // White with full alpha is used when no fragment set a non-negative base colour or alpha.
    source += "\toutput.color.rgb = " + colorText(baseColor < 0.0f ? 1.0f : baseColor) + ";\n";
    source += "\toutput.color.a = " + colorText(baseAlpha < 0.0f ? 1.0f : baseAlpha) + ";\n\n";
    for (size_t i = 0; i < fragments.size(); ++i) {
        const std::string prefix = fragmentPrefix(fragments, static_cast<int>(i));
        source += "\t" + prefix + "_main(" +
                  (fragments[i]->noInterpolatorEnabled(defines) ? std::string() : "gInput." + prefix + ", ") +
                  "output);\n";
    }
    source += "\n\treturn output;\n}\n";
}
