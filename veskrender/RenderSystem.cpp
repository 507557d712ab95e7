/*
 * Holds the process's Direct3D state in renderSystem and runs each frame through it.
 * initRenderSystem creates the Direct3D object and device itself, while initRenderSystemWithDevice
 * takes a host's. Both finish with the same set-up of callbacks, shaders, draw buffers, debug font
 * and profiler. ownsDevice then decides whether later code may reset, clear, present or release
 * the device. beginFrame and endFrame hold the output lock for the whole frame and set
 * currentWindow, and resizeVeskDevice grows the back buffer or recovers a lost device, rebuilding
 * losable resources around every Reset.
 */
#include "veskrender/RenderSystem.h"

#include "veskrender/Camera.h"
#include "veskrender/LosableResource.h"
#include "veskrender/Profiler.h"
#include "veskrender/buffers/DrawPrim.h"
#include "veskrender/debug/DebugText.h"
#include "veskrender/render/Renderer.h"
#include "veskrender/RenderStates.h"
#include "veskrender/ResourceCache.h"
#include "veskrender/TextureBinding.h"
#include "veskrender/render/Renderer.h"
#include "veskrender/shader/ShaderCombo.h"
#include "veskrender/shader/StreamFormat.h"
#include "veskrender/surface/RenderTargets.h"

#include "Core/Debug.h"
#include "Core/System.h"
#include "d3d9platform.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

RenderSystem renderSystem;

namespace {

Direct3DFactory direct3dFactory = &Direct3DCreate9;

// Shows the text in a message box and exits with status 1; each set-up failure below ends here.
[[noreturn]] void endProcess(const char* text)
{
    Core::messageBox("Error", text);
    std::exit(1);
}

bool checkDeviceCaps()
{
    RenderSystem& rs = renderSystem;
    if (rs.direct3d->GetDeviceCaps(static_cast<UINT>(rs.adapter), static_cast<D3DDEVTYPE>(rs.deviceType),
                                   &rs.caps) != D3D_OK)
        return false;
    // Only the low 16 bits, which hold the major and minor version, are compared, so vertex and
    // pixel shaders must both reach 1.1; a failed GetDeviceCaps counts as unsupported.
    return (rs.caps.VertexShaderVersion & 0xFFFF) >= 0x0101 && (rs.caps.PixelShaderVersion & 0xFFFF) >= 0x0101;
}

D3DPRESENT_PARAMETERS initialPresentParameters()
{
    D3DPRESENT_PARAMETERS parameters = {};
    // Zero width and height let Direct3D size a windowed back buffer from the window;
    // resizeVeskDevice later grows it.
    parameters.BackBufferWidth = 0;
    parameters.BackBufferHeight = 0;
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;
    parameters.BackBufferCount = 0;
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    parameters.MultiSampleQuality = 0;
    // The copy swap effect is what lets endFrame present only a sub-rectangle of the back buffer.
    parameters.SwapEffect = D3DSWAPEFFECT_COPY;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    parameters.Flags = 0;
    parameters.FullScreen_RefreshRateInHz = 0;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return parameters;
}

bool createDevice(HWND window)
{
    RenderSystem& rs = renderSystem;
    rs.presentParameters.hDeviceWindow = window;
    // When VESKRENDER_SOFTWARE_TNL is found, vertex processing is software, otherwise mixed; the
    // adapter and device type must already be stored.
    const DWORD behaviour = Core::environmentVariable("VESKRENDER_SOFTWARE_TNL")
                                ? D3DCREATE_SOFTWARE_VERTEXPROCESSING
                                : D3DCREATE_MIXED_VERTEXPROCESSING;
    return rs.direct3d->CreateDevice(static_cast<UINT>(rs.adapter), static_cast<D3DDEVTYPE>(rs.deviceType), nullptr,
                                     behaviour, &rs.presentParameters, &rs.device) == D3D_OK;
}

void initCommonTail(InterpreterFactory interpreterFactory, OutputLock outputLock, SceneCallback sceneCallback)
{
    RenderSystem& rs = renderSystem;
    rs.interpreterFactory = std::move(interpreterFactory);
    rs.outputLock = std::move(outputLock);
    rs.sceneCallback = std::move(sceneCallback);
    initShaderSystem();
    createDrawPrimBuffers();
    initDebugFont();
    registerVeskTexChunkFactory();
    initProfiler();
}

void lockOutput(bool locked)
{
    if (renderSystem.outputLock)
        renderSystem.outputLock(locked);
}

// Each component times 255, truncated and clamped to a byte.
DWORD colorByte(float component)
{
    // Example: 0.5 gives 127.5, truncated to 127; NaN and negatives fail the test and give 0, and
    // 1.2 gives 255.
    const float scaled = component * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255u : static_cast<DWORD>(scaled);
}

D3DCOLOR clearColorOf(const float* color)
{
    if (!color)
        return 0;
    return D3DCOLOR_ARGB(colorByte(color[3]), colorByte(color[0]), colorByte(color[1]), colorByte(color[2]));
}

void clearFrame(const FrameDesc& desc)
{
    IDirect3DDevice9* const device = renderSystem.device;
    const bool clearTarget = desc.clearColor && desc.clearColor[3] >= 0.0f;
    const bool clearDepth = desc.clearDepth >= 0.0f;
    const bool clearStencil = desc.clearStencil >= 0;
    DWORD flags = 0;
    if (clearTarget)
        flags |= D3DCLEAR_TARGET;
    if (clearDepth)
        flags |= D3DCLEAR_ZBUFFER;
    if (clearStencil)
        flags |= D3DCLEAR_STENCIL;
    device->Clear(0, nullptr, flags, clearColorOf(desc.clearColor), clearDepth ? desc.clearDepth : 1.0f,
                  clearStencil ? static_cast<DWORD>(desc.clearStencil) : 0);
    const D3DVIEWPORT9 viewport = {0, 0, static_cast<DWORD>(std::max(desc.width, 0)),
                                   static_cast<DWORD>(std::max(desc.height, 0)), 0.0f, 1.0f};
    device->SetViewport(&viewport);
}

// The larger of the two, rounded up to a multiple of 64.
UINT grownSize(int requested, UINT current)
{
    // Example: requested 1000 with current 640 gives 1000, rounded up to 1024; requested 500 with
    // current 1024 stays 1024. The cap is the largest multiple of 64 not above INT32_MAX, so the
    // size stays positive as an int.
    const int64_t wanted = std::max<int64_t>(requested, current);
    const int64_t rounded = (wanted + 63) / 64 * 64;
    return static_cast<UINT>(std::min<int64_t>(rounded, INT32_MAX / 64 * 64));
}

} // namespace

Direct3DFactory setDirect3DFactory(Direct3DFactory factory)
{
    const Direct3DFactory previous = direct3dFactory;
    // A null factory restores Direct3DCreate9, so direct3dFactory is never null.
    direct3dFactory = factory ? factory : &Direct3DCreate9;
    return previous;
}

void initRenderSystem(HWND window, InterpreterFactory interpreterFactory, OutputLock outputLock,
                      SceneCallback sceneCallback)
{
    RenderSystem& rs = renderSystem;
    rs.ownsDevice = true;
    const char* const adapter = Core::environmentVariable("VESKRENDER_ADAPTER");
    // A VESKRENDER_ADAPTER value that atoi cannot read gives adapter 0; VESKRENDER_REFRAST picks
    // the reference rasterizer.
    rs.adapter = adapter ? std::atoi(adapter) : 0;
    rs.deviceType = Core::environmentVariable("VESKRENDER_REFRAST") ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL;
    rs.presentParameters = initialPresentParameters();
    rs.direct3d = direct3dFactory(D3D_SDK_VERSION);
    if (!rs.direct3d) {
        // The box keeps its words; the reason tells what is missing.
        const std::string reason = direct3dFactory == &Direct3DCreate9 ? d3d9::creationFailure() : std::string();
        // The platform's failure reason is only asked for when the default factory was used.
        if (!reason.empty())
            Core::debugPrintf("Direct3D: %s\n", reason.c_str());
        endProcess("DirectX 9 is not installed on this computer");
    }
    if (!checkDeviceCaps())
        endProcess("Your graphics card is rubbish.\n\nI refuse to run on such crap hardware!");
    if (!createDevice(window))
        endProcess("Unable to create the DirectX device");
    initCommonTail(std::move(interpreterFactory), std::move(outputLock), std::move(sceneCallback));
}

void initRenderSystemWithDevice(IDirect3D9* direct3d, IDirect3DDevice9* device,
                                InterpreterFactory interpreterFactory, OutputLock outputLock,
                                SceneCallback sceneCallback)
{
    RenderSystem& rs = renderSystem;
    rs.ownsDevice = false;
    rs.direct3d = direct3d;
    rs.device = device;
    // Caps are queried for the adapter and device type already in renderSystem, which this path
    // does not set.
    if (!rs.direct3d || !checkDeviceCaps())
        endProcess("Your graphics card is rubbish.\n\nI refuse to run on such crap hardware!");
    initCommonTail(std::move(interpreterFactory), std::move(outputLock), std::move(sceneCallback));
}

void shutdownRenderSystem()
{
    removeAllRenderers();
    destroyDebugFont();
    destroyDrawPrimBuffers();
    destroyShaderRegistries();
    purgeAllCaches();
    clearRenderTargetStack();
    forgetBoundTextures();
    // A host's device and Direct3D object are left alone; an owned device is released before its
    // Direct3D object.
    if (renderSystem.ownsDevice) {
        if (renderSystem.device)
            renderSystem.device->Release();
        if (renderSystem.direct3d)
            renderSystem.direct3d->Release();
    }
    // Going back to a default RenderSystem clears the callbacks, window sizes, frame counter and
    // lost flag, so a later init starts fresh.
    renderSystem = RenderSystem{};
}

bool beginFrame(FrameDesc desc)
{
    RenderSystem& rs = renderSystem;
    // A frame is refused only when both sides are below 1, and every refusal comes before output
    // is locked, so a refused frame leaves nothing to undo.
    if (desc.width < 1 && desc.height < 1)
        return false;
    if (!rs.device)
        return false;
    if (rs.ownsDevice && !resizeVeskDevice(desc.width, desc.height))
        return false;
    lockOutput(true);
    rs.currentWindow = desc.window;
    if (desc.dropClaims)
        dropWindowClaims(desc.window);
    // A window seen for the first time starts at (0, 0), which no accepted frame matches, so its
    // first frame always purges unclaimed cache entries.
    std::pair<int, int>& size = rs.windowSizes[desc.window];
    if (size != std::pair(desc.width, desc.height)) {
        size = {desc.width, desc.height};
        purgeUnclaimed();
    }
    resetTransforms();
    // Resetting the state stacks each frame makes the first apply send every tracked state again.
    resetStateStacks();
    ++rs.frameCounter;
    if (rs.ownsDevice) {
        rs.device->BeginScene();
        clearFrame(desc);
    }
    profilerFrameStart();
    return true;
}

void endFrame(HWND window, int width, int height)
{
    RenderSystem& rs = renderSystem;
    unbindAllStreams();
    bindTextures(TextureList{}, TextureList{});
    unbindStreamFormat();
    unbindShaderCombo();
    if (rs.ownsDevice && rs.device) {
        const D3DVIEWPORT9 viewport = {0, 0, rs.presentParameters.BackBufferWidth,
                                       rs.presentParameters.BackBufferHeight, 0.0f, 1.0f};
        rs.device->SetViewport(&viewport);
        rs.device->EndScene();
        // The same rectangle as source and destination shows only the window-sized top-left
        // corner, since the back buffer may be larger than the window.
        const RECT rect = {0, 0, width, height};
        // A lost device is only flagged; the next resizeVeskDevice, called from beginFrame,
        // returns false until the device can be reset, then Resets it.
        if (rs.device->Present(&rect, &rect, window, nullptr) == D3DERR_DEVICELOST) {
            Core::debugPrintf("VeskRender lost the device\n");
            rs.deviceLost = true;
        }
    }
    lockOutput(false);
    rs.currentWindow = nullptr;
    // Deletes entries that no window claims and no surface uses, such as those whose claims were
    // dropped when the frame began.
    purgeUnclaimed();
    showQueuedDrawPrimWarning();
    profilerFrameEnd();
}

bool resizeVeskDevice(int width, int height)
{
    RenderSystem& rs = renderSystem;
    if (!rs.device)
        return false;
    D3DPRESENT_PARAMETERS& parameters = rs.presentParameters;
    // After a loss, the device is Reset at its current size once TestCooperativeLevel stops
    // reporting DEVICELOST; otherwise a size that already fits returns at once, without shrinking.
    if (rs.deviceLost) {
        if (rs.device->TestCooperativeLevel() == D3DERR_DEVICELOST)
            return false;
        width = static_cast<int>(parameters.BackBufferWidth);
        height = static_cast<int>(parameters.BackBufferHeight);
    } else if (width <= backBufferWidth() && height <= backBufferHeight()) {
        return true;
    }
    const D3DPRESENT_PARAMETERS previous = parameters;
    // Example: a 1000 x 700 window with a 640 x 480 back buffer resets to 1024 x 704.
    parameters.BackBufferWidth = grownSize(width, parameters.BackBufferWidth);
    parameters.BackBufferHeight = grownSize(height, parameters.BackBufferHeight);
    Core::debugPrintf("resizeVeskDevice to (%d, %d)\n", static_cast<int>(parameters.BackBufferWidth),
                      static_cast<int>(parameters.BackBufferHeight));
    // Losable resources are released before Reset and recreated after it, whether or not it
    // succeeded.
    releaseAllLosable();
    const HRESULT result = rs.device->Reset(&parameters);
    recreateAllLosable();
    if (result != D3D_OK) {
        // The back buffer keeps its old size, so the next frame tries again.
        parameters = previous;
        return false;
    }
    if (rs.deviceLost) {
        Core::debugPrintf("VeskRender restored the device\n");
        rs.deviceLost = false;
    }
    return true;
}

void releaseWindowResources(HWND window)
{
    // Entries claimed only by this window and not in use are deleted at once.
    dropWindowClaims(window);
    purgeUnclaimed();
}

int backBufferWidth()
{
    return static_cast<int>(renderSystem.presentParameters.BackBufferWidth);
}

int backBufferHeight()
{
    return static_cast<int>(renderSystem.presentParameters.BackBufferHeight);
}
