/*
 * Checks how shader combinations are built, cached and bound, on a recording device instead of a
 * real one. The ShaderCombos fixture loads the shaders folder. Tests ask getShaderCombo for a
 * ShaderKey of shader names and inspect the name, stream format, defines, compiled programs and
 * constant bindings. selectShaderCombo binds a key, and the device's call log shows which calls
 * went out. Tests that need extra shaders write a file under a new folder and reload with
 * "shaders|folder". Some tests compile a CapturingPixelShader from a combination's fragments to
 * see the constants each draw uploads.
 */
#include "ShaderTestSupport.h"
#include "TestSupport.h"

#include "veskrender/Camera.h"
#include "veskrender/Texture.h"
#include "veskrender/shader/LoadShader.h"
#include "veskrender/shader/ShaderCombo.h"
#include "veskrender/shader/ShaderInput.h"
#include "veskrender/shader/ShaderRegistry.h"
#include "veskrender/shader/StreamFormat.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Names are added in list order, and the order matters: the first test expects a reversed key to
// give another combination.
ShaderKey keyOf(std::initializer_list<const char*> names)
{
    ShaderKey key;
    for (const char* name : names) {
        key.add(StringToken(name).id());
    }
    return key;
}

// Reads a combination's define by name and returns its text.
std::string defineOf(const ShaderCombo& combo, const char* name)
{
    return StringToken::textOf(combo.defines.get(StringToken(name)));
}

class ShaderCombos : public RecordingDeviceTest {
protected:
    void SetUp() override
    {
        // The order matters. The device comes up first, then stream bindings left from an earlier
        // test are forgotten so none counts as bound, and only then are the shaders of the
        // prepared folder loaded.
        RecordingDeviceTest::SetUp();
        shadertest::prepareShaderFolder();
        forgetBoundStreams();
        loadShaders({"shaders"});
    }
    void TearDown() override
    {
        // Reverse of SetUp: the shader system goes down before the device it was built on.
        shadertest::resetShaderSystem();
        RecordingDeviceTest::TearDown();
    }
};

TEST_F(ShaderCombos, KeysSelectCachedCombinationsByNameAndOrder)
{
    // Captures debug output so the test can count the "new StreamFormat" and "new ShaderCombo"
    // announcements.
    DebugCapture capture;
    ShaderCombo* const combo = getShaderCombo(keyOf({"alphatexture", "coloralpha"}), true);
    EXPECT_EQ(combo->name(), "[ alphatexture, coloralpha ]");
    EXPECT_TRUE(combo->isValid());
    // The same names in the same order return the cached pointer, with no second build and no
    // second announcement.
    EXPECT_EQ(getShaderCombo(keyOf({"alphatexture", "coloralpha"}), true), combo);
    ShaderCombo* const reversed = getShaderCombo(keyOf({"coloralpha", "alphatexture"}), true);
    EXPECT_NE(reversed, combo);
    ShaderCombo* const withNoop = getShaderCombo(keyOf({"alphatexture", "noop"}), true);

    // The same stream elements give one shared format, announced once.
    EXPECT_EQ(withNoop->streamFormat, combo->streamFormat);
    EXPECT_EQ(reversed->streamFormat, combo->streamFormat);
    EXPECT_EQ(capture.countOf("new StreamFormat [ POSITION:FLOAT3, TEXCOORD:FLOAT2 ]\n"), 1);
    EXPECT_EQ(capture.countOf("new ShaderCombo [ alphatexture, coloralpha ]\n"), 1);
    EXPECT_EQ(device->count("CreateVertexDeclaration"), 1u);
    // Offsets follow the fragment order too: the same two fragments reversed give different values
    // over the same shared format.
    EXPECT_EQ(combo->fragmentOffsets, (std::vector<int>{12, 20}));
    EXPECT_EQ(reversed->fragmentOffsets, (std::vector<int>{12, 12}));

    // Both shaders ask for 2_0, so both programs start and settle there.
    EXPECT_EQ(combo->vertexShader.version, "2_0");
    EXPECT_EQ(combo->pixelShader.version, "2_0");
    EXPECT_EQ(defineOf(*combo, "vs_2_0"), "true");
    EXPECT_EQ(defineOf(*combo, "ps_2_0"), "true");
    // The vs and ps defines carry the model without the underscore, so 2_0 gives 20. A model that
    // was not chosen, like vs_1_1, is not defined.
    EXPECT_EQ(defineOf(*combo, "vs"), "20");
    EXPECT_EQ(defineOf(*combo, "ps"), "20");
    EXPECT_EQ(defineOf(*combo, "vs_1_1"), "");
    EXPECT_TRUE(combo->hasDrawParameters);

    // One global binding, the view-projection matrix, with register type 1 against 2 and 3 for the
    // typed test's int and bool parameters. It spans four float4 registers for a 4x4 matrix.
    ASSERT_EQ(combo->vertexShader.globalBindings.size(), 1u);
    const ConstantBinding& transform = combo->vertexShader.globalBindings[0];
    EXPECT_EQ(StringToken::textOf(transform.name), "TransViewProj");
    EXPECT_EQ(transform.registerType, 1);
    EXPECT_GE(transform.registerIndex, 0);
    EXPECT_EQ(transform.registerCount, 4);
    // Bindings are indexed by fragment in key order. drawBindings[1] holds coloralpha's two
    // per-draw constants, and textureBindings[0] holds alphatexture's sampler at register 0.
    ASSERT_EQ(combo->pixelShader.drawBindings.size(), 2u);
    ASSERT_EQ(combo->pixelShader.drawBindings[1].size(), 2u);
    EXPECT_GE(combo->pixelShader.drawBindings[1][0].registerIndex, 0);
    ASSERT_EQ(combo->pixelShader.textureBindings[0].size(), 1u);
    EXPECT_EQ(combo->pixelShader.textureBindings[0][0].registerIndex, 0);
}

TEST_F(ShaderCombos, UnknownShadersFallBackToTheErrorCombination)
{
    DebugCapture capture;
    const ShaderKey key = keyOf({"alphatexture", "foo"});
    // A name with no shader still yields an invalid combination that is returned and cached. Its
    // name marks the error, and the unknown fragment is filled with noop.
    ShaderCombo* const broken = getShaderCombo(key, true);
    EXPECT_FALSE(broken->isValid());
    EXPECT_EQ(broken->name(), "ERROR: [ alphatexture, unknown:foo ]");
    EXPECT_EQ(broken->fragments[1], findShader(StringToken("noop").id()));
    EXPECT_EQ(getShaderCombo(keyOf({"foo"}), true)->name(), "ERROR: [ unknown:foo ]");

    // Selecting binds the shared "error" combination in place of the broken one. The device's last
    // pixel shader and vertex declaration calls carry that combination's objects.
    ShaderCombo* const bound = selectShaderCombo(key, emptyShaderInputList);
    EXPECT_EQ(bound->name(), "ERROR: [ error ]");
    ASSERT_NE(bound->pixelShader.shader, nullptr);
    EXPECT_EQ(callsNamed("SetPixelShader").back().args[0], reinterpret_cast<uint64_t>(bound->pixelShader.shader));
    EXPECT_EQ(callsNamed("SetVertexDeclaration").back().args[0],
              reinterpret_cast<uint64_t>(bound->streamFormat->declaration));

    // The failed combination stays cached: selecting again builds nothing.
    capture.clear();
    EXPECT_EQ(selectShaderCombo(key, emptyShaderInputList), bound);
    EXPECT_TRUE(capture.messages().empty());
}

TEST_F(ShaderCombos, BindingRepeatsNothingThatDidNotChange)
{
    ShaderCombo* const plain = getShaderCombo(keyOf({"alphatexture"}), true);
    ASSERT_TRUE(plain->isValid());
    ShaderInputList inputs;
    selectShaderCombo(keyOf({"alphatexture"}), inputs);
    const size_t shaders = device->count("SetVertexShader");
    const size_t constants = device->count("SetVertexShaderConstantF");
    // A second select with the same key and inputs sends no shader and no constants, so the counts
    // stay where the first select left them.
    selectShaderCombo(keyOf({"alphatexture"}), inputs);
    EXPECT_EQ(device->count("SetVertexShader"), shaders);
    EXPECT_EQ(device->count("SetVertexShaderConstantF"), constants);

    // Moved transforms upload the global constants again, transposed.
    Tallix::cMatrix44 moved = Tallix::cMatrix44::identity;
    moved[3][0] = 5.0f;
    // After a changed world matrix on the stack top, only the constants follow: exactly one more
    // upload, with the vertex shader not set again.
    worldStack.setTop(moved);
    selectShaderCombo(keyOf({"alphatexture"}), inputs);
    const auto uploads = callsNamed("SetVertexShaderConstantF");
    ASSERT_EQ(uploads.size(), constants + 1);
    EXPECT_EQ(device->count("SetVertexShader"), shaders);

    // Per-draw parameters upload at every draw.
    ShaderCombo* const tinted = getShaderCombo(keyOf({"alphatexture", "coloralpha"}), true);
    NumberAttribTable numbers;
    numbers.set(StringToken("alpha").id(), 0.25f);
    ShaderInput first;
    // second carries alpha 0.25 for coloralpha, the second fragment; first carries no tables.
    ShaderInput second(nullptr, &numbers);
    inputs.add(&first);
    inputs.add(&second);
    selectShaderCombo(keyOf({"alphatexture", "coloralpha"}), inputs);
    const size_t pixelUploads = device->count("SetPixelShaderConstantF");
    selectShaderCombo(keyOf({"alphatexture", "coloralpha"}), inputs);
    // Even with nothing changed, the repeated select uploads two more pixel constant blocks.
    // Per-draw values are not skipped the way the shader and the globals are.
    EXPECT_EQ(device->count("SetPixelShaderConstantF"), pixelUploads + 2);
    const ConstantBinding& alpha = tinted->pixelShader.drawBindings[1][1];
    const auto last = callsNamed("SetPixelShaderConstantF");
    bool uploadedAlpha = false;
    // One of those uploads must start at the register bound to coloralpha's alpha.
    for (const auto& call : last) {
        uploadedAlpha = uploadedAlpha || call.args[0] == static_cast<uint64_t>(alpha.registerIndex);
    }
    EXPECT_TRUE(uploadedAlpha);

    // Unbinding clears the pixel shader on the device.
    unbindShaderCombo();
    EXPECT_EQ(callsNamed("SetPixelShader").back().text(), "SetPixelShader(0)");
}

TEST_F(ShaderCombos, DefinesComeFromTheEarliestFragment)
{
    // These shaders are made here and registered by hand, so their defines are under the test's
    // control. Both live on the stack, so both are unregistered before the test ends.
    Shader first(StringToken("sc_first").id());
    Shader second(StringToken("sc_second").id());
    first.defines.set(StringToken("mode").id(), StringToken("a").id());
    first.defines.set(StringToken("mappable").id(), tokTrue.id());
    second.defines.set(StringToken("mode").id(), StringToken("b").id());
    second.defines.set(StringToken("pixel_normal").id(), tokTrue.id());
    second.defines.set(StringToken("vertex_normal").id(), StringToken("no").id());
    second.defines.set(StringToken("nocull").id(), tokTrue.id());
    registerShader(&first);
    registerShader(&second);
    ShaderCombo* const combo = getShaderCombo(keyOf({"sc_first", "sc_second"}), true);
    // Both shaders set mode, and "a" from sc_first wins over "b". mappable and vertex_normal are
    // not copied as given: mappable ends unset though sc_first sets it, and vertex_normal is true
    // though sc_second says no.
    EXPECT_EQ(defineOf(*combo, "mode"), "a");
    EXPECT_EQ(defineOf(*combo, "mappable"), "");
    EXPECT_EQ(defineOf(*combo, "vertex_normal"), "true");
    EXPECT_TRUE(combo->hasVertexNormal());
    // nocull from sc_second turns face culling off, and the format gains NORMAL beside POSITION.
    EXPECT_FALSE(combo->cullsFaces());
    EXPECT_TRUE(combo->cachesVertices());
    EXPECT_EQ(combo->streamFormat->description(), "[ POSITION:FLOAT3, NORMAL:FLOAT3 ]");
    EXPECT_EQ(combo->fragmentOffsets, (std::vector<int>{24, 24}));

    ShaderCombo* const other = getShaderCombo(keyOf({"alphatexture"}), true);
    // Unregistering sc_second drops the combination built from it, so the listing keeps only
    // alphatexture's.
    unregisterShader(&second);
    EXPECT_EQ(findShader(second.name), nullptr);
    EXPECT_EQ(listShaderCombos(), (std::vector<ShaderCombo*>{other}));
    unregisterShader(&first);
}

TEST_F(ShaderCombos, ProgramsThatFailToCompileReportAndFallBack)
{
    // The pixel body reads an undeclared name, so the pixel compile fails.
    shadertest::writeShaderFile("broken/broken.shader",
                                "interface() { $name = broken }\nps 2_0\nvoid main(inout OUTPUT o) { o.color = nosuch; }\n");
    loadShaders({"shaders|broken"});
    // Compile errors go to stdout and are captured here. The test checks that the report names the
    // stage and the combination and quotes the undeclared identifier.
    testing::internal::CaptureStdout();
    ShaderCombo* const combo = getShaderCombo(keyOf({"broken"}), true);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(combo->isValid());
    EXPECT_NE(printed.find("<pshader>\t[ broken ]"), std::string::npos) << printed;
    EXPECT_NE(printed.find("nosuch"), std::string::npos) << printed;
    EXPECT_FALSE(combo->pixelShader.messages.empty());
}

TEST_F(ShaderCombos, ShaderModelsOneCompileAndSetTheirDefines)
{
    // "lowvs" asks for vs 1_1 and ps 1_4; "late" compiles its pixel part only as 2_0.
    shadertest::writeShaderFile("models/lowvs.shader",
                                "interface() { $name = lowvs }\nvs 1_1\nvoid main() { }\n"
                                "ps 1_4\nvoid main(inout OUTPUT o) { o.color = float4(VS, PS, 0, 1) / 100; }\n");
    shadertest::writeShaderFile("models/late.shader",
                                "interface() { $name = late }\nps 1_1\n#if PS < 20\nnot hlsl\n#endif\n"
                                "void main(inout OUTPUT o) { }\n");
    loadShaders({"shaders|models"});
    struct Case {
        std::initializer_list<const char*> key;
        const char* vertex;
        const char* pixel;
        const char* vs;
        const char* ps;
    };
    // With late in the key, the pixel program needs 2_0 while the vertex program stays at lowvs's
    // 1_1, so each program's model rises on its own.
    const Case cases[] = {
        {{"lowvs"}, "1_1", "1_4", "11", "14"},
        {{"lowvs", "late"}, "1_1", "2_0", "11", "20"},
    };
    for (const Case& c : cases) {
        ShaderCombo* const combo = getShaderCombo(keyOf(c.key), true);
        ASSERT_TRUE(combo->isValid()) << combo->pixelShader.messages << combo->vertexShader.messages;
        EXPECT_EQ(combo->vertexShader.version, c.vertex);
        EXPECT_EQ(combo->pixelShader.version, c.pixel);
        EXPECT_EQ(defineOf(*combo, ("vs_" + std::string(c.vertex)).c_str()), "true");
        EXPECT_EQ(defineOf(*combo, ("ps_" + std::string(c.pixel)).c_str()), "true");
        EXPECT_EQ(defineOf(*combo, "vs"), c.vs);
        EXPECT_EQ(defineOf(*combo, "ps"), c.ps);
        // rfind at position 0 tests that the listing starts with the model line.
        EXPECT_EQ(combo->pixelShader.disassembly().rfind("// ps_" + std::string(c.pixel) + "\n", 0), 0u);
    }
}

// Each text once took the program down at its first draw; now each is a
// failed compile with a message, and draws fall back to "error".
TEST_F(ShaderCombos, TextsThatCrashedTheCompilerFallBackToTheErrorCombination)
{
    const char* const bodies[] = {
        "void main(inout OUTPUT output) { output.color = g[0; }\n",
        "float4 g;\nvoid g.x;\n",
    };
    // Each body is written as its own shader file, crash0 and crash1.
    for (size_t i = 0; i < std::size(bodies); ++i) {
        const std::string name = "crash" + std::to_string(i);
        shadertest::writeShaderFile("crash/" + name + ".shader",
                                    "interface() { $name = " + name + " }\nps 2_0\n" + bodies[i]);
    }
    loadShaders({"shaders|crash"});
    for (size_t i = 0; i < std::size(bodies); ++i) {
        const ShaderKey key = keyOf({("crash" + std::to_string(i)).c_str()});
        testing::internal::CaptureStdout();
        ShaderCombo* const combo = getShaderCombo(key, true);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(combo->isValid()) << bodies[i];
        EXPECT_FALSE(combo->pixelShader.messages.empty()) << bodies[i];
        EXPECT_NE(printed.find("<pshader>"), std::string::npos) << printed;
        // A failed combination can still be selected, and selecting it binds the error
        // combination.
        EXPECT_EQ(selectShaderCombo(key, emptyShaderInputList)->name(), "ERROR: [ error ]");
    }
    // The compiler still works afterwards.
    EXPECT_TRUE(getShaderCombo(keyOf({"coloralpha"}), true)->isValid());
}

TEST_F(ShaderCombos, ListingsComeFromOurDisassembler)
{
    ShaderCombo* const combo = getShaderCombo(keyOf({"alphatexture", "coloralpha"}), true);
    ASSERT_TRUE(combo->isValid());
    const std::string vertex = combo->vertexShader.disassembly();
    const std::string pixel = combo->pixelShader.disassembly();
    // Listings open with the model line and then a GLSL marker line.
    EXPECT_EQ(vertex.rfind("// vs_2_0\n// GLSL\n", 0), 0u) << vertex;
    EXPECT_EQ(pixel.rfind("// ps_2_0\n// GLSL\n", 0), 0u) << pixel;
    EXPECT_NE(pixel.find(" instruction slots used\n"), std::string::npos);
    // Our effect compiler moves nothing into a preshader.
    EXPECT_EQ(combo->vertexShader.preshaderListing(), "");
    EXPECT_EQ(combo->pixelShader.preshaderListing(), "");

    shadertest::writeShaderFile("listed/listed.shader",
                                "interface() { $name = listed }\nps 2_0\nvoid main(inout OUTPUT o) { o.color = nosuch; }\n");
    loadShaders({"shaders|listed"});
    testing::internal::CaptureStdout();
    ShaderCombo* const broken = getShaderCombo(keyOf({"listed"}), true);
    // The compile report is captured and dropped to keep the test output quiet.
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(broken->pixelShader.messages.empty());
    // A failed compile leaves both listings empty.
    EXPECT_EQ(broken->pixelShader.disassembly(), "");
    EXPECT_EQ(broken->pixelShader.preshaderListing(), "");
}

TEST(PreshaderListing, ComparesTheInstructionCounts)
{
    const std::string plain = "// ps_2_0\n// approximately 9 instruction slots used\n// approximately 5 instruction slots used\n";
    const std::string withPreshader = "// compile ps_2_0 main()\n"
                                      "            //\n"
                                      "            // Registers:\n"
                                      "            //   tint c0       1\n"
                                      "            preshader\n"
                                      "            mul c0, c1, c2\n"
                                      "            // approximately 1 instruction used\n"
                                      "            // approximately 3 instruction slots used\n";
    struct Case {
        const char* what;
        std::string effect;
        std::string expected;
    };
    const Case cases[] = {
        {"moved instructions", withPreshader,
         "ps 2_0: 5 -> 3\n\n// Registers:\n//   tint c0       1\npreshader\nmul c0, c1, c2\n"},
        {"no preshader", "// Registers:\n// approximately 3 instruction slots used\n", ""},
        {"equal counts", "// Registers:\npreshader\n// approximately 5 instruction slots used\n", ""},
    };
    for (const Case& c : cases) {
        // In the first case, the counts are 5, the later of plain's two counts, against the
        // effect's 3 slots, shown as "ps 2_0: 5 -> 3". Then come the Registers and preshader lines
        // without their indent, while the "1 instruction used" line is left out. With no preshader
        // line, or with equal counts (5 and 5), the listing is empty.
        EXPECT_EQ(preshaderListingOf('p', "2_0", plain, c.effect), c.expected) << c.what;
    }
}

// Keeps the last upload of each register type as well as sending it to the device.
class CapturingPixelShader : public PixelShader {
public:
    std::vector<float> uploaded;
    std::vector<int> uploadedInts;
    std::vector<BOOL> uploadedBools;

protected:
    void setConstantsF(int first, const float* data, int count) override
    {
        PixelShader::setConstantsF(first, data, count);
        // Float uploads count four-component registers, so one register keeps four values.
        uploaded.assign(data, data + count * 4);
    }
    void setConstantsI(int first, const int* data, int count) override
    {
        PixelShader::setConstantsI(first, data, count);
        // Int registers also hold four values each.
        uploadedInts.assign(data, data + count * 4);
    }
    void setConstantsB(int first, const BOOL* data, int count) override
    {
        PixelShader::setConstantsB(first, data, count);
        // Bool registers hold a single value each, so count values are kept.
        uploadedBools.assign(data, data + count);
    }
};

TEST_F(ShaderCombos, IntParametersTruncateAndBoolParametersTestForZero)
{
    shadertest::writeShaderFile("typed/typed.shader",
                                "interface() {\n    $name = typed\n    $params = [steps, enable]\n"
                                "    $steps = [num, ps=int]\n    $enable = [num, ps=bool]\n}\n"
                                "ps 2_0\nvoid main(inout OUTPUT o) { if (enable) o.color.rgb *= steps; }\n");
    loadShaders({"shaders|typed"});
    const ShaderKey key = keyOf({"typed"});
    ShaderCombo* const combo = getShaderCombo(key, true);
    ASSERT_TRUE(combo->isValid()) << combo->pixelShader.messages;
    CapturingPixelShader program;
    // A second program compiled from the combination's own fragments, defines and stream format,
    // so that its uploads can be captured.
    ASSERT_TRUE(program.compile("2_0", combo->fragments, combo->defines, key, combo->streamFormat)) << program.messages;
    ASSERT_EQ(program.drawBindings[0].size(), 2u);
    // steps binds as register type 2 and enable as type 3, in parameter order.
    EXPECT_EQ(program.drawBindings[0][0].registerType, 2);
    EXPECT_EQ(program.drawBindings[0][1].registerType, 3);

    struct Case {
        float value;
        int expectedInt;
        BOOL expectedBool;
    };
    // 1.9 and -1.9 truncate toward zero, to 1 and -1. -0.25 truncates to 0 yet is nonzero, so its
    // bool is TRUE; of these cases only 0.0 gives FALSE.
    const Case cases[] = {{1.9f, 1, TRUE}, {-1.9f, -1, TRUE}, {0.0f, 0, FALSE}, {-0.25f, 0, TRUE}};
    for (const Case& c : cases) {
        NumberAttribTable numbers;
        numbers.set(StringToken("steps").id(), c.value);
        numbers.set(StringToken("enable").id(), c.value);
        program.uploadedInts.clear();
        program.uploadedBools.clear();
        // Index 0 picks the first fragment's bindings, and the same value feeds both parameters.
        program.uploadDrawConstants(0, ShaderInput(nullptr, &numbers));
        // One int register is four ints, and one bool register is a single value.
        ASSERT_EQ(program.uploadedInts.size(), 4u) << c.value;
        ASSERT_EQ(program.uploadedBools.size(), 1u) << c.value;
        EXPECT_EQ(program.uploadedInts[0], c.expectedInt) << c.value;
        EXPECT_EQ(program.uploadedBools[0], c.expectedBool) << c.value;
    }
}

TEST_F(ShaderCombos, TextureParametersReadTheTexturesOwnAttributes)
{
    shadertest::writeShaderFile("gain/gain.shader",
                                "interface() {\n    $name = gain\n    $params = [gain]\n"
                                "    $gain = [num, ps=true, source=texture0]\n}\n"
                                "ps 2_0\nvoid main(inout OUTPUT o) { o.color.rgb *= gain; }\n");
    loadShaders({"shaders|gain"});
    const ShaderKey key = keyOf({"gain"});
    ShaderCombo* const combo = getShaderCombo(key, true);
    ASSERT_TRUE(combo->isValid()) << combo->pixelShader.messages;
    CapturingPixelShader program;
    ASSERT_TRUE(program.compile("2_0", combo->fragments, combo->defines, key, combo->streamFormat)) << program.messages;
    ASSERT_EQ(program.drawBindings[0].size(), 1u);
    ASSERT_GE(program.drawBindings[0][0].registerIndex, 0);

    const int32_t gain = StringToken("gain").id();
    NumberAttribTable drawNumbers;
    drawNumbers.set(gain, 2.0f);
    // A texture without a device object, used only to carry number attributes.
    Texture texture(static_cast<IDirect3DBaseTexture9*>(nullptr));
    texture.numberAttributes.set(gain, 0.5f);
    program.uploadDrawConstants(0, ShaderInput(&texture, nullptr, &drawNumbers));
    ASSERT_FALSE(program.uploaded.empty());
    // The texture's 0.5 wins over the draw's 2.0.
    EXPECT_EQ(program.uploaded[0], 0.5f);

    // Without the texture no table is read: neither the texture's value nor the draw's.
    program.uploadDrawConstants(0, ShaderInput(nullptr, nullptr, &drawNumbers));
    ASSERT_FALSE(program.uploaded.empty());
    EXPECT_NE(program.uploaded[0], 0.5f);
    EXPECT_NE(program.uploaded[0], 2.0f);
}

} // namespace
