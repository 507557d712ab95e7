#include "veskrender/RenderSystem.h"
#include "veskrender/shader/HighLevelShader.h"
#include "veskrender/shader/Shader.h"

#include <cstdio>

namespace {

// The generated text prints colours as C's "%#f" does ("-1.000000").
std::string colorText(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%#f", static_cast<double>(value));
    return text;
}

} // namespace

void PixelShader::writeInputStructs(const Fragments& fragments, const DefineTable& defines, const StreamFormat*)
{
    const bool normal = isDefined(defines, "pixel_normal");
    int colors = 0;
    int texcoords = normal ? 1 : 0;
    source += "\n// -------- input structures --------\n";
    for (size_t i = 0; i < fragments.size(); ++i) {
        bool opened = false;
        for (const ShaderInterpolator& interpolator : fragments[i]->interpolators) {
            if (!interpolator.enable.holds(defines)) {
                continue;
            }
            if (!opened) {
                source += "struct " + fragmentPrefix(fragments, static_cast<int>(i)) + "_INPUT\n{\n";
                opened = true;
            }
            source += interpolatorLine(interpolator, colors, texcoords);
        }
        if (opened) {
            source += "};\n\n";
        }
    }
    source += "struct INPUT\n{\n";
    if (normal) {
        source += "\tfloat3 normal : TEXCOORD0;\n";
    }
    for (size_t i = 0; i < fragments.size(); ++i) {
        if (!fragments[i]->noInterpolatorEnabled(defines)) {
            const std::string prefix = fragmentPrefix(fragments, static_cast<int>(i));
            source += "\t" + prefix + "_INPUT " + prefix + ";\n";
        }
    }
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
        source += "\n// -------- shader " + fragmentPrefix(fragments, index) + " --------\n";
        source += preprocessFragment(shader.pixelSource(defines, &key, index), fragments, index, programNames,
                                     {{"$base_color", colorText(baseColor)}}, exports);
        source += "\n";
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

int PixelShader::parameterRegisterType(const ShaderParameter& parameter, const DefineTable& defines) const
{
    return parameter.pixelUse.condition.holds(defines) ? parameter.pixelUse.registerType : 0;
}

bool PixelShader::usesTexture(const ShaderTexture& texture, const DefineTable& defines) const
{
    return texture.pixelUse.condition.holds(defines) && texture.pixelUse.use;
}

void PixelShader::setConstantsF(int first, const float* data, int count)
{
    if (renderSystem.device) {
        renderSystem.device->SetPixelShaderConstantF(static_cast<UINT>(first), data, static_cast<UINT>(count));
    }
}

void PixelShader::setConstantsI(int first, const int* data, int count)
{
    if (renderSystem.device) {
        renderSystem.device->SetPixelShaderConstantI(static_cast<UINT>(first), data, static_cast<UINT>(count));
    }
}

void PixelShader::setConstantsB(int first, const BOOL* data, int count)
{
    if (renderSystem.device) {
        renderSystem.device->SetPixelShaderConstantB(static_cast<UINT>(first), data, static_cast<UINT>(count));
    }
}

bool PixelShader::createShader()
{
    if (!renderSystem.device) {
        return false;
    }
    renderSystem.device->CreatePixelShader(reinterpret_cast<const DWORD*>(byteCode.data()), &shader);
    return shader != nullptr;
}
