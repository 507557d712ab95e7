// A stack of render-target set-ups, so a renderer can draw into its own
// targets and give the window's back to it afterwards.
#pragma once

#include <d3d9.h>

// What to clear when targets are set; flags 0 clears nothing.
struct ClearRequest {
    DWORD flags = 0;
    D3DCOLOR color = 0;
    float z = 1.0f;
    DWORD stencil = 0;
};

constexpr int renderTargetCount = 4;

// Saves the four render targets, the depth-stencil surface and the viewport.
void pushRenderTargets();
// Restores the set-up saved by the matching push; does nothing without one.
void popRenderTargets();
// Binds the four targets (null unbinds) and, when setDepth, the depth
// surface; pushes the current set-up first unless noPush; then clears.
void setRenderTargets(bool noPush, IDirect3DSurface9* const targets[renderTargetCount], const ClearRequest& clear,
                      bool setDepth, IDirect3DSurface9* depth);
void setRenderTargetsAndDepth(IDirect3DSurface9* const targets[renderTargetCount], IDirect3DSurface9* depth,
                              const ClearRequest& clear, bool noPush);
// Leaves the depth-stencil surface as it is.
void setColorTargets(IDirect3DSurface9* const targets[renderTargetCount], const ClearRequest& clear, bool noPush);
// Number of saved set-ups.
int renderTargetDepth();
// Drops every saved set-up, releasing its surfaces.
void clearRenderTargetStack();
