// HLSL compilation: constant tables, refusals and messages.
#include "d3dx9.h"
#include "dxerr9.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The shape the program generator emits.
const char* const kVertexProgram = R"(// defines
#define VS_2_0 true
#define PS 20

// global parameters
float4x4 TransViewProj;
float3x3 NormalTrans;

// blur0 parameters
float4 blur0_amount;
int blur0_steps;
bool blur0_enable;
float4 blur0_weights[3];

// blur0 textures
sampler blur0_height;

struct blur0_INPUT
{
	float2 uv : TEXCOORD0;
};

struct INPUT
{
	float4 pos : POSITION0;
	float3 normal : NORMAL0;
	blur0_INPUT blur0;
};

INPUT gInput;

struct blur0_OUTPUT
{
	float2 uv : TEXCOORD0;
	float4 tint : COLOR0;
};

struct OUTPUT
{
	float4 pos : POSITION;
	blur0_OUTPUT blur0;
};

OUTPUT gOutput;

float3 blur0_export_n;

void blur0_main(blur0_INPUT i, inout blur0_OUTPUT o)
{
	blur0_export_n = mul(gInput.normal, NormalTrans);
	o.uv = i.uv * blur0_amount.xy + blur0_weights[2].xy;
	o.tint = tex2Dlod(blur0_height, float4(i.uv, 0, 0)) * (blur0_enable ? blur0_steps : 1);
#if VS_2_0
	o.tint.a = 1;
#endif
}

OUTPUT main(const INPUT i)
{
	gInput = i;

	gOutput = (OUTPUT)0;

	blur0_main(gInput.blur0, gOutput.blur0);

	gOutput.pos = mul(gInput.pos, TransViewProj);
	gOutput.blur0.tint.rgb += blur0_export_n;

	return gOutput;
}
)";

// Owns the outputs of one compilation: the result code, any message text, and the code buffer and
// constant table, which stay null when the compiler does not produce them.
struct Compiled {
    HRESULT result = E_FAIL;
    std::string messages;
    ID3DXBuffer* code = nullptr;
    ID3DXConstantTable* table = nullptr;

    // Releases whichever buffers the compile filled, so each test case frees its outputs on scope
    // exit even when an ASSERT returns early.
    ~Compiled()
    {
        if (code) {
            code->Release();
        }
        if (table) {
            table->Release();
        }
    }

    // Looks a top-level constant up by name and fills desc. It succeeds only when the handle
    // exists, the call returns D3D_OK and exactly one description comes back. It needs a non-null
    // table, so callers check the compile result first.
    bool describe(const char* name, D3DXCONSTANT_DESC& desc) const
    {
        const D3DXHANDLE handle = table->GetConstantByName(nullptr, name);
        UINT count = 1;
        return handle && table->GetConstantDesc(handle, &desc, &count) == D3D_OK && count == 1;
    }
};

// Compiles source with no macros, no include handler and no flags, and stores the outputs in out.
// A message buffer, when one is returned, is copied into out.messages as text and released at
// once.
void compile(Compiled& out, const std::string& source, const char* profile, const char* entry = "main")
{
    ID3DXBuffer* errors = nullptr;
    out.result = D3DXCompileShader(source.c_str(), static_cast<UINT>(source.size()), nullptr, nullptr, entry, profile,
                                   0, &out.code, &errors, &out.table);
    if (errors) {
        out.messages = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
}

// Compiles the generator's vertex program and checks each expected constant's register set and
// size, then checks that no two float4 constants overlap.
TEST(D3dx9Compile, GeneratedVertexProgramCompilesWithRegisters)
{
    Compiled c;
    compile(c, kVertexProgram, "vs_2_0");
    ASSERT_EQ(c.result, D3D_OK) << c.messages;
    EXPECT_EQ(c.messages, "");
    ASSERT_NE(c.table, nullptr);

    struct Expected {
        const char* name;
        D3DXREGISTER_SET set;
        UINT count;
    };
    // Sizes are in registers: a float4x4 takes four float4 registers, a float3x3 three, and a
    // three-element float4 array one per element. The int, bool and sampler scalars take one each.
    const Expected expected[] = {{"TransViewProj", D3DXRS_FLOAT4, 4}, {"NormalTrans", D3DXRS_FLOAT4, 3},
                                 {"blur0_amount", D3DXRS_FLOAT4, 1},  {"blur0_weights", D3DXRS_FLOAT4, 3},
                                 {"blur0_steps", D3DXRS_INT4, 1},     {"blur0_enable", D3DXRS_BOOL, 1},
                                 {"blur0_height", D3DXRS_SAMPLER, 1}};
    // One flag per float4 register index; reaching a register twice means two constants share it.
    // For example, TransViewProj at c0 takes c0 to c3, so NormalTrans starting at c2 would flag c2
    // and c3.
    bool used[256] = {};
    for (const Expected& e : expected) {
        D3DXCONSTANT_DESC desc{};
        ASSERT_TRUE(c.describe(e.name, desc)) << e.name;
        EXPECT_EQ(desc.RegisterSet, e.set) << e.name;
        EXPECT_EQ(desc.RegisterCount, e.count) << e.name;
        // Only float4 ranges are checked for overlap; constants in the other sets are compared for
        // set and count alone.
        if (e.set == D3DXRS_FLOAT4) {
            for (UINT r = desc.RegisterIndex; r < desc.RegisterIndex + desc.RegisterCount; ++r) {
                EXPECT_FALSE(used[r]) << e.name << " shares register c" << r;
                used[r] = true;
            }
        }
    }
    // Mutable globals are not constants.
    EXPECT_EQ(c.table->GetConstantByName(nullptr, "gInput"), nullptr);
    EXPECT_EQ(c.table->GetConstantByName(nullptr, "blur0_export_n"), nullptr);
}

// A constant the entry point never reads is left out of the table, while one it reads is kept.
TEST(D3dx9Compile, UnusedConstantIsNotInTheTable)
{
    const std::string source = "float4 unused;\nfloat4 used;\n"
                               "float4 main() : COLOR0 { return used; }\n";
    Compiled c;
    compile(c, source, "ps_2_0");
    ASSERT_EQ(c.result, D3D_OK) << c.messages;
    EXPECT_NE(c.table->GetConstantByName(nullptr, "used"), nullptr);
    EXPECT_EQ(c.table->GetConstantByName(nullptr, "unused"), nullptr);
}

// Directives before the first constant stay where they are, and the
// constant still gets its register.
TEST(D3dx9Compile, DirectivesBeforeTheFirstConstantAreKept)
{
    struct Case {
        const char* source;
        const char* constant;
        D3DXREGISTER_SET set;
    };
    // Each source puts a directive ahead of the first global (the second also adds a comment and a
    // blank line), and the directive is used later, so moving or dropping it would break the
    // compile.
    const Case cases[] = {
        {"#define SCALE 2\nint steps;\n"
         "float4 main(float4 c : COLOR0) : COLOR0 { return c * steps * SCALE; }\n",
         "steps", D3DXRS_INT4},
        {"// defines\n#define ON true\n\nbool enable;\n"
         "float4 main(float4 c : COLOR0) : COLOR0 {\n#if ON\n if (enable) c *= 2;\n#endif\n return c; }\n",
         "enable", D3DXRS_BOOL},
    };
    for (const Case& k : cases) {
        Compiled c;
        compile(c, k.source, "ps_2_0");
        ASSERT_EQ(c.result, D3D_OK) << k.constant << ": " << c.messages;
        D3DXCONSTANT_DESC desc{};
        ASSERT_TRUE(c.describe(k.constant, desc)) << k.constant;
        EXPECT_EQ(desc.RegisterSet, k.set) << k.constant;
    }
}

// Registers the source assigns are honoured: a stays at c7 and s at sampler 3. Although declared
// as a plain sampler, s takes the cube type from its texCUBE lookup.
TEST(D3dx9Compile, ExplicitRegistersAreKept)
{
    const std::string source = "float4 a : register(c7);\nfloat4 b;\nsampler s : register(s3);\n"
                               "float4 main(float2 uv : TEXCOORD0) : COLOR0 { return a + b + texCUBE(s, uv.xyx); }\n";
    Compiled c;
    compile(c, source, "ps_2_0");
    ASSERT_EQ(c.result, D3D_OK) << c.messages;
    D3DXCONSTANT_DESC desc{};
    ASSERT_TRUE(c.describe("a", desc));
    EXPECT_EQ(desc.RegisterIndex, 7u);
    ASSERT_TRUE(c.describe("s", desc));
    EXPECT_EQ(desc.RegisterIndex, 3u);
    EXPECT_EQ(desc.Type, D3DXPT_SAMPLERCUBE);
    // GetSamplerIndex must agree with the register index in the description.
    EXPECT_EQ(c.table->GetSamplerIndex(c.table->GetConstantByName(nullptr, "s")), 3u);
}

TEST(D3dx9Compile, BadProgramsFailWithAMessage)
{
    struct Case {
        const char* what;
        const char* source;
        const char* profile;
        const char* entry;
        const char* inMessage;
    };
    // Each case must fail, return no code and produce messages; inMessage is a fragment those
    // messages must contain.
    const Case cases[] = {
        {"syntax error", "float4 main() : COLOR0 { return float4(1,1,1,1) }\n", "ps_2_0", "main", ""},
        {"unknown output semantic", "float4 main() : WOBBLE0 { return 1; }\n", "ps_2_0", "main", "WOBBLE"},
        {"unknown input semantic", "float4 main(float4 p : FROB) : POSITION { return p; }\n", "vs_2_0", "main",
         "FROB"},
        {"missing entry point", "float4 other() : COLOR0 { return 1; }\n", "ps_2_0", "main", ""},
        {"vertex profile 1_4", "float4 main() : POSITION { return 1; }\n", "vs_1_4", "main", "not supported"},
        {"pixel profile 1_0", "float4 main() : COLOR0 { return 1; }\n", "ps_1_0", "main", "not supported"},
        {"unclosed index", "float4 g[2];\nfloat4 main() : COLOR0 { float4 c = g[0; return c; }\n", "ps_2_0",
         "main", ""},
        {"unknown profile", "float4 main() : COLOR0 { return 1; }\n", "gs_4_0", "main", "profile"},
        {"unbalanced braces", "float4 main() : COLOR0 { { return 1; }\n", "ps_2_0", "main", ""},
        {"empty text", "", "ps_2_0", "main", ""},
        {"register clash", "float4 a : register(c1); float4 b : register(c1);\n"
                           "float4 main() : COLOR0 { return a + b; }\n", "ps_2_0", "main", "register"},
    };
    for (const Case& k : cases) {
        Compiled c;
        compile(c, k.source, k.profile, k.entry);
        EXPECT_NE(c.result, D3D_OK) << k.what;
        EXPECT_EQ(c.code, nullptr) << k.what;
        EXPECT_FALSE(c.messages.empty()) << k.what;
        // An empty inMessage always matches, because finding an empty string returns 0, so those
        // cases only require some message text.
        EXPECT_NE(c.messages.find(k.inMessage), std::string::npos) << k.what << ": " << c.messages;
    }
}

// Shader model 1 profiles compile, and the constant table reports the requested version (ps_1_4
// gives D3DPS_VERSION(1, 4)) while constants still land in the float4 set.
TEST(D3dx9Compile, ShaderModelOneProfilesCompileAsTwoDoes)
{
    const std::string pixel = "float4 tint;\nfloat4 main(float4 c : COLOR0) : COLOR0 { return c * tint; }\n";
    const std::string vertex = "float4x4 m;\nfloat4 main(float4 p : POSITION) : POSITION { return mul(p, m); }\n";
    const std::pair<const char*, DWORD> cases[] = {
        {"vs_1_1", D3DVS_VERSION(1, 1)}, {"ps_1_1", D3DPS_VERSION(1, 1)}, {"ps_1_4", D3DPS_VERSION(1, 4)}};
    for (const auto& [profile, version] : cases) {
        Compiled c;
        compile(c, profile[0] == 'v' ? vertex : pixel, profile);
        ASSERT_EQ(c.result, D3D_OK) << profile << ": " << c.messages;
        D3DXCONSTANTTABLE_DESC table{};
        ASSERT_EQ(c.table->GetDesc(&table), D3D_OK);
        EXPECT_EQ(table.Version, version) << profile;
        D3DXCONSTANT_DESC desc{};
        ASSERT_TRUE(c.describe(profile[0] == 'v' ? "m" : "tint", desc)) << profile;
        EXPECT_EQ(desc.RegisterSet, D3DXRS_FLOAT4);
    }
}

// Disassembly of a compiled pixel shader must contain an approximate instruction count line and an
// OpFunction line.
TEST(D3dx9Compile, DisassemblyCountsInstructions)
{
    Compiled c;
    compile(c, "float4 main(float4 c : COLOR0) : COLOR0 { return c * 2; }\n", "ps_2_0");
    ASSERT_EQ(c.result, D3D_OK) << c.messages;
    ID3DXBuffer* listing = nullptr;
    // The code buffer holds DWORD tokens, so its pointer is cast before disassembly; FALSE asks
    // for no color-coded output.
    ASSERT_EQ(D3DXDisassembleShader(static_cast<const DWORD*>(c.code->GetBufferPointer()), FALSE, nullptr, &listing),
              D3D_OK);
    const std::string text = static_cast<const char*>(listing->GetBufferPointer());
    listing->Release();
    EXPECT_NE(text.find("// approximately "), std::string::npos);
    EXPECT_NE(text.find("OpFunction"), std::string::npos);
}

// Builds an effect whose single pass compiles main for ps_2_0. The disassembled listing must show
// the compile line, a register table with tint at c0 taking one register, and an instruction
// count, all indented to the pass's depth.
TEST(D3dx9Compile, EffectCompilesItsPasses)
{
    const std::string source = std::string("float4 tint;\nfloat4 main(float4 c : COLOR0) : COLOR0 { return c * tint; }\n") +
                               "\n\ntechnique T {\n    pass B {\n        VertexShader = NULL;\n"
                               "        PixelShader = compile ps_2_0 main();\n    }\n}\n";
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    // The effect is created without a device, defines, include handler, flags or pool.
    ASSERT_EQ(D3DXCreateEffect(nullptr, source.c_str(), static_cast<UINT>(source.size()), nullptr, nullptr, 0, nullptr,
                               &effect, &errors),
              D3D_OK);
    ID3DXBuffer* listing = nullptr;
    ASSERT_EQ(D3DXDisassembleEffect(effect, FALSE, &listing), D3D_OK);
    const std::string text = static_cast<const char*>(listing->GetBufferPointer());
    listing->Release();
    EXPECT_NE(text.find("// compile ps_2_0 main()\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n            // Registers:\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n            //   tint c0       1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n            // approximately "), std::string::npos) << text;
    EXPECT_EQ(text.find("preshader"), std::string::npos);
    effect->Release();
}

// Known codes map to their macro names as strings; any unlisted code yields the text Unknown.
TEST(D3dx9ErrorNames, NamesKnownCodes)
{
    EXPECT_STREQ(DXGetErrorString9A(D3DERR_DEVICELOST), "D3DERR_DEVICELOST");
    EXPECT_STREQ(DXGetErrorString9A(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL");
    EXPECT_STREQ(DXGetErrorString9A(D3D_OK), "D3D_OK");
    EXPECT_STREQ(DXGetErrorString9A(E_OUTOFMEMORY), "E_OUTOFMEMORY");
    EXPECT_STREQ(DXGetErrorString9A(0x12345), "Unknown");
}

} // namespace

namespace {

// The sampler is only looked up through a helper, so its lookups do not
// show its type; the caller's side information does.
TEST(D3dx9Compile, SamplerTypesFromTheCallerOverrideTheLookups)
{
    // sky is declared as a plain sampler and only passed to look, whose parameter is a
    // samplerCUBE, so no lookup in main names it directly.
    const std::string source = "sampler sky;\n"
                               "float4 look(samplerCUBE c, float3 d) { return texCUBE(c, d); }\n"
                               "float4 main(float3 d : TEXCOORD0) : COLOR0 { return look(sky, d); }\n";
    Compiled guessed;
    compile(guessed, source, "ps_2_0");
    // Without side information the compile is expected to fail.
    EXPECT_NE(guessed.result, D3D_OK);

    // The type list ends with an entry whose name is null; here it gives sky the cube type.
    const D3DXSAMPLERTYPE types[] = {{"sky", D3DXPT_SAMPLERCUBE}, {nullptr, D3DXPT_VOID}};
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXCompileShaderWithSamplerTypes(source.c_str(), static_cast<UINT>(source.size()), nullptr, nullptr,
                                                "main", "ps_2_0", 0, types, &code, &errors, &table),
              D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    // A successful compile here returns no message buffer at all.
    EXPECT_EQ(errors, nullptr);
    D3DXCONSTANT_DESC desc{};
    UINT count = 1;
    ASSERT_EQ(table->GetConstantDesc(table->GetConstantByName(nullptr, "sky"), &desc, &count), D3D_OK);
    EXPECT_EQ(desc.RegisterSet, D3DXRS_SAMPLER);
    EXPECT_EQ(desc.Type, D3DXPT_SAMPLERCUBE);
    code->Release();
    table->Release();
}

} // namespace
