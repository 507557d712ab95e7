// Programs compiled from HLSL for the device tests, and their constants' registers.
#pragma once

#include "TestDevice.h"
#include "d3dx9.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

namespace d3dtest {

// Compiles source with entry point main for the given profile and creates the shader from the
// bytecode; the optional table receives the constant table. ASSERT failures return from this
// helper only, so callers must check HasFatalFailure.
template <typename Shader>
void compileProgram(IDirect3DDevice9* device, const char* source, const char* profile, Shader** shader,
                    ID3DXConstantTable** table = nullptr)
{
    d3d9test::Ref<ID3DXBuffer> code;
    d3d9test::Ref<ID3DXBuffer> errors;
    const HRESULT result = D3DXCompileShader(source, UINT(std::strlen(source)), nullptr, nullptr, "main", profile, 0,
                                             &code, &errors, table);
    // On failure the compiler's messages are streamed into the report; errors can be null, giving
    // an empty message.
    ASSERT_EQ(result, D3D_OK) << (errors.p ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    const auto* words = static_cast<const DWORD*>(code->GetBufferPointer());
    // Chosen at compile time by Shader: any type other than the vertex shader goes to
    // CreatePixelShader.
    if constexpr (std::is_same_v<Shader, IDirect3DVertexShader9>) {
        ASSERT_EQ(device->CreateVertexShader(words, shader), D3D_OK);
    } else {
        ASSERT_EQ(device->CreatePixelShader(words, shader), D3D_OK);
    }
}

// Register of a float constant, sampler index of a sampler.
inline UINT registerOf(ID3DXConstantTable* table, const char* name)
{
    D3DXCONSTANT_DESC desc{};
    // In/out count: room for one description, so only the first is read.
    UINT count = 1;
    const D3DXHANDLE handle = table->GetConstantByName(nullptr, name);
    // EXPECT keeps going; desc is zero-initialised, so a lookup that fills nothing yields register
    // 0.
    EXPECT_NE(handle, nullptr) << name;
    EXPECT_EQ(table->GetConstantDesc(handle, &desc, &count), D3D_OK) << name;
    return desc.RegisterIndex;
}

} // namespace d3dtest
