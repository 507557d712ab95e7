/*
 * Puts the D3DX shader entry points on top of the compiler process. The caller's macros become
 * #define lines ahead of the source, and the sampler type list becomes a map from name to kind.
 * compileInCompilerProcess then does the compile, and its byte code, messages and constants are
 * wrapped as D3DX buffers and a constant table. Disassembly decodes a compiled blob and writes its
 * version, its GLSL text, its SPIR-V disassembly and an estimate of the instruction slots used.
 */
#include "d3dx9shader.h"

#include "CompilerProcess.h"
#include "ConstantTable.h"
#include "D3DXBuffer.h"
#include "HlslCompiler.h"
#include "d3d9shaderblob.h"

#include <string>

namespace {

constexpr UINT kMaxSourceLength = 16u << 20;

std::string sourceWithDefines(LPCSTR source, UINT length, const D3DXMACRO* defines)
{
    std::string text;
    // The macro list and the sampler type list both end at the first entry whose Name is null; a
    // null Definition defines the macro as empty.
    for (const D3DXMACRO* macro = defines; macro && macro->Name; ++macro) {
        text += std::string("#define ") + macro->Name + " " + (macro->Definition ? macro->Definition : "") + "\n";
    }
    if (!text.empty()) {
        text += "#line 1\n";
    }
    return text + std::string(source, length);
}

size_t countInstructions(const std::vector<uint32_t>& spirv)
{
    constexpr uint32_t kOpFunction = 54;
    constexpr uint32_t kOpFunctionEnd = 56;
    constexpr uint32_t kOpLabel = 248;
    size_t count = 0;
    bool inFunction = false;
    // Index 5 is the first instruction after the five-word SPIR-V header; the first word of each
    // instruction holds its word count in the high 16 bits and its opcode in the low 16.
    for (size_t i = 5; i < spirv.size();) {
        const uint32_t words = spirv[i] >> 16;
        const uint32_t opcode = spirv[i] & 0xFFFF;
        // A zero word count would never advance i, so it ends the walk.
        if (words == 0) {
            break;
        }
        if (opcode == kOpFunction) {
            inFunction = true;
        } else if (opcode == kOpFunctionEnd) {
            inFunction = false;
        } else if (inFunction && opcode != kOpLabel) {
            ++count;
        }
        i += words;
    }
    return count;
}

} // namespace

HRESULT D3DXCompileShader(LPCSTR source, UINT sourceLength, const D3DXMACRO* defines, LPD3DXINCLUDE include,
                          LPCSTR functionName, LPCSTR profile, DWORD flags, LPD3DXBUFFER* shader,
                          LPD3DXBUFFER* errorMessages, LPD3DXCONSTANTTABLE* constantTable)
{
    return D3DXCompileShaderWithSamplerTypes(source, sourceLength, defines, include, functionName, profile, flags,
                                             nullptr, shader, errorMessages, constantTable);
}

HRESULT D3DXCompileShaderWithSamplerTypes(LPCSTR source, UINT sourceLength, const D3DXMACRO* defines,
                                          LPD3DXINCLUDE /*include*/, LPCSTR functionName, LPCSTR profile,
                                          DWORD /*flags*/, const D3DXSAMPLERTYPE* samplerTypes, LPD3DXBUFFER* shader,
                                          LPD3DXBUFFER* errorMessages, LPD3DXCONSTANTTABLE* constantTable)
{
    // Every output is cleared first, so callers see nulls on any failure.
    if (shader) {
        *shader = nullptr;
    }
    if (errorMessages) {
        *errorMessages = nullptr;
    }
    if (constantTable) {
        *constantTable = nullptr;
    }
    if (!source || !functionName || !profile || sourceLength > kMaxSourceLength) {
        return D3DERR_INVALIDCALL;
    }
    const std::string text = sourceWithDefines(source, sourceLength, defines);
    d3dx9::SamplerTypes types;
    for (const D3DXSAMPLERTYPE* entry = samplerTypes; entry && entry->Name; ++entry) {
        switch (entry->Type) {
        case D3DXPT_SAMPLER1D:
            types[entry->Name] = d3dx9::ConstantKind::Sampler1D;
            break;
        case D3DXPT_SAMPLER3D:
            types[entry->Name] = d3dx9::ConstantKind::Sampler3D;
            break;
        case D3DXPT_SAMPLERCUBE:
            types[entry->Name] = d3dx9::ConstantKind::SamplerCube;
            break;
        default:
            // Any type other than 1D, 3D and cube, D3DXPT_SAMPLER2D included, maps to a 2D
            // sampler.
            types[entry->Name] = d3dx9::ConstantKind::Sampler2D;
            break;
        }
    }
    const d3dx9::CompiledShader compiled = d3dx9::compileInCompilerProcess(text, functionName, profile, types);
    // Messages are passed back even when the compile succeeded.
    if (!compiled.messages.empty() && errorMessages) {
        *errorMessages = d3dx9::makeTextBuffer(compiled.messages);
    }
    if (!compiled.ok) {
        return E_FAIL;
    }
    if (shader) {
        *shader = d3dx9::makeBuffer(compiled.byteCode.data(), compiled.byteCode.size() * sizeof(DWORD));
    }
    if (constantTable) {
        *constantTable = d3dx9::makeConstantTable(compiled.version, compiled.constants);
    }
    return D3D_OK;
}

HRESULT D3DXDisassembleShader(const DWORD* shader, BOOL /*enableColorCode*/, LPCSTR comments,
                              LPD3DXBUFFER* disassembly)
{
    if (!disassembly) {
        return D3DERR_INVALIDCALL;
    }
    *disassembly = nullptr;
    d3d9gl::ShaderBlob blob;
    if (!d3d9gl::decodeShaderBlob(shader, SIZE_MAX / sizeof(DWORD), blob)) {
        return D3DERR_INVALIDCALL;
    }
    const DWORD version = blob.version;
    std::string text = comments ? std::string("// ") + comments + "\n" : std::string();
    text += std::string("// ") + (d3d9gl::isVertexShaderVersion(version) ? "vs_" : "ps_") +
            std::to_string(D3DSHADER_VERSION_MAJOR(version)) + "_" + std::to_string(D3DSHADER_VERSION_MINOR(version)) +
            "\n// GLSL\n" + blob.glsl + "\n// SPIR-V\n" + d3dx9::disassembleSpirv(blob.spirv) + "\n// approximately " +
            std::to_string(countInstructions(blob.spirv)) + " instruction slots used\n";
    *disassembly = d3dx9::makeTextBuffer(text);
    return D3D_OK;
}
