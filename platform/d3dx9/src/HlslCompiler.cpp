/*
 * Compiles Direct3D 9 HLSL into the device's shader byte code in a fixed chain. The profile is
 * parsed and checked, rewriteHlsl reworks the source and places its constants, glslang turns the
 * result into SPIR-V, and spirv-tools legalises it. Translation then uses SPIRV-Cross to give the
 * uniform block, samplers and stage variables the bindings and locations the device expects,
 * writes GLSL 4.50 and splices in the per-draw hooks. Every stage appends to one messages string,
 * and any text in it stops the chain. Only compileHlsl sets ok, and only after the blob is
 * encoded.
 */
#include "HlslCompiler.h"

#include "d3d9shaderblob.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv-tools/optimizer.hpp>
#include <spirv-tools/libspirv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <set>

namespace d3dx9 {

namespace {

// A parsed profile string such as "ps_2_0". A lettered minor part ("a", "b", "x", "sw") is kept as
// minor 0.
struct Profile {
    bool vertex = false;
    unsigned major = 0;
    unsigned minor = 0;
};

// Checks the fixed shape "?s_D_m": a 'v' or 'p', then 's', '_', one digit, '_', then the minor
// part from index 5 on. For example "ps_2_a" gives vertex false, major 2, minor 0, and "vs_3_sw"
// gives major 3, minor 0. Strings shorter than six characters, or with any other minor part, are
// refused. On failure the profile is left unwritten.
bool parseProfile(std::string_view text, Profile& profile)
{
    if (text.size() < 6 || text[1] != 's' || text[2] != '_' || text[4] != '_') {
        return false;
    }
    if (text[0] != 'v' && text[0] != 'p') {
        return false;
    }
    if (!std::isdigit(static_cast<unsigned char>(text[3]))) {
        return false;
    }
    const std::string_view minor = text.substr(5);
    if (minor != "0" && minor != "1" && minor != "4" && minor != "a" && minor != "b" && minor != "x" &&
        minor != "sw") {
        return false;
    }
    profile.vertex = text[0] == 'v';
    profile.major = static_cast<unsigned>(text[3] - '0');
    // Only a digit minor part is kept as a number; "vs_2_x" records minor 0, the same as "vs_2_0".
    profile.minor = std::isdigit(static_cast<unsigned char>(minor[0])) ? static_cast<unsigned>(minor[0] - '0') : 0;
    return true;
}

// The device runs shader model 2.0, and with it the 1_x programs: vs_1_1,
// ps_1_1 and ps_1_4 compile as 2_0 does.
bool isSupported(const Profile& profile)
{
    if (profile.major >= 2) {
        return true;
    }
    if (profile.major != 1) {
        return false;
    }
    // Traced through the checks: ps_1_1, vs_1_1 and ps_1_4 pass, while vs_1_4, ps_1_0 and any
    // major 0 are refused.
    return profile.minor == 1 || (!profile.vertex && profile.minor == 4);
}

// One HLSL semantic split into name and index, so "TEXCOORD3" and "texcoord3" compare equal to
// {"TEXCOORD", 3}.
struct Semantic {
    std::string name; // upper case, without the index
    unsigned index = 0;
};

// Strips every trailing digit from the name and upper-cases the rest. The digits become the index
// only when there are one or two of them. "color1" gives {COLOR, 1}, "POSITION" gives {POSITION,
// 0}, and a null text gives an empty name with index 0. Three or more trailing digits are dropped
// from the name and leave index 0.
Semantic splitSemantic(const char* text)
{
    Semantic semantic;
    std::string s = text ? text : "";
    size_t digits = s.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) {
        --digits;
    }
    for (size_t i = 0; i < digits; ++i) {
        semantic.name += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    }
    if (digits < s.size() && s.size() - digits <= 2) {
        semantic.index = static_cast<unsigned>(std::stoul(s.substr(digits)));
    }
    return semantic;
}

// Returns the number paired with an upper-case semantic name in the table, or -1 when the name is
// not listed. mapVertexInputs records this number in the blob for each vertex input.
int declarationUsage(const std::string& name)
{
    static const std::pair<const char*, int> usages[] = {
        {"POSITION", 0}, {"BLENDWEIGHT", 1}, {"BLENDINDICES", 2}, {"NORMAL", 3},   {"PSIZE", 4},
        {"TEXCOORD", 5}, {"TANGENT", 6},     {"BINORMAL", 7},     {"TESSFACTOR", 8}, {"POSITIONT", 9},
        {"COLOR", 10},   {"FOG", 11},        {"DEPTH", 12},       {"SAMPLE", 13}};
    for (const auto& [text, usage] : usages) {
        if (name == text) {
            return usage;
        }
    }
    return -1;
}

// Varying locations shared by both stages.
int varyingLocation(const Semantic& semantic)
{
    // Both mapVertexOutputs and mapPixelInputs use this one table, so a vertex output and a pixel
    // input with the same semantic land on the same location. TEXCOORD0–15 take 0–15, COLOR0–3
    // take 16–19 (COLOR1 gives 17) and FOG0 takes 20. Anything else gives -1, which the callers
    // report as an error.
    if (semantic.name == "TEXCOORD" && semantic.index < 16) {
        return static_cast<int>(semantic.index);
    }
    if (semantic.name == "COLOR" && semantic.index < 4) {
        return 16 + static_cast<int>(semantic.index);
    }
    if (semantic.name == "FOG" && semantic.index == 0) {
        return 20;
    }
    return -1;
}

// Owns one SPIRV-Cross context and destroys it with the object. The compiler and resource handles
// that Translation creates inside it last only as long as this wrapper, and copying is deleted so
// the context is destroyed exactly once.
class SpirvCross {
public:
    SpirvCross() { spvc_context_create(&context_); }
    ~SpirvCross() { spvc_context_destroy(context_); }
    SpirvCross(const SpirvCross&) = delete;
    SpirvCross& operator=(const SpirvCross&) = delete;

    spvc_context context() const { return context_; }
    std::string lastError() const { return spvc_context_get_last_error_string(context_); }

private:
    spvc_context context_ = nullptr;
};

// One GLSL translation of legalised SPIR-V, built with the constant slots from the dialect pass.
// Call run once, and activeConstants only after it; active_ and hasColor0_ are filled during run.
class Translation {
public:
    Translation(const Profile& profile, std::vector<ConstantSlot> slots) : profile_(profile), slots_(std::move(slots)) {}

    // Parses the words and makes a GLSL compiler that takes the parsed IR over, then reflects the
    // resources. The binding and mapping steps below only append errors and then keep going, so
    // one call reports every bad constant, sampler or semantic. Any message at all, including one
    // already in messages, stops the translation before GLSL is written.
    bool run(const std::vector<uint32_t>& spirv, d3d9gl::ShaderBlob& blob, std::string& messages)
    {
        spvc_parsed_ir ir = nullptr;
        if (spvc_context_parse_spirv(cross_.context(), spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
            spvc_context_create_compiler(cross_.context(), SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                         &compiler_) != SPVC_SUCCESS ||
            spvc_compiler_create_shader_resources(compiler_, &resources_) != SPVC_SUCCESS) {
            messages += "error: " + cross_.lastError() + "\n";
            return false;
        }
        // Both binding steps record used slot indices in active_, which activeConstants later
        // reads.
        bindConstants(messages);
        bindSamplers(messages);
        if (profile_.vertex) {
            mapVertexInputs(blob, messages);
            mapVertexOutputs(blob, messages);
        } else {
            mapPixelInputs(messages);
            mapPixelOutputs(messages);
        }
        if (!messages.empty()) {
            return false;
        }
        const char* text = nullptr;
        spvc_compiler_options options = nullptr;
        // Desktop GLSL 4.50 with separate shader objects. Any failure while setting options or
        // compiling appends the context's last error.
        if (spvc_compiler_create_compiler_options(compiler_, &options) != SPVC_SUCCESS ||
            spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 450) != SPVC_SUCCESS ||
            spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE) != SPVC_SUCCESS ||
            spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_SEPARATE_SHADER_OBJECTS, SPVC_TRUE) !=
                SPVC_SUCCESS ||
            spvc_compiler_install_compiler_options(compiler_, options) != SPVC_SUCCESS ||
            spvc_compiler_compile(compiler_, &text) != SPVC_SUCCESS) {
            messages += "error: " + cross_.lastError() + "\n";
            return false;
        }
        // The hooks are spliced into the finished text and are not part of the SPIR-V, so
        // blob.spirv and blob.glsl differ by exactly these additions.
        blob.glsl = addDeviceHooks(text);
        return true;
    }

    // Keeps the order of slots_ and filters it by active_. With slots [a, b, c] and active_ {0,
    // 2}, the result is [a, c]. Constants that the optimiser removed, or that SPIRV-Cross reports
    // as unused, are left out.
    std::vector<ConstantSlot> activeConstants() const
    {
        std::vector<ConstantSlot> active;
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (active_.count(i)) {
                active.push_back(slots_[i]);
            }
        }
        return active;
    }

private:
    using ResourceList = std::pair<const spvc_reflected_resource*, size_t>;

    // Gives the reflected list of one resource type with its length. The list belongs to the
    // context.
    ResourceList resources(spvc_resource_type type) const
    {
        const spvc_reflected_resource* list = nullptr;
        size_t count = 0;
        spvc_resources_get_resource_list_for_type(resources_, type, &list, &count);
        return {list, count};
    }

    // Linear search by exact name that returns the first matching index into slots_, or -1.
    int findSlot(const char* name) const
    {
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].name == name) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // Gives each uniform block the stage's block name, the instance name vesk_constants and the
    // stage's binding. Only members that SPIRV-Cross reports as used are checked. A used member
    // must start at its slot's uniform register times 16 bytes, one vec4 per register, or it is
    // reported. Only matching members are marked active.
    void bindConstants(std::string& messages)
    {
        const auto [list, count] = resources(SPVC_RESOURCE_TYPE_UNIFORM_BUFFER);
        for (size_t b = 0; b < count; ++b) {
            const spvc_reflected_resource& block = list[b];
            spvc_compiler_set_name(compiler_, block.base_type_id,
                                   profile_.vertex ? d3d9gl::kVertexConstantBlock : d3d9gl::kPixelConstantBlock);
            spvc_compiler_set_name(compiler_, block.id, "vesk_constants");
            spvc_compiler_set_decoration(compiler_, block.id, SpvDecorationBinding,
                                         profile_.vertex ? d3d9gl::kVertexConstantBinding
                                                         : d3d9gl::kPixelConstantBinding);
            const spvc_buffer_range* ranges = nullptr;
            size_t rangeCount = 0;
            spvc_compiler_get_active_buffer_ranges(compiler_, block.id, &ranges, &rangeCount);
            const spvc_type type = spvc_compiler_get_type_handle(compiler_, block.base_type_id);
            for (size_t r = 0; r < rangeCount; ++r) {
                const char* name = spvc_compiler_get_member_name(compiler_, block.base_type_id, ranges[r].index);
                const int slot = findSlot(name);
                unsigned offset = 0;
                spvc_compiler_type_struct_member_offset(compiler_, type, ranges[r].index, &offset);
                // For example, a float4 slot placed at c3 must sit at offset 48, and an int slot
                // at i1 must sit at (kIntRegisterBase + 1) * 16, because uniformRegister shifts
                // int and bool registers.
                if (slot < 0 || offset != uniformRegister(slots_[slot]) * 16) {
                    messages += std::string("error: constant '") + name + "' has no register of its own\n";
                    continue;
                }
                active_.insert(static_cast<size_t>(slot));
            }
        }
    }

    // Each sampled image must match a slot of the Sampler set by name. Its binding becomes the
    // slot's s register, shifted by kVertexSamplerUnitBase in a vertex program, so s2 gives unit 2
    // in a pixel program. The location decoration is removed so that only the binding remains.
    void bindSamplers(std::string& messages)
    {
        const auto [list, count] = resources(SPVC_RESOURCE_TYPE_SAMPLED_IMAGE);
        for (size_t i = 0; i < count; ++i) {
            const int slot = findSlot(list[i].name);
            if (slot < 0 || slots_[slot].set != RegisterSet::Sampler) {
                messages += std::string("error: sampler '") + list[i].name + "' has no register\n";
                continue;
            }
            const unsigned unit =
                slots_[slot].registerIndex + (profile_.vertex ? d3d9gl::kVertexSamplerUnitBase : 0);
            spvc_compiler_unset_decoration(compiler_, list[i].id, SpvDecorationLocation);
            spvc_compiler_set_decoration(compiler_, list[i].id, SpvDecorationBinding, unit);
            active_.insert(static_cast<size_t>(slot));
        }
    }

    // Reads the HLSL semantic decoration that compileToSpirv asks glslang to emit with
    // setEnvTargetHlslFunctionality1. A variable without that decoration arrives at splitSemantic
    // as an empty or null text.
    Semantic semanticOf(const spvc_reflected_resource& resource) const
    {
        return splitSemantic(spvc_compiler_get_decoration_string(compiler_, resource.id, SpvDecorationHlslSemanticGOOGLE));
    }

    // Drops the location so that the variable becomes only the built-in in the GLSL.
    void setBuiltIn(spvc_variable_id id, SpvBuiltIn builtIn)
    {
        spvc_compiler_unset_decoration(compiler_, id, SpvDecorationLocation);
        spvc_compiler_set_decoration(compiler_, id, SpvDecorationBuiltIn, builtIn);
    }

    void setLocation(spvc_variable_id id, unsigned location)
    {
        spvc_compiler_set_decoration(compiler_, id, SpvDecorationLocation, location);
    }

    static std::string unknown(const char* what, const Semantic& s, const char* name)
    {
        return std::string("error: unknown ") + what + " semantic '" + s.name + std::to_string(s.index) + "' on '" +
               name + "'\n";
    }

    // A vertex program with more than 16 inputs is refused whole. Each input's location is its
    // position in the reflected list, and i still advances past refused inputs, so locations
    // always equal list positions. The blob records usage, usage index and location for each
    // accepted input, such as {TEXCOORD, 1, 2} for the third input.
    void mapVertexInputs(d3d9gl::ShaderBlob& blob, std::string& messages)
    {
        const auto [list, count] = resources(SPVC_RESOURCE_TYPE_STAGE_INPUT);
        if (count > 16) {
            messages += "error: more than 16 vertex inputs\n";
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            const Semantic s = semanticOf(list[i]);
            const int usage = declarationUsage(s.name);
            if (usage < 0 || s.index > 15) {
                messages += unknown("input", s, list[i].name);
                continue;
            }
            setLocation(list[i].id, static_cast<unsigned>(i));
            blob.inputs.push_back({BYTE(usage), BYTE(s.index), BYTE(i)});
        }
    }

    // POSITION0 and SV_POSITION0 become gl_Position, and PSIZE0 becomes the point size and sets
    // writesPointSize. Every other output must have a location in varyingLocation or it is
    // reported.
    void mapVertexOutputs(d3d9gl::ShaderBlob& blob, std::string& messages)
    {
        const auto [list, count] = resources(SPVC_RESOURCE_TYPE_STAGE_OUTPUT);
        for (size_t i = 0; i < count; ++i) {
            const Semantic s = semanticOf(list[i]);
            if ((s.name == "POSITION" || s.name == "SV_POSITION") && s.index == 0) {
                setBuiltIn(list[i].id, SpvBuiltInPosition);
                continue;
            }
            if (s.name == "PSIZE" && s.index == 0) {
                setBuiltIn(list[i].id, SpvBuiltInPointSize);
                blob.writesPointSize = true;
                continue;
            }
            const int location = varyingLocation(s);
            if (location < 0) {
                messages += unknown("output", s, list[i].name);
                continue;
            }
            setLocation(list[i].id, static_cast<unsigned>(location));
        }
    }

    // Pixel inputs follow the same varyingLocation table as the vertex outputs, so a POSITION or
    // PSIZE input is reported as unknown here.
    void mapPixelInputs(std::string& messages)
    {
        const auto [list, count] = resources(SPVC_RESOURCE_TYPE_STAGE_INPUT);
        for (size_t i = 0; i < count; ++i) {
            const Semantic s = semanticOf(list[i]);
            const int location = varyingLocation(s);
            if (location < 0) {
                messages += unknown("input", s, list[i].name);
                continue;
            }
            setLocation(list[i].id, static_cast<unsigned>(location));
        }
    }

    // DEPTH0 or SV_DEPTH0 becomes gl_FragDepth, and COLOR0–3 or SV_TARGET0–3 take the location
    // equal to their index. Anything else is reported.
    void mapPixelOutputs(std::string& messages)
    {
        const auto [list, count] = resources(SPVC_RESOURCE_TYPE_STAGE_OUTPUT);
        for (size_t i = 0; i < count; ++i) {
            const Semantic s = semanticOf(list[i]);
            if ((s.name == "DEPTH" || s.name == "SV_DEPTH") && s.index == 0) {
                setBuiltIn(list[i].id, SpvBuiltInFragDepth);
                continue;
            }
            if ((s.name == "COLOR" || s.name == "SV_TARGET") && s.index < 4) {
                setLocation(list[i].id, s.index);
                if (s.index == 0) {
                    // The fixed name lets the alpha-test hook in addDeviceHooks read this output,
                    // and hasColor0_ tells it whether the output exists.
                    spvc_compiler_set_name(compiler_, list[i].id, "vesk_Color0");
                    hasColor0_ = true;
                }
                continue;
            }
            messages += unknown("output", s, list[i].name);
        }
    }

    // The device's per-draw corrections: Direct3D's half-pixel offset and the
    // turn of y that keeps row 0 on top (the device's clip origin is the lower
    // left) in the vertex program, the alpha test in the pixel program.
    std::string addDeviceHooks(const std::string& text) const
    {
        // The declaration goes after the text's first line and the hook goes before its last '}',
        // so the hook runs at the end of the function that brace closes. Text with no line feed,
        // or no '}' after the first line, comes back unchanged. A pixel program without COLOR0
        // gets an empty declaration and hook, so its text also comes back unchanged.
        const size_t firstLine = text.find('\n');
        const size_t lastBrace = text.rfind('}');
        if (firstLine == std::string::npos || lastBrace == std::string::npos || lastBrace < firstLine) {
            return text;
        }
        std::string declaration;
        std::string hook;
        if (profile_.vertex) {
            declaration = std::string("uniform vec4 ") + d3d9gl::kPixelOffsetUniform + ";\n";
            // The offset is multiplied by w so that after the perspective divide the shift is
            // exactly offset.xy. With offset x 0.1 and w 2, x grows by 0.2 and then by 0.1 after
            // the divide.
            hook = std::string("    gl_Position.xy += ") + d3d9gl::kPixelOffsetUniform + ".xy * gl_Position.w;\n" +
                   "    gl_Position.y = -gl_Position.y;\n";
        } else if (hasColor0_) {
            // .x holds a comparison code and .y a reference on the 0–255 scale. Alpha is clamped
            // and rounded to that scale, so 0.5 gives floor(127.5 + 0.5) = 128. Code 8 passes
            // every fragment, codes 2 to 7 compare the alpha with .y as written, and any other
            // code discards every fragment.
            declaration = std::string("uniform vec4 ") + d3d9gl::kAlphaTestUniform + ";\n";
            const std::string u = d3d9gl::kAlphaTestUniform;
            hook = "    {\n"
                   "        float vesk_a = floor(clamp(vesk_Color0.a, 0.0, 1.0) * 255.0 + 0.5);\n"
                   "        int vesk_f = int(" + u + ".x);\n"
                   "        bool vesk_pass = vesk_f == 8 || (vesk_f == 2 && vesk_a < " + u + ".y) ||\n"
                   "            (vesk_f == 3 && vesk_a == " + u + ".y) || (vesk_f == 4 && vesk_a <= " + u + ".y) ||\n"
                   "            (vesk_f == 5 && vesk_a > " + u + ".y) || (vesk_f == 6 && vesk_a != " + u + ".y) ||\n"
                   "            (vesk_f == 7 && vesk_a >= " + u + ".y);\n"
                   "        if (!vesk_pass) discard;\n"
                   "    }\n";
        }
        // The part before the last brace, then the hook, then the brace and whatever follows it.
        std::string out = text.substr(0, firstLine + 1) + declaration + text.substr(firstLine + 1, lastBrace - firstLine - 1);
        return out + hook + text.substr(lastBrace);
    }

    Profile profile_;
    std::vector<ConstantSlot> slots_;
    // Indices into slots_, filled by bindConstants and bindSamplers.
    std::set<size_t> active_;
    SpirvCross cross_;
    spvc_compiler compiler_ = nullptr;
    spvc_resources resources_ = nullptr;
    // Set by mapPixelOutputs, which run calls before addDeviceHooks reads it.
    bool hasColor0_ = false;
};

void initialiseGlslang()
{
    // std::call_once makes glslang's process set-up run once per process, even when several
    // threads compile at the same time.
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// HLSL needs the legalisation passes (inlining, copy propagation through
// local structures). glslang's own optimizer setting adds its performance
// passes, whose duplicate-type merge lets a copy between two structures of
// equal members stand in the SPIR-V; GLSL then refuses the assignment.
// glslang leaves an input or output variable of an empty structure out of
// the entry point's interface list, which the validator refuses; list every
// global input and output variable there (legalisation removes unused ones).
void listInterfaceVariables(std::vector<uint32_t>& spirv)
{
    // Walks the instructions from word 5, just past the SPIR-V header. Each instruction's first
    // word holds its word count in the high 16 bits and its opcode in the low 16. A zero count or
    // an instruction that runs past the end leaves the words unchanged. Only the first
    // OpEntryPoint is patched. An OpVariable holds its id at word 2 and its storage class at word
    // 3, and only Input and Output variables are collected.
    constexpr uint32_t opEntryPoint = 15;
    constexpr uint32_t opVariable = 59;
    constexpr uint32_t storageInput = 1;
    constexpr uint32_t storageOutput = 3;
    std::vector<uint32_t> variables;
    size_t entryPoint = 0;
    for (size_t i = 5; i < spirv.size();) {
        const uint32_t words = spirv[i] >> 16;
        const uint32_t opcode = spirv[i] & 0xFFFF;
        if (words == 0 || i + words > spirv.size()) {
            return;
        }
        if (opcode == opEntryPoint && entryPoint == 0) {
            entryPoint = i;
        } else if (opcode == opVariable && words >= 4 &&
                   (spirv[i + 3] == storageInput || spirv[i + 3] == storageOutput)) {
            variables.push_back(spirv[i + 2]);
        }
        i += words;
    }
    if (entryPoint == 0) {
        return;
    }
    // OpEntryPoint holds the execution model, the function id and then a nul-terminated name
    // packed four characters a word, and the interface ids follow that name. A word whose high
    // byte is zero holds the terminator. For "main", word 3 holds "main" with a nonzero high byte,
    // word 4 is zero, and the interface starts at word 5.
    const uint32_t words = spirv[entryPoint] >> 16;
    size_t interfaceStart = entryPoint + 3;
    while (interfaceStart < entryPoint + words && (spirv[interfaceStart] >> 24) != 0) {
        ++interfaceStart; // the name's words, up to the one holding its terminator
    }
    ++interfaceStart;
    std::vector<uint32_t> missing;
    for (const uint32_t id : variables) {
        // std::min keeps the search start inside the instruction when the name fills it to the
        // end.
        if (std::find(spirv.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(interfaceStart, entryPoint + words)),
                      spirv.begin() + static_cast<std::ptrdiff_t>(entryPoint + words), id) ==
            spirv.begin() + static_cast<std::ptrdiff_t>(entryPoint + words)) {
            missing.push_back(id);
        }
    }
    if (missing.empty()) {
        return;
    }
    // The missing ids are appended at the instruction's end and its word count is raised to match.
    // Seven words plus two ids gives a count of 9 with the opcode unchanged.
    spirv.insert(spirv.begin() + static_cast<std::ptrdiff_t>(entryPoint + words), missing.begin(), missing.end());
    spirv[entryPoint] = ((words + static_cast<uint32_t>(missing.size())) << 16) | opEntryPoint;
}

// Patches the interface list first so that the validator, which runs before the passes, accepts
// the module. The consumer keeps only messages at error level or more severe. A failed run with no
// such message still gets a generic error. The words are replaced only on success.
bool legalize(std::vector<uint32_t>& spirv, std::string& messages)
{
    listInterfaceVariables(spirv);
    spvtools::Optimizer optimizer(SPV_ENV_UNIVERSAL_1_0);
    optimizer.SetMessageConsumer([&messages](spv_message_level_t level, const char*, const spv_position_t&,
                                             const char* text) {
        if (level <= SPV_MSG_ERROR) {
            messages += std::string("error: ") + text + "\n";
        }
    });
    optimizer.RegisterLegalizationPasses();
    // Checked first with the rules relaxed as HLSL before legalisation needs;
    // the passes are not safe on SPIR-V that breaks the rest.
    spvtools::ValidatorOptions rules;
    rules.SetBeforeHlslLegalization(true);
    rules.SetRelaxLogicalPointer(true);
    spvtools::OptimizerOptions options;
    options.set_run_validator(true);
    options.set_validator_options(rules);
    std::vector<uint32_t> legal;
    // An empty output counts as failure even when Run reports success.
    if (!optimizer.Run(spirv.data(), spirv.size(), &legal, options) || legal.empty()) {
        if (messages.empty()) {
            messages = "error: the program cannot be legalised\n";
        }
        return false;
    }
    spirv = std::move(legal);
    return true;
}

// Parses HLSL as a vertex or fragment stage with the Direct3D 9 compatibility rules, for an OpenGL
// 4.5 client and SPIR-V 1.0. setEnvTargetHlslFunctionality1 makes glslang keep the semantic
// strings that Translation reads. The automatic locations and bindings are later overwritten by
// Translation. Any text in an info log or the SPIR-V build log counts as failure, even when the
// step itself succeeded.
bool compileToSpirv(const std::string& text, std::string_view entryPoint, bool vertex, std::vector<uint32_t>& spirv,
                    std::string& messages)
{
    initialiseGlslang();
    const EShLanguage stage = vertex ? EShLangVertex : EShLangFragment;
    const auto rules = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgHlslDX9Compatible | EShMsgSpvRules);
    glslang::TShader shader(stage);
    const char* strings[] = {text.c_str()};
    const int lengths[] = {static_cast<int>(text.size())};
    shader.setStringsWithLengths(strings, lengths, 1);
    const std::string entry(entryPoint);
    shader.setEntryPoint(entry.c_str());
    shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientOpenGL, 100);
    shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setEnvTargetHlslFunctionality1();
    shader.setHlslIoMapping(true);
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
    const bool parsed = shader.parse(GetDefaultResources(), 100, false, rules);
    messages += shader.getInfoLog();
    if (!parsed || !messages.empty()) {
        return false;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    const bool linked = program.link(rules) && program.mapIO();
    messages += program.getInfoLog();
    if (!linked || !messages.empty()) {
        // A failed link or IO mapping without a log still gets a message, so the caller never sees
        // false with empty messages.
        if (messages.empty()) {
            messages = "error: the program does not link\n";
        }
        return false;
    }
    spv::SpvBuildLogger logger;
    glslang::SpvOptions options;
    // Only glslang's optimiser is turned off; legalize runs its own passes afterwards.
    options.disableOptimizer = true;
    glslang::GlslangToSpv(*program.getIntermediate(stage), spirv, &logger, &options);
    messages += logger.getAllMessages();
    if (!messages.empty() || spirv.empty()) {
        return false;
    }
    return legalize(spirv, messages);
}

} // namespace

// Uses a SPIR-V 1.0 context with friendly names and indentation. When disassembly fails, the
// listing stays empty; the text and the context are destroyed on both paths.
std::string disassembleSpirv(const std::vector<uint32_t>& words)
{
    spv_context context = spvContextCreate(SPV_ENV_UNIVERSAL_1_0);
    spv_text text = nullptr;
    const spv_result_t result = spvBinaryToText(context, words.data(), words.size(),
                                                SPV_BINARY_TO_TEXT_OPTION_FRIENDLY_NAMES |
                                                    SPV_BINARY_TO_TEXT_OPTION_INDENT,
                                                &text, nullptr);
    std::string listing;
    if (result == SPV_SUCCESS && text) {
        listing.assign(text->str, text->length);
    }
    spvTextDestroy(text);
    spvContextDestroy(context);
    return listing;
}

// Runs the stages in order, and each stage stops the compile with its own messages. The blob keeps
// the legalised SPIR-V next to the GLSL. Only the constants SPIRV-Cross finds in use are returned,
// and ok is set only after encodeShaderBlob.
CompiledShader compileHlsl(std::string_view source, std::string_view entryPoint, std::string_view profileText,
                           const SamplerTypes& samplerTypes)
{
    CompiledShader result;
    Profile profile;
    if (!parseProfile(profileText, profile)) {
        result.messages = "error: unknown profile '" + std::string(profileText) + "'\n";
        return result;
    }
    if (!isSupported(profile)) {
        result.messages = "error: profile " + std::string(profileText) + " is not supported\n";
        return result;
    }
    // Errors from the dialect pass, such as register clashes, stop the compile before glslang sees
    // the text.
    DialectResult dialect = rewriteHlsl(source, profile.vertex, samplerTypes);
    if (!dialect.messages.empty()) {
        result.messages = dialect.messages;
        return result;
    }
    std::vector<uint32_t> spirv;
    if (!compileToSpirv(dialect.text, entryPoint, profile.vertex, spirv, result.messages)) {
        return result;
    }
    d3d9gl::ShaderBlob blob;
    // The version keeps the profile as written. ps_1_4 records major 1 and minor 4 even though it
    // compiles like 2_0, while ps_2_a records minor 0.
    blob.version = profile.vertex ? D3DVS_VERSION(profile.major, profile.minor)
                                  : D3DPS_VERSION(profile.major, profile.minor);
    blob.spirv = spirv;
    Translation translation(profile, std::move(dialect.constants));
    if (!translation.run(spirv, blob, result.messages)) {
        return result;
    }
    result.constants = translation.activeConstants();
    result.version = blob.version;
    result.byteCode = d3d9gl::encodeShaderBlob(blob);
    result.ok = true;
    return result;
}

} // namespace d3dx9
