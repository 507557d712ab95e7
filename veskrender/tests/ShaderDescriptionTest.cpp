/*
 * Exercises the text shader description loader through gtest. Each test writes a shader file into
 * the prepared folder, loads it and checks one of these: the parsed sections, versions, fragments,
 * script variables, error messages or registry and reload behaviour. The fixture routes Core
 * message boxes into lastBoxText so tests can read exactly what would have been shown. It removes
 * the hooks and resets the shader system after each test, so registered shaders and callbacks do
 * not carry over. The table-driven tests pair a file text with a check lambda and run each one
 * under SCOPED_TRACE with its title.
 */
#include "ShaderTestSupport.h"
#include "TestSupport.h"

#include "veskrender/shader/LoadShader.h"
#include "veskrender/shader/ShaderInput.h"
#include "veskrender/shader/ShaderRegistry.h"

#include "Core/Debug.h"
#include "scene/lum/LumParameter.h"

#include <d3d9types.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using shadertest::writeShaderFile;

// Holds only the most recent box as "caption: text", because each box replaces it rather than
// appending. Tests that load several files must clear it between loads.
std::string lastBoxText;

// Installed as the Core message box hook. It joins caption and text the way the error test
// expects, so that test can check the "Shader Error: ..." prefix.
void recordBox(const char* caption, const char* text)
{
    lastBoxText = std::string(caption) + ": " + text;
}

class ShaderDescriptions : public ::testing::Test {
protected:
    // The capture string is cleared before the hook goes in, so no box text from an earlier test
    // can be seen.
    void SetUp() override
    {
        shadertest::prepareShaderFolder();
        lastBoxText.clear();
        Core::setMessageBoxHook(&recordBox);
    }
    // Both hooks are cleared before the reset. The retiring hook set in
    // ChangedFilesReloadTheirShaders captures that test's locals by reference, and those locals no
    // longer exist here.
    void TearDown() override
    {
        Core::setMessageBoxHook(nullptr);
        setShadersRetiringHook(nullptr);
        shadertest::resetShaderSystem();
    }

    // Every load writes to the same path, cases/case.shader, overwriting the previous case. Tests
    // that read lastBoxText pass showErrors as true.
    std::unique_ptr<LoadShader> load(const std::string& text, bool showErrors = false)
    {
        return std::make_unique<LoadShader>(writeShaderFile("cases/case.shader", text), showErrors);
    }
};

// Turns an interned token id back into its text, so expectations compare readable strings instead
// of ids.
std::string text(int32_t id)
{
    return StringToken::textOf(id);
}

// Serialises a define table as "name=value;" pairs in iteration order; used as the failure message
// when a count is off.
std::string defineText(const DefineTable& defines)
{
    std::string result;
    for (const auto& [name, value] : defines) {
        result += text(name) + "=" + text(value) + ";";
    }
    return result;
}

// Renders each version with its condition text in brackets. For example, 2_0 with condition nocull
// becomes "2_0(nocull);" and an unconditional 1_1 becomes "1_1();".
std::string versionsText(const std::vector<ShaderVersion>& versions)
{
    std::string result;
    for (const ShaderVersion& v : versions) {
        result += v.version + "(" + v.condition.text + ");";
    }
    return result;
}

// Smallest interface block that names the shader "t". It is prefixed to cases that only test
// sections, because a file without a name fails with "no shader name".
const char* const named = "interface() { $name = t }\n";

// One table row: a title for SCOPED_TRACE, the whole file text, and a check that runs once the
// name has been confirmed.
struct Case {
    const char* title;
    std::string file;
    std::function<void(const LoadShader&)> check;
};

TEST_F(ShaderDescriptions, RegionsVersionsAndFragmentsReadAsWritten)
{
    const Case cases[] = {
        {"sections join in file order and keep their text", std::string(named) +
             "vs 2_0\nfloat4 a; // note\nfloat d;\n\nps 1_4\nfloat b;\n\nvs 1_1\n\tfloat c;\n",
         [](const LoadShader& s) {
             // The two vs sections are joined in file order, the "// note" text stays, and the ps
             // section between them goes only to the pixel text.
             EXPECT_EQ(s.vertexSectionText, "float4 a; // note\nfloat d;\n\n\tfloat c;\n");
             EXPECT_EQ(s.pixelSectionText, "float b;\n");
             EXPECT_EQ(versionsText(s.vertexVersions), "2_0();1_1();");
             // vertexText rebuilds one header listing every version in order, then a blank line,
             // then the joined section text.
             EXPECT_EQ(s.vertexText(), "vs 2_0, 1_1\n\nfloat4 a; // note\nfloat d;\n\n\tfloat c;\n");
         }},
        {"first alternative without a condition always wins", std::string(named) + "vs 1_1, 2_0(nocull)\nx\n",
         [](const LoadShader& s) {
             // Versions keep file order and their condition text; an empty bracket means no
             // condition.
             EXPECT_EQ(versionsText(s.vertexVersions), "1_1();2_0(nocull);");
             DefineTable defines;
             defines.set(StringToken("nocull").id(), tokTrue.id());
             // Selection takes the first version whose condition holds. An unconditional first
             // entry is therefore chosen whether or not nocull is defined.
             EXPECT_EQ(s.vertexVersion(defines, nullptr, 0), "1_1");
             EXPECT_EQ(s.vertexVersion({}, nullptr, 0), "1_1");
         }},
        {"a condition picks its version only when it holds", std::string(named) + "ps 2_0(mrt1), 1_4\nx\n",
         [](const LoadShader& s) {
             DefineTable defines;
             // With mrt1 unset, 2_0(mrt1) fails and the scan falls through to 1_4. Once mrt1 is
             // set, the earlier 2_0 wins.
             EXPECT_EQ(s.pixelVersion(defines, nullptr, 0), "1_4");
             defines.set(StringToken("mrt1").id(), tokTrue.id());
             EXPECT_EQ(s.pixelVersion(defines, nullptr, 0), "2_0");
         }},
        {"duplicates with the same condition go", std::string(named) + "vs 1_1, 1_1, 2_0(a), 2_0(a), 2_0(b)\nx\n",
         [](const LoadShader& s) { EXPECT_EQ(versionsText(s.vertexVersions), "1_1();2_0(a);2_0(b);"); }},
        {"duplicates among 100,000 entries go, across headers too", std::string(named) + [] {
             // The header starts with 2_0. For i = 1, 2, 3, 4 the entries cycle through 2_0(a),
             // 2_0, 1_1(b), 1_1, so the first appearances are 2_0, 2_0(a), 1_1(b), 1_1.
             std::string list = "vs 2_0";
             const char* const entries[] = {", 1_1", ", 2_0(a)", ", 2_0", ", 1_1(b)"};
             for (int i = 1; i < 100000; ++i) {
                 list += entries[i % 4];
                 // A newline after every thousandth entry makes the header continue on lines that
                 // begin with a comma.
                 list += i % 1000 == 0 ? "\n" : "";
             }
             // The second header repeats 1_1(b), which is dropped, and adds only 2_0(c).
             return list + "\nx\nvs 1_1(b), 2_0(c)\ny\n";
         }(),
         [](const LoadShader& s) { EXPECT_EQ(versionsText(s.vertexVersions), "2_0();2_0(a);1_1(b);1_1();2_0(c);"); }},
        {"nested parentheses stay in the condition", std::string(named) + "vs 2_0((a | b) & c)\nx\n",
         [](const LoadShader& s) { EXPECT_EQ(versionsText(s.vertexVersions), "2_0((a | b) & c);"); }},
        {"a fragment serves both stages", std::string(named) +
             "vs(fog), ps(fog)\nfloat fogged;\nvs 2_0\nmain text\n",
         [](const LoadShader& s) {
             // A fragment header such as "vs(fog), ps(fog)" has no version. Its text runs up to
             // the next header and is stored once for both stages.
             ASSERT_EQ(s.fragments.size(), 1u);
             EXPECT_EQ(s.fragments[0].text, "float fogged;\n");
             DefineTable fog;
             fog.set(StringToken("fog").id(), tokTrue.id());
             // With fog set, vertexSource puts the fragment text first, then a gap, then the
             // section text. Without fog, only the section text remains.
             EXPECT_EQ(s.vertexSource(fog, nullptr, 0), "float fogged;\n\n\nmain text\n");
             EXPECT_EQ(s.pixelSource(fog, nullptr, 0), "float fogged;\n");
             EXPECT_EQ(s.vertexSource({}, nullptr, 0), "main text\n");
             // The pixel stage has no section, so without the fragment it falls back to an empty
             // main taking OUTPUT. The vertex default has no parameter.
             EXPECT_EQ(s.pixelSource({}, nullptr, 0), "void main(OUTPUT output)\n{\n}\n");
             // fragmentText rebuilds the header with a space before each bracket, then a blank
             // line, then the fragment text.
             EXPECT_EQ(s.fragmentText(), "vs (fog), ps (fog)\n\nfloat fogged;\n");
         }},
        {"vs and ps inside a line are text", std::string(named) + "vs 2_0\nfloat vs; ps = 1;\n",
         [](const LoadShader& s) { EXPECT_EQ(s.vertexSectionText, "float vs; ps = 1;\n"); }},
        {"a # line is HLSL text", std::string(named) + "ps 2_0\n#define X 1\nfloat y = X;\n",
         [](const LoadShader& s) { EXPECT_EQ(s.pixelSectionText, "#define X 1\nfloat y = X;\n"); }},
        {"defaults without sections", named,
         [](const LoadShader& s) {
             // With no sections at all, the vertex default is an empty main() and the version is
             // the empty string.
             EXPECT_EQ(s.vertexSource({}, nullptr, 0), "void main()\n{\n}\n");
             EXPECT_EQ(s.vertexVersion({}, nullptr, 0), "");
         }},
    };
    // A failed ASSERT on the name ends the whole test, not just this case, so later cases are not
    // run against an unloaded shader.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const auto shader = load(c.file);
        ASSERT_EQ(text(shader->name), "t");
        c.check(*shader);
    }
}

TEST_F(ShaderDescriptions, ScriptVariablesAndTheirDefaults)
{
    const Case cases[] = {
        {"defines: plain names are true, labels take the text",
         "interface() {\n $name = t\n $defines = [nocull, mode=fast, mode=slow]\n}\n",
         [](const LoadShader& s) {
             // mode is given twice and the later label wins, so only two entries remain.
             // defineText prints them if the count is wrong.
             EXPECT_EQ(s.defines.size(), 2u) << defineText(s.defines);
             EXPECT_EQ(s.defines.get(StringToken("nocull")), tokTrue.id());
             EXPECT_EQ(text(s.defines.get(StringToken("mode"))), "slow");
         }},
        {"defines as a string in list syntax", "interface() {\n $name = t\n $defines = \"[a, b]\"\n}\n",
         [](const LoadShader& s) {
             EXPECT_EQ(s.defines.get(StringToken("a")), tokTrue.id());
             EXPECT_EQ(s.defines.get(StringToken("b")), tokTrue.id());
         }},
        {"base colour alone gives alpha 1", "interface() {\n $name = t\n $base_color = 0.5\n}\n",
         [](const LoadShader& s) {
             // When only the colour is set, alpha defaults to 1.
             EXPECT_FLOAT_EQ(s.baseColor, 0.5f);
             EXPECT_FLOAT_EQ(s.baseAlpha, 1.0f);
         }},
        {"neither colour nor alpha", named,
         [](const LoadShader& s) {
             // Both values stay at -1 when the script sets neither.
             EXPECT_FLOAT_EQ(s.baseColor, -1.0f);
             EXPECT_FLOAT_EQ(s.baseAlpha, -1.0f);
         }},
        {"a parameter without a list is a vertex boolean", "interface() {\n $name = t\n $params = [shiny]\n}\n",
         [](const LoadShader& s) {
             ASSERT_EQ(s.parameters.size(), 1u);
             const ShaderParameter& p = s.parameters[0];
             // A parameter with no attribute list gets a created BoolLumParameter, is used in the
             // vertex stage only, and has the default source kind.
             EXPECT_EQ(p.sourceKind, 1);
             ASSERT_NE(p.parameter, nullptr);
             EXPECT_NE(dynamic_cast<BoolLumParameter*>(p.parameter), nullptr);
             EXPECT_EQ(p.vertexUse.registerType, 1);
             EXPECT_EQ(p.pixelUse.registerType, 0);
         }},
        {"stage uses: type names, booleans, conditions",
         "interface() {\n $name = t\n $params = [a, b, TransViewProj, WorldLightDir]\n"
         " $a = [num, vs=false, ps=int, source=view_param]\n $b = [color, vs=\"fog & !x\", ps=yes, type=bool, "
         "mappable=false]\n $WorldLightDir = [ps=true]\n}\n",
         [](const LoadShader& s) {
             // Each list entry sets one field: vs=false clears the vertex use, ps names a register
             // type, source picks the source kind, and a quoted vs string becomes that use's
             // condition. TransViewProj and WorldLightDir set no source yet get kinds other than
             // the default 1. TransViewProj gets no created parameter.
             ASSERT_EQ(s.parameters.size(), 4u);
             EXPECT_EQ(s.parameters[0].sourceKind, 4);
             EXPECT_EQ(s.parameters[0].vertexUse.registerType, 0);
             EXPECT_EQ(s.parameters[0].pixelUse.registerType, 2);
             EXPECT_EQ(s.parameters[1].sourceKind, 2);
             EXPECT_EQ(s.parameters[1].vertexUse.registerType, 3);
             EXPECT_EQ(s.parameters[1].vertexUse.condition.text, "fog & !x");
             EXPECT_EQ(s.parameters[1].pixelUse.registerType, 3);
             EXPECT_EQ(s.parameters[2].sourceKind, 8);
             EXPECT_EQ(s.parameters[2].parameter, nullptr);
             EXPECT_EQ(s.parameters[3].sourceKind, 18);
             EXPECT_EQ(s.parameters[3].vertexUse.registerType, 0);
             EXPECT_EQ(s.parameters[3].pixelUse.registerType, 1);
         }},
        {"textures: types, uses and requirements",
         "interface() {\n $name = t\n $textures = [a, b, c]\n $b = [type=cubemap, vs=true]\n"
         " $c = [type=volume, vs=lod, ps=false, mappable=false]\n $c_requirements = [hq, mode=x]\n}\n",
         [](const LoadShader& s) {
             // A texture with no list has type 0 and is used by the pixel stage only. b sets only
             // vs=true yet ends with no pixel use, so naming a vertex use alone drops the pixel
             // default.
             ASSERT_EQ(s.textures.size(), 3u);
             EXPECT_EQ(s.textures[0].type, 0);
             EXPECT_FALSE(s.textures[0].vertexUse.use);
             EXPECT_TRUE(s.textures[0].pixelUse.use);
             EXPECT_EQ(s.textures[1].type, 1);
             EXPECT_TRUE(s.textures[1].vertexUse.use);
             EXPECT_FALSE(s.textures[1].pixelUse.use);
             EXPECT_EQ(s.textures[2].type, 2);
             EXPECT_TRUE(s.textures[2].vertexUse.use);
             // vs=lod gives a conditional vertex use, and its condition text is kept.
             EXPECT_EQ(s.textures[2].vertexUse.condition.text, "lod");
             EXPECT_FALSE(s.textures[2].pixelUse.use);
             EXPECT_FALSE(s.textures[2].mappable);
             // The <texture>_requirements variable fills a per-texture table with the same rules
             // as $defines: plain names are true and labels take their text.
             EXPECT_EQ(s.textures[2].requirements.get(StringToken("hq")), tokTrue.id());
             EXPECT_EQ(text(s.textures[2].requirements.get(StringToken("mode"))), "x");
         }},
        {"vertex inputs, tangent frames and the layout",
         "interface() {\n $name = t\n $vertex = [uv, rgb, bump, odd]\n $uv = [2]\n $rgb = [3, usage=color]\n"
         " $bump = [2, tangent=true, texture=1, min=-1, max=2]\n $odd = [3, tangent=true]\n}\n",
         [](const LoadShader& s) {
             // Only bump's texture index and range are checked; the other inputs leave them unset.
             ASSERT_EQ(s.vertexInputs.size(), 4u);
             EXPECT_EQ(s.vertexInputs[2].texture, 1);
             EXPECT_FLOAT_EQ(s.vertexInputs[2].min, -1.0f);
             EXPECT_FLOAT_EQ(s.vertexInputs[2].max, 2.0f);
             std::string elements;
             for (const StreamElement& e : s.streamElements) {
                 elements += text(e.name) + ":" + std::to_string(e.declarationType) + ":" + std::to_string(e.usage) + ";";
             }
             // Each input yields one stream element. A tangent=true input adds _tangent and
             // _binormal elements right after it, whether it has two floats or three.
             EXPECT_EQ(elements, "uv:1:5;rgb:2:10;bump:1:5;bump_tangent:2:5;bump_binormal:2:5;odd:2:5;"
                                 "odd_tangent:2:5;odd_binormal:2:5;");
             // odd has a tangent but three floats: no entry, though its room counts.
             std::string layout;
             for (const VertexLayoutEntry& e : s.vertexLayout) {
                 layout += text(e.name) + ":" + std::to_string(e.kind) + "@" + std::to_string(e.offset) + ";";
             }
             // Offsets are byte offsets summed over the earlier inputs. uv's 2 floats fill bytes 0
             // to 7, so rgb starts at 8, and rgb's 3 floats put bump at 8 + 12 = 20.
             EXPECT_NE(layout.find("uv:2@0;"), std::string::npos) << layout;
             EXPECT_NE(layout.find("rgb:3@8;"), std::string::npos) << layout;
             EXPECT_NE(layout.find("bump:8@20;"), std::string::npos) << layout;
             EXPECT_EQ(layout.find("odd"), std::string::npos) << layout;
         }},
        {"interpolators: colour and sized, with conditions",
         "interface() {\n $name = t\n $interpolators = [c, v, w]\n $c = [usage=color]\n $v = [3, enable=fog]\n}\n",
         [](const LoadShader& s) {
             // An interpolator with no size, including one that only sets usage=color, has size 0.
             // enable keeps its condition text.
             ASSERT_EQ(s.interpolators.size(), 3u);
             EXPECT_EQ(s.interpolators[0].size, 0);
             EXPECT_EQ(s.interpolators[1].size, 3);
             EXPECT_EQ(s.interpolators[1].enable.text, "fog");
             EXPECT_EQ(s.interpolators[2].size, 0);
             // c and w have no enable condition, so even with no defines some interpolator is
             // enabled.
             EXPECT_FALSE(s.noInterpolatorEnabled({}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const auto shader = load(c.file);
        ASSERT_EQ(text(shader->name), "t");
        c.check(*shader);
    }
}

// Only "//" starts a comment for the reader, so the word in a block comment
// switches to the script part, where the rest of the comment fails to compile.
TEST_F(ShaderDescriptions, InterfaceInsideABlockCommentEndsTheSection)
{
    const auto shader = load(std::string(named) + "vs 2_0\nfloat a; /* interface */\n");
    // A name of 0 marks a failed load. The section text read before the failure is still kept.
    EXPECT_EQ(shader->name, 0);
    EXPECT_EQ(shader->vertexSectionText, "float a; /*\n");
}

TEST_F(ShaderDescriptions, UnknownEnumTextsWarnAndLoad)
{
    // DebugCapture collects debug output while it lives, so exactly the two warnings must appear
    // and nothing else.
    DebugCapture capture;
    const auto shader = load("interface() {\n $name = t\n $textures = [a]\n $a = [type=flat]\n $params = [p, Trans]\n"
                             " $p = [num, source=elsewhere]\n}\n");
    ASSERT_EQ(text(shader->name), "t");
    // Unknown texts fall back to the same values as an absent attribute: texture type 0 and source
    // kind 1.
    EXPECT_EQ(shader->textures[0].type, 0);
    EXPECT_EQ(shader->parameters[0].sourceKind, 1);
    EXPECT_EQ(capture.countOf("Warning: unknown enum value 'flat'\n"), 1);
    EXPECT_EQ(capture.countOf("Warning: unknown enum value 'elsewhere'\n"), 1);
    EXPECT_EQ(capture.messages().size(), 2u);
}

// Every malformed file fails with its message, shows it in the box and
// loads no shader.
TEST_F(ShaderDescriptions, MalformedFilesFailWithTheirMessage)
{
    // An empty expected message only checks that a box with the standard prefix was shown, since
    // find("") always returns 0. The "include case.shader" case makes the file include itself.
    const std::pair<std::string, const char*> cases[] = {
        {"interface() { $other = 1 }\n", "no shader name"},
        {"", "no shader name"},
        {std::string(named) + "ps 3_0\nx\n", "unknown shader version '3_0'"},
        {std::string(named) + "vs 1_4\nx\n", "unknown shader version '1_4'"},
        {std::string(named) + "vs(a), 2_0\nx\n", "unknown shader version '2_0'"},
        {std::string(named) + "vs 2_0(a & (b\n", "unexpected end of file in shader conditional"},
        {std::string(named) + "vs 2_0(a &)\nx\n", "invalid expression 'a &'"},
        {std::string(named) + "vs 2_0,", "unknown shader version ''"},
        {"vs 2_0\ninterface() { $name = t }\n", "unused 'vs'"},
        {"interface() { $name = t\n", ""},
        {"interface() { $name = t $vertex = [v] $v = [7] }\n", "vertex input 'v' has 7 floats; 0 to 4 are allowed"},
        {"include case.shader\n", "endlessly recursing"},
        {std::string("\x01\xff\xfe\x00 vs ( \x80\n", 12), ""},
        {std::string(named) + "vs 2_0\n'unterminated\n", "unterminated quote"},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file);
        lastBoxText.clear();
        // showErrors is true, so every failure reaches recordBox.
        const auto shader = load(file, true);
        EXPECT_EQ(shader->name, 0);
        // rfind(prefix, 0) == 0 checks that the box text begins with the caption, the file path
        // and a blank line.
        EXPECT_EQ(lastBoxText.rfind("Shader Error: Error loading shaders|cases/case.shader\n\n", 0), 0u) << lastBoxText;
        EXPECT_NE(lastBoxText.find(message), std::string::npos) << lastBoxText;
    }
}

// Every cut of a good file and a run of seeded junk either loads or fails
// with a message; none crashes or hangs.
TEST_F(ShaderDescriptions, CutAndJunkFilesNeverCrash)
{
    // Loads every prefix of a good fixture file in steps of 7 bytes, from empty up to just short
    // of the whole file.
    const std::string good = shadertest::readTextFile(std::string(VESK_TESTDATA_DIR) + "/shaders/alphatexture.shader");
    ASSERT_GT(good.size(), 100u);
    for (size_t length = 0; length < good.size(); length += 7) {
        const auto shader = load(good.substr(0, length), true);
        // A cut either loads under its real name or fails. A box must appear exactly when it
        // fails, which is why lastBoxText is cleared after each cut.
        EXPECT_TRUE(shader->name == 0 || text(shader->name) == "alphatexture") << length;
        EXPECT_EQ(shader->name == 0, !lastBoxText.empty()) << length;
        lastBoxText.clear();
    }
    // A fixed seed makes the junk the same on every run. Each step is a 32-bit linear congruential
    // update that relies on unsigned wraparound.
    uint32_t seed = 12345;
    const std::string alphabet = "vsp(),_120 \n\t$=[]{}interface#/*\"'x";
    for (int round = 0; round < 40; ++round) {
        // Odd rounds start with a valid named interface so the parser reaches the section part.
        // Rounds not divisible by 3 draw from the format's own tokens; the rest use the top byte
        // of the seed as an arbitrary char.
        std::string junk = round % 2 ? std::string(named) : std::string();
        for (int i = 0; i < 60; ++i) {
            seed = seed * 1664525u + 1013904223u;
            junk += round % 3 ? alphabet[(seed >> 16) % alphabet.size()] : static_cast<char>(seed >> 24);
        }
        // Errors are not shown and the result is discarded; the load only has to return.
        const auto shader = load(junk, false);
        (void)shader;
    }
}

// Messages longer than the old fixed 16 KiB buffer reach the box whole.
TEST_F(ShaderDescriptions, LongMessagesAreKeptWhole)
{
    // The 20,000-character version must appear in the message in full.
    const std::string version(20000, '9');
    const auto shader = load(std::string(named) + "vs " + version + "\nx\n", true);
    EXPECT_EQ(shader->name, 0);
    EXPECT_NE(lastBoxText.find("unknown shader version '" + version + "'"), std::string::npos);
}

TEST_F(ShaderDescriptions, IncludeLoopsStopWithAMessage)
{
    // Two files that include each other. The loop is reached through the include line in the ps
    // section.
    writeShaderFile("cases/loop_a.hlsl", "float a;\ninclude loop_b.hlsl\n");
    writeShaderFile("cases/loop_b.hlsl", "float b;\ninclude loop_a.hlsl\n");
    const auto shader = load(std::string(named) + "ps 2_0\ninclude loop_a.hlsl\n", true);
    EXPECT_EQ(shader->name, 0);
    EXPECT_NE(lastBoxText.find("includes seem to be endlessly recursing"), std::string::npos) << lastBoxText;
}

TEST_F(ShaderDescriptions, VerticesWithoutChannelsTakeDefaults)
{
    const auto shader = load("interface() {\n $name = t\n $vertex = [a, b, c]\n $a = [1]\n $b = [3]\n"
                             " $c = [2, tangent=true]\n}\n");
    ASSERT_EQ(text(shader->name), "t");
    // The stride in bytes covers a (1), b (3) and c (2) floats, plus 3 each for c's tangent and
    // binormal: 12 floats, or 48 bytes.
    const int stride = 4 * (1 + 3 + 2 + 3 + 3);
    // Two vertices are pre-filled with -5, so any float the writer leaves untouched would show up.
    std::vector<float> vertices(static_cast<size_t>(stride / 4) * 2, -5.0f);
    auto* const bytes = reinterpret_cast<unsigned char*>(vertices.data());
    // No mesh or channel data is given, so every input takes its default. The same buffer is
    // passed as both output pointers.
    shader->writeVertices(nullptr, nullptr, nullptr, ShaderInput(), 2, bytes, bytes, stride);
    // Expected for each vertex: a = 1, b = (1, 1, 1), then zeros for c and its tangent frame.
    const std::vector<float> one = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<float>(vertices.begin(), vertices.begin() + 12), one);
    EXPECT_EQ(std::vector<float>(vertices.begin() + 12, vertices.end()), one);
}

TEST_F(ShaderDescriptions, LoadShadersRegistersTheFixtureFolders)
{
    // "shaders|pair" names a subfolder. It adds tint, whose body is in a separate hlsl file in
    // that folder. listShaders yields the names in the order checked below.
    loadShaders({"shaders", "shaders|pair"});
    std::string names;
    for (const Shader* shader : listShaders()) {
        names += text(shader->name) + " ";
    }
    EXPECT_EQ(names, "alphatexture coloralpha error mixer noop tint ");
    // No box was shown, so every fixture loaded, including the shader named error.
    EXPECT_EQ(lastBoxText, "");
    const auto* tint = dynamic_cast<const LoadShader*>(findShader(StringToken("tint").id()));
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->fileName, "shaders|pair/tint.shader");
    // sourceFiles lists the shader file first and then its include.
    ASSERT_EQ(tint->sourceFiles.size(), 2u);
    EXPECT_EQ(tint->sourceFiles[1].path, "shaders|pair/tint_body.hlsl");
    EXPECT_NE(tint->pixelSectionText.find("export(float3, shade"), std::string::npos);
}

TEST_F(ShaderDescriptions, ChangedFilesReloadTheirShaders)
{
    // The pixel section is entirely the included file, so its text shows which version of
    // part.hlsl is loaded.
    writeShaderFile("reload/part.hlsl", "float first;\n");
    writeShaderFile("reload/main.shader", "interface() { $name = reloaded }\nps 2_0\ninclude part.hlsl\n");
    loadShaders({"shaders|reload"});
    ASSERT_EQ(loadedShaders().size(), 1u);
    const auto* const original = dynamic_cast<const LoadShader*>(findShader(StringToken("reloaded").id()));
    ASSERT_NE(original, nullptr);
    // The retiring hook runs once the replacement is registered and while the
    // old shader still lives.
    std::vector<std::string> retiring;
    setShadersRetiringHook([&] {
        const auto* const now = dynamic_cast<const LoadShader*>(findShader(StringToken("reloaded").id()));
        retiring.push_back(original->pixelSectionText + " -> " + (now ? now->pixelSectionText : "none"));
    });
    // Nothing has changed since loading, so no shader is replaced and the hook does not run.
    EXPECT_FALSE(reloadChangedShaders());

    // Editing the included file replaces the shader.
    shadertest::touchShaderFile("reload/part.hlsl", "float second;\n");
    // The hook saw the old text and the new one at the same time, so the replacement was
    // registered before the old shader was retired.
    EXPECT_TRUE(reloadChangedShaders());
    EXPECT_EQ(retiring, std::vector<std::string>{"float first;\n -> float second;\n"});
    const auto* replaced = dynamic_cast<const LoadShader*>(findShader(StringToken("reloaded").id()));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->pixelSectionText, "float second;\n");
    // The change has already been handled, so a second call finds nothing to reload.
    EXPECT_FALSE(reloadChangedShaders());

    // A rename, or a file that now fails, keeps the old shader and is not retried.
    shadertest::touchShaderFile("reload/main.shader", "interface() { $name = renamed }\nps 2_0\ninclude part.hlsl\n");
    // A rename does not replace anything. The old name keeps the replaced shader, the new name is
    // never registered, and the next call does not try the change again.
    EXPECT_FALSE(reloadChangedShaders());
    EXPECT_EQ(findShader(StringToken("reloaded").id()), replaced);
    EXPECT_EQ(findShader(StringToken("renamed").id()), nullptr);
    EXPECT_FALSE(reloadChangedShaders());
    // The missing closing brace makes the file fail, and the previous shader stays registered.
    shadertest::touchShaderFile("reload/main.shader", "interface() { $name = reloaded\nps 2_0\n");
    EXPECT_FALSE(reloadChangedShaders());
    EXPECT_EQ(findShader(StringToken("reloaded").id()), replaced);
    EXPECT_EQ(retiring.size(), 1u) << "nothing else was replaced";
}

} // namespace
