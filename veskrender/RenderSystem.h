// The render system: the process's one Direct3D device and the frame
// protocol around it.
#pragma once

#include <d3d9.h>

#include <functional>
#include <map>
#include <utility>

class Malvor;
struct FrameView;

// A new script interpreter that the caller deletes.
using InterpreterFactory = std::function<Malvor*()>;
// True at the start of a frame, false at its end.
using OutputLock = std::function<void(bool locked)>;
// Called by the scene traversal once per frame after the tree walk.
using SceneCallback = std::function<void(FrameView& view, int argument)>;

struct RenderSystem {
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    int adapter = 0;
    int deviceType = D3DDEVTYPE_HAL;
    bool ownsDevice = false;
    D3DCAPS9 caps = {};
    D3DPRESENT_PARAMETERS presentParameters = {};
    int frameCounter = 0;
    bool deviceLost = false;
    // The window of the frame being drawn; null between frames.
    HWND currentWindow = nullptr;
    InterpreterFactory interpreterFactory;
    OutputLock outputLock;
    SceneCallback sceneCallback;
    // The size of each window's last frame.
    std::map<HWND, std::pair<int, int>> windowSizes;
};

extern RenderSystem renderSystem;

struct FrameDesc {
    HWND window = nullptr;
    int width = 0;
    int height = 0;
    // r, g, b, a; a below 0 (or no colour) leaves the colour buffer alone.
    const float* clearColor = nullptr;
    // Below 0: the depth buffer is not cleared.
    float clearDepth = -1.0f;
    // Below 0: the stencil buffer is not cleared.
    int clearStencil = -1;
    // Drop the window's claims on cached resources at the start of the frame.
    bool dropClaims = false;
};

// Ends the process with a message box when no capable device can be made.
void initRenderSystem(HWND window, InterpreterFactory interpreterFactory, OutputLock outputLock,
                      SceneCallback sceneCallback);
// Set-up on a host's Direct3D object and device, which the render system
// then neither resets, presents nor releases.
void initRenderSystemWithDevice(IDirect3D9* direct3d, IDirect3DDevice9* device,
                                InterpreterFactory interpreterFactory, OutputLock outputLock,
                                SceneCallback sceneCallback);
void shutdownRenderSystem();

// False: draw nothing and do not call endFrame.
bool beginFrame(FrameDesc desc);
void endFrame(HWND window, int width, int height);
// Makes the back buffer at least this large (in steps of 64, never smaller)
// and recovers a lost device; false while the device cannot be used.
bool resizeVeskDevice(int width, int height);
void releaseWindowResources(HWND window);

int backBufferWidth();
int backBufferHeight();

// What initRenderSystem calls to make the Direct3D object (Direct3DCreate9
// unless replaced, e.g. by a test with the recording device). Returns the
// previous function.
using Direct3DFactory = IDirect3D9* (*)(UINT sdkVersion);
Direct3DFactory setDirect3DFactory(Direct3DFactory factory);
