/*
 * Tests the HLSL text that the shader generator produces. Loaded fragment combinations are
 * compared with golden files. Small fragments with fixed sources exercise word replacement, export
 * and import metafunctions, base colour and parameter renaming, and the structures, entry points
 * and defines the generator emits. Each fragment's names get a prefix of its name plus its
 * position in the combination (a0_, b1_, c2_). The fixture prepares the shader folder after the
 * base setup and resets the shader system before the base teardown.
 */
#include "ShaderTestSupport.h"
#include "TestSupport.h"

#include "veskrender/shader/FragmentPreprocessor.h"
#include "veskrender/shader/LoadShader.h"
#include "veskrender/shader/ShaderCombo.h"
#include "veskrender/shader/ShaderKey.h"
#include "veskrender/shader/ShaderRegistry.h"
#include "veskrender/shader/StreamFormat.h"

#include "scene/lum/LumParameter.h"

#include <d3d9types.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Adds the token id of each name in the order given; the position of a name becomes its fragment's
// index in the prefixes.
ShaderKey keyOf(std::initializer_list<const char*> names)
{
    ShaderKey key;
    for (const char* name : names) {
        key.add(StringToken(name).id());
    }
    return key;
}

class ProgramText : public RecordingDeviceTest {
protected:
    void SetUp() override
    {
        RecordingDeviceTest::SetUp();
        // The shader folder is prepared only once the base setup has run, and the shader system is
        // reset in TearDown before the base teardown, mirroring this order.
        shadertest::prepareShaderFolder();
    }
    void TearDown() override
    {
        shadertest::resetShaderSystem();
        RecordingDeviceTest::TearDown();
    }
};

// The golden files were checked line by line against the generation rules.
TEST_F(ProgramText, FixtureCombinationsMatchTheGoldenPrograms)
{
    // Both folders are loaded, so the combinations can draw fragments from either.
    loadShaders({"shaders", "shaders|pair"});
    const std::pair<ShaderKey, std::string> cases[] = {
        {keyOf({"alphatexture", "coloralpha"}), "alphatexture_coloralpha"},
        {keyOf({"tint", "mixer"}), "tint_mixer"},
    };
    for (const auto& [key, golden] : cases) {
        SCOPED_TRACE(golden);
        ShaderCombo* const combo = getShaderCombo(key, true);
        // The compile messages of both stages are printed only on failure, to show why a
        // combination is invalid.
        EXPECT_TRUE(combo->isValid()) << combo->vertexShader.messages << combo->pixelShader.messages;
        const std::string folder = std::string(VESK_TESTDATA_DIR) + "/shaders/golden/";
        EXPECT_EQ(combo->vertexShader.source, shadertest::readTextFile(folder + golden + ".vs.hlsl"));
        EXPECT_EQ(combo->pixelShader.source, shadertest::readTextFile(folder + golden + ".ps.hlsl"));
    }
}

TEST_F(ProgramText, WordReplacementKeepsMembersAndLongerNames)
{
    struct Case {
        const char* text;
        const char* pattern;
        ReplaceMode mode;
        WordBoundary before;
        WordBoundary after;
        const char* expected;
    };
    // Case 1 prefixes "color" only where no name character or dot precedes it and no name
    // character follows, so gInput.color, my_color and color2 stay. Case 2 lets "_" follow
    // "shader1", since underscore is not alphanumeric, while the digit of shader10 and the x of
    // xshader1 block a match. Case 3 has no boundaries, so each "$" is replaced, "$$" giving
    // "p0_p0_". An empty text stays empty.
    const Case cases[] = {
        {"color = gInput.color + my_color * color2 + color;", "color", ReplaceMode::InsertBefore,
         WordBoundary::NotNameOrDot, WordBoundary::NotName, "p0_color = gInput.color + my_color * color2 + p0_color;"},
        {"shader1_main(); shader10_main(); xshader1;", "shader1", ReplaceMode::Replace, WordBoundary::NotName,
         WordBoundary::NotAlphanumeric, "p0_main(); shader10_main(); xshader1;"},
        {"$a $$", "$", ReplaceMode::Replace, WordBoundary::Any, WordBoundary::Any, "p0_a p0_p0_"},
        {"main", "main", ReplaceMode::InsertBefore, WordBoundary::NotNameOrDot, WordBoundary::NotName, "p0_main"},
        {"", "x", ReplaceMode::Replace, WordBoundary::Any, WordBoundary::Any, ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // "shader1" is replaced by "p0" so that "shader1_main" becomes "p0_main"; every other
        // pattern gets "p0_" inserted or substituted.
        replaceWord(text, c.pattern, std::string(c.pattern) == "shader1" ? "p0" : "p0_", c.mode, c.before, c.after);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

// A shader whose stage sources are fixed texts.
class TextShader : public Shader {
public:
    // An empty vertex or pixel text falls back to the base class's source for that stage.
    TextShader(const char* name, std::string vertex, std::string pixel)
        : Shader(StringToken(name).id()), m_vertex(std::move(vertex)), m_pixel(std::move(pixel))
    {
    }
    std::string vertexSource(const DefineTable& d, const ShaderKey* k, int i) const override
    {
        return m_vertex.empty() ? Shader::vertexSource(d, k, i) : m_vertex;
    }
    std::string pixelSource(const DefineTable& d, const ShaderKey* k, int i) const override
    {
        return m_pixel.empty() ? Shader::pixelSource(d, k, i) : m_pixel;
    }

private:
    std::string m_vertex;
    std::string m_pixel;
};

// The pixel body of fragment `index` in a program made of these fragments.
std::string pixelBodies(const std::vector<Shader*>& fragments)
{
    // Compiled with no defines, an empty key and no stream format, so only the fragments shape the
    // text.
    PixelShader program;
    ShaderKey key;
    program.compile("2_0", fragments, {}, key, nullptr);
    return program.source;
}

// Returns the text from the first `from` up to, but not including, the next `to` after it, or to
// the end if `to` is absent. A missing `from` returns a marker, so the failing comparison shows
// what was not found.
std::string between(const std::string& text, const std::string& from, const std::string& to)
{
    const size_t begin = text.find(from);
    if (begin == std::string::npos) {
        return "<missing " + from + ">";
    }
    const size_t end = text.find(to, begin + from.size());
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

TEST_F(ProgramText, ExportsAndImportsJoinFragmentsInKeyOrder)
{
    // The ":x" after the type is what an importer's "$" becomes; the three arguments are type,
    // name and value.
    TextShader first("a", "", "void main(inout OUTPUT o)\n{\n\texport(float:x, v, 1);\n}\n");
    TextShader second("b", "", "void main(inout OUTPUT o)\n{\n\texport(float, half, v, 2, 3);\n\timport(v, s = v * $, s += v);\n}\n");
    // The first export found uses the import's first template ("s = v"), and each later one uses
    // the second ("s += v * $").
    TextShader third("c", "", "void main(inout OUTPUT o)\n{\n\timport(v, s = v, s += v * $);\n}\n");
    const std::string text = pixelBodies({&first, &second, &third});
    EXPECT_EQ(between(text, "// -------- shader a0", "// -------- shader b1"),
              "// -------- shader a0 --------\nfloat a0_export_v;\n\n\nvoid a0_main(inout OUTPUT o)\n{\n"
              "\t// metafunction: export(float:x, v, 1);\n\ta0_export_v = 1;\n}\n\n\n");
    // b's import sees only a's export; b's own export is a later one, so it
    // takes the second type and the fifth argument. The "$" left in the
    // commented call line becomes the prefix like every other.
    EXPECT_EQ(between(text, "// -------- shader b1", "// -------- shader c2"),
              "// -------- shader b1 --------\nhalf b1_export_v;\n\n\nvoid b1_main(inout OUTPUT o)\n{\n"
              "\t// metafunction: export(float, half, v, 2, 3);\n\tb1_export_v = 3;\n"
              "\t// metafunction: import(v, s = v * b1_, s += v);\n\ts = a0_export_v * x;\n}\n\n\n");
    // b's export has no ":" part, so "$" becomes nothing and leaves "b1_export_v * ;".
    EXPECT_EQ(between(text, "// -------- shader c2", "// -------- entrypoint"),
              "// -------- shader c2 --------\nvoid c2_main(inout OUTPUT o)\n{\n"
              "\t// metafunction: import(v, s = v, s += v * c2_);\n\ts = a0_export_v;\n\ts += b1_export_v * ;\n}\n\n\n");
}

TEST_F(ProgramText, MalformedMetafunctionsStayOrLeaveAnError)
{
    // In these cases a call is expanded only when it starts a line after a newline, has non-empty
    // arguments, and ends with ";" and a newline. That rules out text start, a call split over
    // lines, trailing text, a missing semicolon, an empty name and a longer word like myexport.
    // Wrong argument counts keep the indentation and add an #error. Spaces before "(" and ";" are
    // accepted, nested commas stay in one argument, and the declaration goes at the front of the
    // text.
    const std::pair<const char*, const char*> cases[] = {
        {"import(v, a, b);\nx\n", "import(v, a, b);\nx\n"},
        {"\n  import(v);\n", "\n  // metafunction: import(v);\n  #error import metafunction wants two or three arguments\n"},
        {"\n\texport(a, b);\n", "\n\t// metafunction: export(a, b);\n\t#error export metafunction wants three, four or five "
                                "arguments\n"},
        {"\nexport(float, v,\n 1);\n", "\nexport(float, v,\n 1);\n"},
        {"\nexport(float, v, 1); x\n", "\nexport(float, v, 1); x\n"},
        {"\nexport(float, v, 1)", "\nexport(float, v, 1)"},
        {"\nexport (float, v, f(1, 2)) ;\n", "float p0_export_v;\n\n\n\n// metafunction: export (float, v, f(1, 2)) ;\n"
                                            "p0_export_v = f(1, 2);\n"},
        {"\nexport(float, , 1);\n", "\nexport(float, , 1);\n"},
        {"\nmyexport(float, v, 1);\n", "\nmyexport(float, v, 1);\n"},
    };
    // Named "p" at index 0, so its prefix is p0_.
    TextShader shader("p", "", "");
    const Fragments fragments = {&shader};
    for (const auto& [input, expected] : cases) {
        std::string text = input;
        // A fresh map per case; imports run before exports, so no import here can see an export
        // from the same text.
        ExportMap exports;
        expandImports(text, exports);
        expandExports(text, fragments, 0, exports);
        EXPECT_EQ(text, expected) << input;
    }
}

TEST_F(ProgramText, BaseColourAndParameterNamesInPixelFragments)
{
    // a is the first fragment and no earlier base colour exists, so its $base_color becomes
    // -1.000000.
    TextShader first("a", "", "void main(inout OUTPUT o)\n{\n\to.color.r = $base_color;\n}\n");
    first.baseColor = 0.5f;
    first.baseAlpha = 0.25f;
    // b has no base colour of its own; its $base_color becomes a's 0.5. Only the bare word "color"
    // is renamed to the parameter b1_color, while my_color and gInput.color stay.
    TextShader second("b", "", "void main(inout OUTPUT o)\n{\n\to.color.rgb = color * $base_color + my_color + gInput.color;\n}\n");
    ColorLumParameter color(StringToken("color"), 0.0f, 1.0f, StringToken(), "");
    ShaderParameter parameter;
    parameter.sourceKind = 1;
    parameter.parameter = &color;
    parameter.pixelUse.registerType = 1;
    second.parameters.push_back(parameter);
    const std::string text = pixelBodies({&first, &second});
    // a's own base colour and alpha appear as the entry point's output values, in the last search
    // below.
    EXPECT_NE(text.find("\to.color.r = -1.000000;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\to.color.rgb = b1_color * 0.500000 + my_color + gInput.color;\n"), std::string::npos) << text;
    // The colour parameter is declared as float3 under its fragment's prefix.
    EXPECT_NE(text.find("// b1 parameters\nfloat3 b1_color;\n\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\toutput.color.rgb = 0.500000;\n\toutput.color.a = 0.250000;\n"), std::string::npos) << text;
}

struct Generated {
    std::string vertex;
    std::string pixel;
};

// The key lists the fragments in the order given, and the declaration holds a float3 position at
// stream 0, offset 0 unless withPosition is false. Both stages compile from the same defines and
// stream format.
Generated generate(const std::vector<Shader*>& fragments, const DefineTable& defines, bool withPosition = true)
{
    VertexShader vertex;
    PixelShader pixel;
    ShaderKey key;
    for (Shader* shader : fragments) {
        key.add(shader->name);
    }
    VertexDeclaration declaration;
    if (withPosition) {
        declaration.push_back({0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0});
    }
    // The D3DDECL_END element ends the declaration.
    declaration.push_back(D3DVERTEXELEMENT9 D3DDECL_END());
    StreamFormat format(declaration);
    vertex.compile("2_0", fragments, defines, key, &format);
    pixel.compile("2_0", fragments, defines, key, &format);
    return {vertex.source, pixel.source};
}

DefineTable definesOf(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    DefineTable defines;
    for (const auto& [name, value] : pairs) {
        // Names and values are stored as token ids.
        defines.set(StringToken(name).id(), StringToken(value).id());
    }
    return defines;
}

TEST_F(ProgramText, StructuresEntryPointsAndDefinesFollowTheCombination)
{
    TextShader bare("bare", "", "");
    TextShader lit("lit", "", "");
    for (const char* name : {"c1", "c2", "c3"}) {
        // c1 and c2 take COLOR0 and COLOR1 and c3 the first TEXCOORD; second field 0 gives float4
        // and 2 gives float2 for uv.
        lit.interpolators.push_back({StringToken(name).id(), 0, {}});
    }
    lit.interpolators.push_back({StringToken("uv").id(), 2, {}});
    // With the condition "never", "off" is left out of the structures checked below.
    lit.interpolators.push_back({StringToken("off").id(), 1, {"never", nullptr, false}});

    const Generated plain = generate({&bare, &lit}, {});
    EXPECT_EQ(plain.vertex.find("// defines"), std::string::npos);
    EXPECT_EQ(plain.vertex.rfind("// global parameters\nfloat4x4 TransViewProj;\n\n", 0), 0u) << plain.vertex;
    EXPECT_NE(plain.vertex.find("struct lit1_OUTPUT\n{\n\tfloat4 c1 : COLOR0;\n\tfloat4 c2 : COLOR1;\n"
                                "\tfloat4 c3 : TEXCOORD0;\n\tfloat2 uv : TEXCOORD1;\n};\n"),
              std::string::npos)
        << plain.vertex;
    // bare has no interpolators, so its vertex main takes no argument, while lit1 gets its own
    // output structure.
    EXPECT_NE(plain.vertex.find("\tbare0_main();\n\tlit1_main(gOutput.lit1);\n\n\tgOutput.pos = mul(gInput.pos, "
                                "TransViewProj);\n\n\treturn gOutput;\n"),
              std::string::npos)
        << plain.vertex;
    EXPECT_NE(plain.pixel.find("struct lit1_INPUT\n{\n\tfloat4 c1 : COLOR0;\n\tfloat4 c2 : COLOR1;\n"
                               "\tfloat4 c3 : TEXCOORD0;\n\tfloat2 uv : TEXCOORD1;\n};\n"),
              std::string::npos)
        << plain.pixel;
    EXPECT_NE(plain.pixel.find("\tbare0_main(output);\n\tlit1_main(gInput.lit1, output);\n"), std::string::npos);

    const Generated normal = generate({&lit}, definesOf({{"pixel_normal", "true"}, {"Mode", "Fast"}}));
    // Define names come out upper-cased, MODE before PIXEL_NORMAL though given in the other order,
    // with values as given. PIXEL_NORMAL also adds NormalTrans.
    EXPECT_EQ(normal.vertex.rfind("// defines\n#define MODE Fast\n#define PIXEL_NORMAL true\n\n"
                                  "// global parameters\nfloat4x4 TransViewProj;\nfloat3x3 NormalTrans;\n\n",
                                  0),
              0u)
        << normal.vertex;
    // The normal takes TEXCOORD0, so c3 and uv move up one slot each.
    EXPECT_NE(normal.vertex.find("\tfloat4 c3 : TEXCOORD1;\n\tfloat2 uv : TEXCOORD2;\n"), std::string::npos);
    EXPECT_NE(normal.vertex.find("\tfloat4 pos : POSITION;\n\tfloat3 normal : TEXCOORD0;\n"), std::string::npos);
    EXPECT_NE(normal.vertex.find("\tgOutput.normal = mul(gInput.normal, NormalTrans);\n"), std::string::npos);
    EXPECT_NE(normal.pixel.find("struct INPUT\n{\n\tfloat3 normal : TEXCOORD0;\n\tlit0_INPUT lit0;\n};\n\n"
                                "INPUT gInput;\n\nfloat3 gInputNormal;\n\n"),
              std::string::npos)
        << normal.pixel;
    EXPECT_NE(normal.pixel.find("\tgInput = i;\n\tgInputNormal = i.normal;\n"), std::string::npos);

    const Generated custom = generate({&bare}, definesOf({{"custom_transform", "true"}, {"pixel_normal", "true"}}));
    // With custom_transform set, neither transform is declared, even with pixel_normal on.
    EXPECT_EQ(custom.vertex.find("TransViewProj"), std::string::npos) << custom.vertex;
    EXPECT_EQ(custom.vertex.find("NormalTrans"), std::string::npos) << custom.vertex;

    const Generated targets = generate({&bare}, definesOf({{"mrt2", "spec"}, {"mrt3", "true"}, {"pixel_depth", "1"},
                                                           {"vertex_psize", "true"}, {"vertex_fog", "true"}}));
    // mrt2's value "spec" names its COLOR2 output, mrt3's "true" leaves the name mrt3, and
    // pixel_depth adds a DEPTH0 output.
    EXPECT_NE(targets.pixel.find("struct OUTPUT\n{\n\tfloat4 color : COLOR0;\n\tfloat4 spec: COLOR2;\n"
                                 "\tfloat4 mrt3: COLOR3;\n\tfloat depth : DEPTH0;\n};\n"),
              std::string::npos)
        << targets.pixel;
    EXPECT_NE(targets.vertex.find("\tfloat psize : PSIZE;\n\tfloat fog : FOG;\n"), std::string::npos);
}

} // namespace
