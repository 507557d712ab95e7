// Effects: what the shader listings need of them. An effect text is HLSL
// followed by techniques whose passes name "compile <profile> <function>()"
// programs; creating the effect compiles those programs.
#pragma once

#include "d3dx9shader.h"

struct ID3DXEffectPool;
using LPD3DXEFFECTPOOL = ID3DXEffectPool*;

struct ID3DXEffect : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
};
using LPD3DXEFFECT = ID3DXEffect*;

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, LPCVOID sourceData, UINT sourceLength, const D3DXMACRO* defines,
                         LPD3DXINCLUDE include, DWORD flags, LPD3DXEFFECTPOOL pool, LPD3DXEFFECT* effect,
                         LPD3DXBUFFER* compilationErrors);

// Each pass program as "// compile <profile> <function>()" followed by its
// register table ("// Registers:") and its disassembly, indented by 12
// blanks. No preshader is extracted, so none is ever listed.
HRESULT D3DXDisassembleEffect(LPD3DXEFFECT effect, BOOL enableColorCode, LPD3DXBUFFER* disassembly);
