/*
 * Builds the HLSL source of one vertex or pixel program from a list of shader fragments, compiles
 * it with D3DX, and later uploads its constants and textures. compile clears the previous result,
 * writes defines, global and per-fragment parameters, samplers, structs and the body into source,
 * and compiles with the type of every bound sampler. On success it looks up each global, texture
 * and draw binding in the constant table, and then recreate makes the device shader. At draw time,
 * uploadGlobalConstants reads the shared matrix stacks, uploadDrawConstants reads parameter values
 * from the input, document, view or texture attributes, and collectTextures places textures by
 * sampler register. disassembly and preshaderListing report on the compiled code.
 */
#include "veskrender/shader/HighLevelShader.h"

#include "veskrender/Camera.h"
#include "veskrender/RenderSystem.h"
#include "veskrender/Texture.h"
#include "veskrender/TextureBinding.h"
#include "veskrender/shader/Shader.h"
#include "veskrender/shader/ShaderInput.h"
#include "veskrender/shader/ShaderTables.h"

#include "scene/lum/LumParameter.h"
#include "scene/model/Chunk.h"

#include <d3dx9.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

const ShaderInput defaultShaderInput;
const ShaderInputList emptyShaderInputList;

namespace {

struct ParameterSources {
    const StringAttribTable* documentStrings = nullptr;
    const NumberAttribTable* documentNumbers = nullptr;
    const StringAttribTable* viewStrings = nullptr;
    const NumberAttribTable* viewNumbers = nullptr;
};

// Shared by every HighLevelShader: set by setParameterSources and read by uploadDrawConstants for
// document and view parameters.
ParameterSources parameterSources;

const std::string& tokenText(int32_t id)
{
    return StringToken::textOf(id);
}

D3DXPARAMETER_TYPE samplerTypeOf(int textureType)
{
    switch (textureType) {
    case 1:
        return D3DXPT_SAMPLERCUBE;
    case 2:
        return D3DXPT_SAMPLER3D;
    default:
        return D3DXPT_SAMPLER2D;
    }
}

// The constant's register, count and set; errors are appended to messages.
void resolveConstantBinding(const std::string& prefix, ConstantBinding& binding, std::string& messages,
                            bool registerOnly, ID3DXConstantTable* table)
{
    // A constant missing from the table leaves the binding untouched, so its registerIndex stays
    // at -1 and uploads skip it.
    const std::string name = prefix + tokenText(binding.name);
    const D3DXHANDLE handle = table->GetConstantByName(nullptr, name.c_str());
    if (!handle) {
        return;
    }
    D3DXCONSTANT_DESC description{};
    UINT count = 1;
    if (table->GetConstantDesc(handle, &description, &count) != D3D_OK) {
        messages += "Error: can't access constant description " + name + "\n";
        return;
    }
    if (count != 1) {
        messages += "Error: constant " + name + " occurs more than once\n";
        return;
    }
    binding.registerIndex = static_cast<int>(description.RegisterIndex);
    if (registerOnly) {
        return;
    }
    binding.registerCount = static_cast<int>(description.RegisterCount);
    static const int setOfType[] = {-1, D3DXRS_FLOAT4, D3DXRS_INT4, D3DXRS_BOOL};
    // registerType 1, 2 and 3 expect the float4, int4 and bool sets. Any other type expects -1,
    // which no set matches, so it is reported. The register index is kept even then.
    const int wanted = binding.registerType >= 1 && binding.registerType <= 3 ? setOfType[binding.registerType] : -1;
    if (static_cast<int>(description.RegisterSet) != wanted) {
        messages += "Error: got wrong register type for constant " + name + "\n";
    }
}

void transposed(const Tallix::cMatrix44& matrix, float* out)
{
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Writes column-major: the element at row 1, column 2 goes to out[9].
            out[column * 4 + row] = matrix[row][column];
        }
    }
}

const Tallix::cMatrix44* globalMatrix(int kind)
{
    // Only the four matrix kinds give a matrix; null tells uploadGlobalConstants to try its other
    // cases.
    switch (kind) {
    case ShaderSource::Trans:
        return &worldStack.top();
    case ShaderSource::View:
        return &viewStack.top();
    case ShaderSource::Proj:
        return &projectionStack.top();
    case ShaderSource::TransViewProj:
        return &derivedMatrices.transViewProj;
    default:
        return nullptr;
    }
}

const Tallix::cVector3* globalVector(int kind)
{
    const DerivedMatrices& d = derivedMatrices;
    const Tallix::cVector3* const vectors[] = {
        &d.worldCameraPos,  &d.worldCameraRight,  &d.worldCameraFront,  &d.worldCameraUp,  &d.objectCameraPos,
        &d.objectCameraRight, &d.objectCameraFront, &d.objectCameraUp, &d.worldLightDir, &d.objectLightDir};
    // The ten entries are indexed by the id's distance from FirstVector, so their order must
    // follow the ShaderSource ids.
    if (kind < ShaderSource::FirstVector || kind > ShaderSource::LastVector) {
        return nullptr;
    }
    return vectors[kind - ShaderSource::FirstVector];
}

std::string bufferText(ID3DXBuffer* buffer)
{
    if (!buffer) {
        return {};
    }
    std::string text(static_cast<const char*>(buffer->GetBufferPointer()), buffer->GetBufferSize());
    // Trailing zero bytes of the D3DX buffer are dropped so they do not end up in the text.
    while (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    return text;
}

constexpr std::string_view approximately = "// approximately ";

// The digits after the last "// approximately " of a listing.
std::string instructionCount(const std::string& listing)
{
    // Empty when the marker is missing; otherwise the run of digits right after it, which may be
    // empty.
    const size_t at = listing.rfind(approximately);
    if (at == std::string::npos) {
        return {};
    }
    const size_t begin = at + approximately.size();
    size_t end = begin;
    while (end < listing.size() && std::isdigit(static_cast<unsigned char>(listing[end]))) {
        ++end;
    }
    return listing.substr(begin, end - begin);
}

} // namespace

std::string preshaderListingOf(char programLetter, const std::string& version, const std::string& disassembly,
                               const std::string& effectListing)
{
    // Nothing is reported unless the effect listing mentions a preshader.
    if (effectListing.find("preshader") == std::string::npos) {
        return {};
    }
    // Keeps the listing from "// Registers:" on, and nothing when that marker is absent.
    std::string listing = effectListing.substr(std::min(effectListing.find("// Registers:"), effectListing.size()));
    const std::string effectCount = instructionCount(listing);
    listing.erase(std::min(listing.find(approximately), listing.size()));
    const std::string indent = "\n" + std::string(12, ' ');
    // Each line indented by at least twelve spaces loses twelve of them; the line feed stays, and
    // the search resumes right after it.
    for (size_t at = listing.find(indent); at != std::string::npos; at = listing.find(indent, at + 1)) {
        listing.erase(at + 1, 12);
    }
    const std::string plainCount = instructionCount(disassembly);
    // Equal counts mean the effect build changed nothing. Otherwise the result starts with a line
    // such as "vs 2_0: 30 -> 25".
    if (plainCount == effectCount) {
        return {};
    }
    return std::string(1, programLetter) + "s " + version + ": " + plainCount + " -> " + effectCount + "\n\n" + listing;
}

bool isDefined(const DefineTable& defines, const char* name)
{
    // A name counts as defined only when its value token is non-zero.
    return defines.get(StringToken(name)) != 0;
}

void setParameterSources(Chunk* documentRoot, Chunk* viewParameters)
{
    parameterSources.documentStrings = documentRoot ? documentRoot->stringAttributes() : nullptr;
    parameterSources.documentNumbers = documentRoot ? documentRoot->numberAttributes() : nullptr;
    parameterSources.viewStrings = viewParameters ? viewParameters->stringAttributes() : nullptr;
    parameterSources.viewNumbers = viewParameters ? viewParameters->numberAttributes() : nullptr;
}

std::string fragmentPrefix(const Fragments& fragments, int index)
{
    const Shader* const shader = fragments[static_cast<size_t>(index)];
    // The index keeps prefixes unique among fragments that share a name: a fragment named "fog" at
    // index 2 gives "fog2", and a null fragment gives just "2".
    return (shader ? tokenText(shader->name) : std::string()) + std::to_string(index);
}

std::string interpolatorLine(const ShaderInterpolator& interpolator, int& colors, int& texcoords)
{
    std::string type;
    std::string usage;
    if (interpolator.size > 0) {
        // A sized interpolator goes to the next TEXCOORD as floatN, or as float for size 1. Others
        // are float4 and take COLOR0 and COLOR1 before moving to TEXCOORDs. The counters are
        // passed by reference so that numbering runs across all fragments.
        type = interpolator.size >= 2 ? std::to_string(interpolator.size) : "";
        usage = "TEXCOORD" + std::to_string(texcoords++);
    } else {
        type = "4";
        usage = colors < 2 ? "COLOR" + std::to_string(colors++) : "TEXCOORD" + std::to_string(texcoords++);
    }
    return "\tfloat" + type + " " + tokenText(interpolator.name) + " : " + usage + ";\n";
}

// Adds no kinds; writeParameters calls it before collecting the kinds its fragments use.
void HighLevelShader::addImplicitGlobals(std::set<int>&, const DefineTable&) const {}

IDirect3DDevice9* HighLevelShader::device()
{
    return renderSystem.device;
}

void HighLevelShader::writeInterpolatorStructs(const Fragments& fragments, const DefineTable& defines,
                                               const char* suffix)
{
    // TEXCOORD0 carries the normal when the pixel program gets one.
    int colors = 0;
    int texcoords = isDefined(defines, "pixel_normal") ? 1 : 0;
    for (size_t i = 0; i < fragments.size(); ++i) {
        bool opened = false;
        for (const ShaderInterpolator& interpolator : fragments[i]->interpolators) {
            if (!interpolator.enable.holds(defines)) {
                continue;
            }
            if (!opened) {
                // A fragment gets a struct, named by its prefix and the suffix, only when at least
                // one of its interpolators is enabled under the defines.
                source += "struct " + fragmentPrefix(fragments, static_cast<int>(i)) + suffix + "\n{\n";
                opened = true;
            }
            source += interpolatorLine(interpolator, colors, texcoords);
        }
        if (opened) {
            source += "};\n\n";
        }
    }
}

void HighLevelShader::writeFragmentMembers(const Fragments& fragments, const DefineTable& defines,
                                           FragmentStruct which, const char* suffix)
{
    for (size_t i = 0; i < fragments.size(); ++i) {
        // Stream-element members need the fragment to have stream elements; the other members need
        // an enabled interpolator. These are the same fragments that get a struct, and the member
        // type and name both come from the prefix.
        const bool present = which == FragmentStruct::StreamElements ? !fragments[i]->streamElements.empty()
                                                                     : !fragments[i]->noInterpolatorEnabled(defines);
        if (present) {
            const std::string prefix = fragmentPrefix(fragments, static_cast<int>(i));
            source += "\t" + prefix + suffix + " " + prefix + ";\n";
        }
    }
}

void HighLevelShader::writeFragmentSection(const std::string& text, const Fragments& fragments, int index,
                                           const std::vector<std::string>& programNames,
                                           const std::vector<ReplacementPair>& pairs, ExportMap& exports)
{
    source += "\n// -------- shader " + fragmentPrefix(fragments, index) + " --------\n";
    // exports is shared across calls, so a fragment written later can import what earlier
    // fragments exported.
    source += preprocessFragment(text, fragments, index, programNames, pairs, exports);
    source += "\n";
}

void HighLevelShader::writeDefines(const DefineTable& defines)
{
    if (defines.empty()) {
        return;
    }
    source += "// defines\n";
    // Names are upper-cased and emitted in name order, so the same table always gives the same
    // text; pixel_normal becomes PIXEL_NORMAL.
    for (const auto& [name, value] : defines.sortedByName()) {
        std::string upper = tokenText(name);
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        source += "#define " + upper + " " + tokenText(value) + "\n";
    }
    source += "\n";
}

void HighLevelShader::writeParameters(const Fragments& fragments, const DefineTable& defines)
{
    std::set<int> kinds;
    addImplicitGlobals(kinds, defines);
    for (const Shader* shader : fragments) {
        for (const ShaderParameter& parameter : shader->parameters) {
            // Parameters with a register type but no LumParameter are globals. The set keeps each
            // source kind once, in ascending order, however many fragments use it.
            if (parameterRegisterType(parameter, defines) != 0 && !parameter.parameter) {
                kinds.insert(parameter.sourceKind);
            }
        }
    }
    if (!kinds.empty()) {
        source += "// global parameters\n";
        for (const int kind : kinds) {
            const int32_t name = shaderSourceNames()[kind];
            source += tokenText(shaderSourceTypes()[kind]) + " " + tokenText(name) + ";\n";
            // Globals are bound as float constants (register type 1) under their unprefixed name,
            // with register -1 until compile resolves them.
            globalBindings.push_back({kind, name, 1, nullptr, 0, -1});
        }
        source += "\n";
    }
    // One list per fragment, empty ones included, so that lists can be indexed by fragment.
    drawBindings.assign(fragments.size(), {});
    for (size_t i = 0; i < fragments.size(); ++i) {
        const std::string prefix = fragmentPrefix(fragments, static_cast<int>(i));
        std::string lines;
        for (const ShaderParameter& parameter : fragments[i]->parameters) {
            const int type = parameterRegisterType(parameter, defines);
            LumParameter* const value = parameter.parameter;
            if (type == 0 || !value) {
                continue;
            }
            // A value with 4 columns and 1 row, named tint, in fragment fog2, is declared as the
            // type name followed by 4, then fog2_tint. With 3 rows, it gets [3] as well.
            const int rows = value->rows();
            const int columns = value->columns();
            drawBindings[i].push_back({parameter.sourceKind, value->name.id(), type, value, rows, -1});
            // Appended piece by piece: GCC 12 misreports the joined temporaries at -O3.
            lines += tokenText(registerTypeNames()[type]);
            if (columns >= 2) {
                lines += std::to_string(columns);
            }
            lines += " ";
            lines += prefix;
            lines += "_";
            lines += tokenText(value->name.id());
            if (rows >= 2) {
                lines += "[";
                lines += std::to_string(rows);
                lines += "]";
            }
            lines += ";\n";
        }
        if (!lines.empty()) {
            source += "// " + prefix + " parameters\n" + lines + "\n";
        }
    }
}

void HighLevelShader::writeTextures(const Fragments& fragments, const DefineTable& defines)
{
    // One list per fragment. Each binding's kind is the texture's index in its fragment's texture
    // list, which compile and collectTextures use to look the texture up again.
    textureBindings.assign(fragments.size(), {});
    for (size_t i = 0; i < fragments.size(); ++i) {
        const std::string prefix = fragmentPrefix(fragments, static_cast<int>(i));
        const std::vector<ShaderTexture>& textures = fragments[i]->textures;
        std::string lines;
        for (size_t t = 0; t < textures.size(); ++t) {
            if (!usesTexture(textures[t], defines)) {
                continue;
            }
            textureBindings[i].push_back({static_cast<int>(t), textures[t].name, 0, nullptr, 0, -1});
            lines += "sampler " + prefix + "_" + tokenText(textures[t].name) + ";\n";
        }
        if (!lines.empty()) {
            source += "// " + prefix + " textures\n" + lines + "\n";
        }
    }
}

bool HighLevelShader::compile(const std::string& programVersion, const Fragments& fragments,
                              const DefineTable& defines, const ShaderKey& key, const StreamFormat* streamFormat)
{
    version = programVersion;
    // Everything from a previous compile is cleared first, so a failed compile leaves no stale
    // bindings or code.
    source.clear();
    messages.clear();
    byteCode.clear();
    globalBindings.clear();
    textureBindings.clear();
    drawBindings.clear();

    writeDefines(defines);
    writeParameters(fragments, defines);
    writeTextures(fragments, defines);
    writeInputStructs(fragments, defines, streamFormat);
    writeOutputStructs(fragments, defines);
    writeBody(fragments, defines, key, streamFormat);
    // Leading line feeds from the sections are dropped.
    source.erase(0, std::min(source.find_first_not_of('\n'), source.size()));

    // The texture type of every sampler, which the sampler's lookups alone may not show.
    std::vector<std::string> samplerNames;
    std::vector<D3DXSAMPLERTYPE> samplerTypes;
    for (size_t i = 0; i < textureBindings.size(); ++i) {
        for (const ConstantBinding& binding : textureBindings[i]) {
            samplerNames.push_back(fragmentPrefix(fragments, static_cast<int>(i)) + "_" + tokenText(binding.name));
            samplerTypes.push_back({nullptr, samplerTypeOf(fragments[i]->textures[static_cast<size_t>(binding.kind)].type)});
        }
    }
    // The name pointers are taken only after samplerNames has stopped growing, because a growing
    // vector may move its strings.
    for (size_t s = 0; s < samplerTypes.size(); ++s) {
        samplerTypes[s].Name = samplerNames[s].c_str();
    }
    samplerTypes.push_back({nullptr, D3DXPT_VOID});

    // A 'v' letter and version "2_0" give the profile "vs_2_0".
    const std::string profile = std::string(1, programLetter()) + "s_" + version;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ID3DXConstantTable* table = nullptr;
    const HRESULT result =
        D3DXCompileShaderWithSamplerTypes(source.c_str(), static_cast<UINT>(source.size()), nullptr, nullptr, "main",
                                          profile.c_str(), 0, samplerTypes.data(), &code, &errors, &table);
    if (errors) {
        messages.assign(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
        while (!messages.empty() && messages.back() == '\0') {
            messages.pop_back();
        }
    }
    // Any error text, warnings included, counts as failure.
    const bool compiled = result == D3D_OK && messages.empty() && code && table;
    if (compiled) {
        const auto* const bytes = static_cast<const uint8_t*>(code->GetBufferPointer());
        byteCode.assign(bytes, bytes + code->GetBufferSize());
        for (ConstantBinding& binding : globalBindings) {
            // Globals are looked up without a prefix because they were declared that way. Textures
            // need only their register; draw constants also need count and set.
            resolveConstantBinding("", binding, messages, false, table);
        }
        for (size_t j = 0; j < fragments.size(); ++j) {
            const std::string prefix = fragmentPrefix(fragments, static_cast<int>(j)) + "_";
            for (ConstantBinding& binding : textureBindings[j]) {
                resolveConstantBinding(prefix, binding, messages, true, table);
            }
            for (ConstantBinding& binding : drawBindings[j]) {
                resolveConstantBinding(prefix, binding, messages, false, table);
            }
        }
    }
    // All three buffers are released whether or not the compile succeeded.
    for (IUnknown* object : {static_cast<IUnknown*>(code), static_cast<IUnknown*>(errors),
                             static_cast<IUnknown*>(table)}) {
        if (object) {
            object->Release();
        }
    }
    // Lookup errors also fail the compile, and then byteCode is kept but no shader is created.
    if (!compiled || !messages.empty()) {
        return false;
    }
    return recreate();
}

bool HighLevelShader::recreate()
{
    // Fewer than four bytes, as after a failed compile, means there is no code to create a shader
    // from.
    if (byteCode.size() < 4) {
        return false;
    }
    releaseShader();
    return createShader();
}

void HighLevelShader::uploadGlobalConstants()
{
    for (const ConstantBinding& binding : globalBindings) {
        if (binding.registerIndex < 0) {
            continue;
        }
        // Uploads are limited to the registers the compiler kept. A matrix with registerCount 3
        // sends only the first three rows of its transpose.
        float values[16] = {};
        if (const Tallix::cMatrix44* const matrix = globalMatrix(binding.kind)) {
            transposed(*matrix, values);
            setConstantsF(binding.registerIndex, values, std::min(binding.registerCount, 4));
        } else if (binding.kind == ShaderSource::NormalTrans) {
            // The 3×3 normal matrix is transposed into rows of four floats whose fourth lanes stay
            // zero, and at most three registers are sent.
            const Tallix::cMatrix33& m = derivedMatrices.normalTrans;
            for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 3; ++column) {
                    values[row * 4 + column] = m[column][row];
                }
            }
            setConstantsF(binding.registerIndex, values, std::min(binding.registerCount, 3));
        } else if (const Tallix::cVector3* const vector = globalVector(binding.kind)) {
            // Vectors are sent with w set to 1 in a single register.
            const float xyzw[4] = {vector->x, vector->y, vector->z, 1.0f};
            setConstantsF(binding.registerIndex, xyzw, 1);
        }
    }
}

void HighLevelShader::uploadDrawConstants(int fragment, const ShaderInput& input)
{
    if (fragment < 0 || fragment >= static_cast<int>(drawBindings.size())) {
        return;
    }
    for (const ConstantBinding& binding : drawBindings[static_cast<size_t>(fragment)]) {
        if (binding.registerIndex < 0 || !binding.valueSource) {
            continue;
        }
        // Values come from the input's own attributes by default. Document and view parameters
        // read the tables set through setParameterSources, and Texture0 to Texture7 read the
        // attributes of the input's texture at that index, or none when it is missing.
        const StringAttribTable* strings = input.stringAttributes;
        const NumberAttribTable* numbers = input.numberAttributes;
        if (binding.kind == ShaderSource::LumParam) {
            strings = parameterSources.documentStrings;
            numbers = parameterSources.documentNumbers;
        } else if (binding.kind == ShaderSource::ViewParam) {
            strings = parameterSources.viewStrings;
            numbers = parameterSources.viewNumbers;
        } else if (binding.kind >= ShaderSource::Texture0 && binding.kind <= ShaderSource::Texture7) {
            const int index = binding.kind - ShaderSource::Texture0;
            const Texture* const texture = index < input.textureCount ? input.textures[index] : nullptr;
            strings = texture ? &texture->stringAttributes : nullptr;
            numbers = texture ? &texture->numberAttributes : nullptr;
        }
        // Room for what the descriptor writes even when the compiler kept fewer registers.
        const int rows = std::max({binding.registerCount, binding.valueSource->rows(), 1});
        std::vector<float> buffer(static_cast<size_t>(rows) * 4, 0.0f);
        binding.valueSource->readFloats(buffer.data(), strings, numbers);
        if (binding.registerType == 1) {
            setConstantsF(binding.registerIndex, buffer.data(), std::max(binding.registerCount, 1));
        } else if (binding.registerType == 2) {
            // Integer constants take the first four values truncated toward zero (2.7 gives 2,
            // −2.7 gives −2) and fill one register.
            const int ints[4] = {static_cast<int>(std::trunc(buffer[0])), static_cast<int>(std::trunc(buffer[1])),
                                 static_cast<int>(std::trunc(buffer[2])), static_cast<int>(std::trunc(buffer[3]))};
            setConstantsI(binding.registerIndex, ints, 1);
        } else if (binding.registerType == 3) {
            // A bool constant is true when the first value is non-zero.
            const BOOL flag = buffer[0] != 0.0f ? TRUE : FALSE;
            setConstantsB(binding.registerIndex, &flag, 1);
        }
    }
}

void HighLevelShader::collectTextures(const Shader& shader, int fragment, const ShaderInput& input,
                                      TextureList& list) const
{
    if (fragment < 0 || fragment >= static_cast<int>(textureBindings.size())) {
        return;
    }
    for (const ConstantBinding& binding : textureBindings[static_cast<size_t>(fragment)]) {
        const int reg = binding.registerIndex;
        if (reg < 0 || reg >= TextureList::capacity) {
            continue;
        }
        Texture* texture = binding.kind < input.textureCount ? input.textures[binding.kind] : nullptr;
        // A texture whose kind differs from the type the fragment declared for that slot is bound
        // as null.
        if (texture && texture->kind != shader.textures[static_cast<size_t>(binding.kind)].type) {
            texture = nullptr;
        }
        // The list grows with nulls up to the register: with count 1 and register 3, slots 1 and 2
        // become null and slot 3 gets the texture.
        while (list.count <= reg) {
            list.textures[list.count++] = nullptr;
        }
        list.textures[reg] = texture;
    }
}

const ConstantBinding* HighLevelShader::findDrawBinding(int fragment, int32_t name) const
{
    if (fragment < 0 || fragment >= static_cast<int>(drawBindings.size())) {
        return nullptr;
    }
    for (const ConstantBinding& binding : drawBindings[static_cast<size_t>(fragment)]) {
        // Only bindings that resolved to a register are found; the first one with the name is
        // returned.
        if (binding.name == name && binding.registerIndex >= 0) {
            return &binding;
        }
    }
    return nullptr;
}

bool HighLevelShader::hasDrawBindings(int fragment) const
{
    // True even when none of the fragment's bindings resolved to a register.
    return fragment >= 0 && fragment < static_cast<int>(drawBindings.size()) &&
           !drawBindings[static_cast<size_t>(fragment)].empty();
}

std::string HighLevelShader::disassembly() const
{
    // A compile that left messages has nothing to show, and missing byte code gives an error text.
    if (!messages.empty()) {
        return {};
    }
    ID3DXBuffer* listing = nullptr;
    const DWORD* const code = byteCode.empty() ? nullptr : reinterpret_cast<const DWORD*>(byteCode.data());
    if (!code || D3DXDisassembleShader(code, FALSE, nullptr, &listing) != D3D_OK || !listing) {
        return "D3DXDisassembleShader() error";
    }
    const std::string text = bufferText(listing);
    listing->Release();
    return text;
}

std::string HighLevelShader::preshaderListing() const
{
    if (!messages.empty()) {
        return {};
    }
    const char letter = programLetter();
    // The program is wrapped in a one-pass effect that compiles main for this stage and NULL for
    // the other, so D3DX can show what it moves into a preshader.
    const std::string vertexLine = letter == 'v' ? "compile vs_" + version + " main()" : "NULL";
    const std::string pixelLine = letter == 'p' ? "compile ps_" + version + " main()" : "NULL";
    const std::string text = source + "\n\n" + "technique T {\n" + "    pass B {\n" + "        VertexShader = " +
                             vertexLine + ";\n" + "        PixelShader = " + pixelLine + ";\n" + "    }\n" + "}\n";
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT created = D3DXCreateEffect(renderSystem.device, text.c_str(), static_cast<UINT>(text.size()),
                                             nullptr, nullptr, 0, nullptr, &effect, &errors);
    const std::string errorText = bufferText(errors);
    if (errors) {
        errors->Release();
    }
    // When the effect cannot be built, its error text is returned instead of a listing.
    if (created != D3D_OK || !effect) {
        if (effect) {
            effect->Release();
        }
        return errorText;
    }
    ID3DXBuffer* listing = nullptr;
    const HRESULT disassembled = D3DXDisassembleEffect(effect, FALSE, &listing);
    effect->Release();
    const std::string effectListing = bufferText(listing);
    if (listing) {
        listing->Release();
    }
    if (disassembled != D3D_OK || effectListing.empty()) {
        return "D3DXDisassembleEffect() error";
    }
    return preshaderListingOf(letter, version, disassembly(), effectListing);
}
