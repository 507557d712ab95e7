/*
 * Tests how offscreen colour and depth surfaces are cached and bound on a recording device.
 * Surfaces come from one cache per object type, keyed by their description. An entry lives while a
 * window claims it or a live surface uses it, and device loss and reset recreate its Direct3D
 * object. The tests also check that pushing render targets and popping them restores the window's
 * targets and viewport. Each test drives frames through beginWindowFrame and endFrame, and
 * TearDown empties the caches and the render-target stack so nothing carries into the next test.
 */
#include "TestSupport.h"

#include "veskrender/LosableResource.h"
#include "veskrender/ResourceCache.h"
#include "veskrender/surface/OffscreenSurface.h"
#include "veskrender/surface/RenderTargets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The cache names as the debug messages print them; texture-backed colour surfaces and depth
// surfaces sit in separate caches, checked through textureSurfaceCache and depthSurfaceCache.
const std::string textureCacheName =
    "CachedResource<OffscreenSurfaceBase<IDirect3DTexture9>::Data, OffscreenSurfaceBase<IDirect3DTexture9>::Desc>";
const std::string depthCacheName =
    "CachedResource<OffscreenSurfaceBase<IDirect3DSurface9>::Data, OffscreenSurfaceBase<IDirect3DSurface9>::Desc>";

class OffscreenSurfaceTest : public RecordingDeviceTest {
protected:
    void TearDown() override
    {
        // Both are emptied before the base teardown, so no cached entry or pushed target from this
        // test is left for the next one.
        purgeAllCaches();
        clearRenderTargetStack();
        RecordingDeviceTest::TearDown();
    }

    // Begins a frame of the window that drops its claims, as the views do.
    static void beginWindowFrame(HWND window)
    {
        FrameDesc desc;
        desc.window = window;
        desc.width = 64;
        desc.height = 64;
        // With claims dropped at the start of each frame, an entry that no surface claims again
        // during the frame is removed at endFrame; the first test relies on this.
        desc.dropClaims = true;
        ASSERT_TRUE(beginFrame(desc));
    }

    // One frame of the window that makes a 256 by 256 surface (or none).
    static void surfaceFrame(HWND window, bool makeSurface)
    {
        beginWindowFrame(window);
        // The surface is a temporary scoped to the if body and is destroyed at once; the cache
        // entry it claimed outlives it until a later frame of the same window makes none.
        if (makeSurface)
            OffscreenSurface surface(256, 256, D3DFMT_A8R8G8B8, D3DTEXF_LINEAR, 0);
        endFrame(window, 64, 64);
    }

    // Two distinct handles, so one cache entry can hold claims from two windows at once.
    HWND window = d3d9::makeWindowHandle();
    HWND otherWindow = d3d9::makeWindowHandle();
};

TEST_F(OffscreenSurfaceTest, SurfaceMadeEveryFrameIsCachedOnceAndRemovedWhenNoLongerMade)
{
    DebugCapture capture;
    // Type 21 is the value of D3DFMT_A8R8G8B8, and flags 0 is the usage passed to the constructor.
    const std::string description = "256x256 surface, type 21, flags 0, IDirect3DTexture9";
    surfaceFrame(window, true);
    surfaceFrame(window, true);
    // Two frames asking for the same description give a single "Caching" message: the second frame
    // finds the entry and reuses it.
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"Caching " + description + " (" + textureCacheName + ")\n"}));
    EXPECT_EQ(device->count("CreateTexture"), 1u);
    // A render target of one level; the flags printed are the usage as asked.
    EXPECT_EQ(callsNamed("CreateTexture")[0].text(), "CreateTexture(256, 256, 1, 1, 21, 0)");

    capture.clear();
    // This frame dropped the claim and made no surface to renew it, so endFrame removes the entry
    // and prints the "Removing" message.
    surfaceFrame(window, false);
    EXPECT_EQ(capture.messages(),
              (std::vector<std::string>{"Removing " + description + " from cache (" + textureCacheName + ")\n"}));
    EXPECT_TRUE(textureSurfaceCache().entries.empty());
}

TEST_F(OffscreenSurfaceTest, EntryLivesWhileAnyWindowClaimsIt)
{
    surfaceFrame(window, true);
    surfaceFrame(otherWindow, true);
    surfaceFrame(window, true);
    // Both windows asked for the same description, so they share the one entry.
    ASSERT_EQ(textureSurfaceCache().entries.size(), 1u);

    // One window goes away: the other's claim keeps the entry.
    releaseWindowResources(window);
    // The entry survives because otherWindow's claim from its own frame is still held.
    EXPECT_EQ(textureSurfaceCache().entries.size(), 1u);
    surfaceFrame(otherWindow, true);
    // Every frame so far reused the first texture.
    EXPECT_EQ(device->count("CreateTexture"), 1u);
    // A frame of otherWindow without the surface drops the last claim, so the entry goes.
    surfaceFrame(otherWindow, false);
    EXPECT_TRUE(textureSurfaceCache().entries.empty());
}

TEST_F(OffscreenSurfaceTest, SurfacesAliveAtOnceGetEntriesOfTheirOwn)
{
    DebugCapture capture;
    beginWindowFrame(window);
    {
        OffscreenSurface first(64, 32, D3DFMT_A8R8G8B8, D3DTEXF_POINT, 0);
        OffscreenSurface second(64, 32, D3DFMT_A8R8G8B8, D3DTEXF_POINT, 0);
        // Differs from the others only in usage: D3DUSAGE_AUTOGENMIPMAP (0x400) ORed with
        // D3DUSAGE_RENDERTARGET (1) gives the 1025 and the level count 0 that CreateTexture
        // receives below.
        OffscreenSurface mipmapped(64, 32, D3DFMT_A8R8G8B8, D3DTEXF_LINEAR, D3DUSAGE_AUTOGENMIPMAP);
        ZBufferSurface depth(64, 32, D3DFMT_D24S8);
        EXPECT_NE(first.getTexture(), second.getTexture());
        EXPECT_NE(first.surface(), nullptr);
        EXPECT_NE(first.surface(), second.surface());
        EXPECT_EQ(first.kind, Texture::KIND_TEXTURE);
        EXPECT_NE(depth.object(), nullptr);
        // Clamped, with the filter asked for and linear mip filtering.
        const SamplerStateSet& states = first.samplerStates;
        const std::pair<int, int> expected[] = {{D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
                                                {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
                                                {D3DSAMP_ADDRESSW, D3DTADDRESS_CLAMP},
                                                {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
                                                {D3DSAMP_MINFILTER, D3DTEXF_POINT},
                                                {D3DSAMP_MIPFILTER, D3DTEXF_LINEAR}};
        // find gives a negative index for a missing state; the ASSERT stops the loop before
        // entries is indexed with it.
        for (const auto& [state, value] : expected) {
            const int index = states.find(state);
            ASSERT_GE(index, 0) << state;
            EXPECT_EQ(states.entries[index].value, value) << state;
        }
    }
    endFrame(window, 64, 64);
    // first and second are alive together and cannot share an entry, and mipmapped differs in
    // usage, so there are three texture entries.
    EXPECT_EQ(textureSurfaceCache().entries.size(), 3u);
    EXPECT_EQ(depthSurfaceCache().entries.size(), 1u);
    // A full chain for automatic mip-maps; depth surfaces without multisampling.
    EXPECT_EQ(callsNamed("CreateTexture")[2].text(), "CreateTexture(64, 32, 0, 1025, 21, 0)");
    // Flags are printed in hex: 400 is the D3DUSAGE_AUTOGENMIPMAP passed to the constructor.
    EXPECT_EQ(capture.countOf("Caching 64x32 surface, type 21, flags 400, IDirect3DTexture9 (" + textureCacheName +
                              ")\n"),
              1);
    // Type 75 is the value of D3DFMT_D24S8.
    EXPECT_EQ(capture.countOf("Caching 64x32 surface, type 75, flags 0, IDirect3DSurface9 (" + depthCacheName + ")\n"),
              1);
    ASSERT_EQ(device->count("CreateDepthStencilSurface"), 1u);
    // Argument 0 is the width and argument 3 the multisample type.
    EXPECT_EQ(callsNamed("CreateDepthStencilSurface")[0].args[0], 64u);
    EXPECT_EQ(callsNamed("CreateDepthStencilSurface")[0].args[3], static_cast<uint64_t>(D3DMULTISAMPLE_NONE));
}

TEST_F(OffscreenSurfaceTest, PurgingKeepsEntriesStillInUse)
{
    beginWindowFrame(window);
    auto surface = std::make_unique<OffscreenSurface>(32, 32, D3DFMT_A8R8G8B8, D3DTEXF_LINEAR, 0);
    // A purge while the surface is alive, after its claim was dropped.
    dropWindowClaims(window);
    // The claim is gone, but the live surface still uses the entry, so the purge must keep it and
    // its texture.
    purgeUnclaimed();
    ASSERT_EQ(textureSurfaceCache().entries.size(), 1u);
    EXPECT_NE(surface->getTexture(), nullptr);
    surface.reset();
    endFrame(window, 64, 64);
    // Once the surface is destroyed and the frame ends, nothing claims or uses the entry, so it is
    // removed.
    EXPECT_TRUE(textureSurfaceCache().entries.empty());
}

TEST_F(OffscreenSurfaceTest, DeviceResetRecreatesCachedObjects)
{
    beginWindowFrame(window);
    {
        OffscreenSurface surface(16, 16, D3DFMT_A8R8G8B8, D3DTEXF_LINEAR, 0);
        ZBufferSurface depth(16, 16, D3DFMT_D24S8);
    }
    endFrame(window, 64, 64);
    // Releasing frees the default-pool objects but keeps the cache entries, so the entry pointer
    // taken next stays valid across release and recreate.
    releaseAllLosable();
    const auto* const entry = static_cast<CachedTextureSurface*>(textureSurfaceCache().entries[0].get());
    EXPECT_EQ(entry->data->object, nullptr);
    // Zero default-pool resources shows the depth surface was released as well.
    EXPECT_EQ(d3d9::defaultPoolResourceCount(device), 0);
    recreateAllLosable();
    EXPECT_NE(entry->data->object, nullptr);
    // One creation each from the frame plus one each from recreateAllLosable.
    EXPECT_EQ(device->count("CreateTexture"), 2u);
    EXPECT_EQ(device->count("CreateDepthStencilSurface"), 2u);
}

TEST_F(OffscreenSurfaceTest, FailedCreationIsReportedAndTheSurfaceStillHandedOut)
{
    DebugCapture capture;
    beginWindowFrame(window);
    {
        // A zero width makes the device return D3DERR_INVALIDCALL; the surface is still
        // constructed and handed out, with null objects.
        OffscreenSurface surface(0, 16, D3DFMT_A8R8G8B8, D3DTEXF_LINEAR, 0);
        EXPECT_EQ(surface.getTexture(), nullptr);
        EXPECT_EQ(surface.surface(), nullptr);
        ZBufferSurface depth(16, 0, D3DFMT_D24S8);
        EXPECT_EQ(depth.object(), nullptr);
    }
    endFrame(window, 64, 64);
    // Arguments as logged: width, height, levels 1, usage 1 (render target) and format 21; the
    // depth message carries only width, height and format 75.
    EXPECT_EQ(capture.countOf("OffscreenSurfaceBase<IDirect3DTexture9>::Data::recreate(0, 16, 1, 1, 21) failed: "
                              "D3DERR_INVALIDCALL\n"),
              1);
    EXPECT_EQ(capture.countOf("OffscreenSurfaceBase<IDirect3DSurface9>::Data::recreate(16, 0, 75) failed: "
                              "D3DERR_INVALIDCALL\n"),
              1);
}

TEST_F(OffscreenSurfaceTest, PoppingRestoresTheWindowsTargetsAndViewport)
{
    // The recording device starts without targets: give it a window's.
    IDirect3DTexture9* windowTexture = nullptr;
    // A render-target texture stands in for the window's back buffer.
    ASSERT_EQ(device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                    &windowTexture, nullptr),
              D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* windowDepth = nullptr;
    ASSERT_EQ(windowTexture->GetSurfaceLevel(0, &backBuffer), D3D_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(64, 64, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &windowDepth,
                                                nullptr),
              D3D_OK);
    device->SetRenderTarget(0, backBuffer);
    device->SetDepthStencilSurface(windowDepth);
    // Non-zero offsets and a partial depth range mean the memcmp below catches any field left
    // unrestored.
    const D3DVIEWPORT9 windowViewport = {3, 4, 50, 40, 0.25f, 0.75f};
    device->SetViewport(&windowViewport);

    beginWindowFrame(window);
    {
        OffscreenSurface colour(32, 32, D3DFMT_A8R8G8B8, D3DTEXF_LINEAR, 0);
        ZBufferSurface depth(32, 32, D3DFMT_D24S8);
        IDirect3DSurface9* const targets[4] = {colour.surface(), nullptr, nullptr, nullptr};
        ClearRequest clear;
        clear.flags = D3DCLEAR_TARGET;
        clear.color = 0xFF102030;
        // Clearing the call log here keeps the window setup calls out of the counts below.
        device->clearCalls();
        setRenderTargetsAndDepth(targets, depth.object(), clear, false);
        // One saved level: the window's targets are now on the stack.
        EXPECT_EQ(renderTargetDepth(), 1);
        IDirect3DSurface9* bound = nullptr;
        ASSERT_EQ(device->GetRenderTarget(0, &bound), D3D_OK);
        EXPECT_EQ(bound, colour.surface());
        bound->Release();
        // Count 0, no rects, flags 1 (D3DCLEAR_TARGET), colour 0xFF102030 as 4279246896, z 1.0f as
        // its bit pattern 1065353216, stencil 0.
        EXPECT_EQ(callsNamed("Clear").back().text(), "Clear(0, 0, 1, 4279246896, 1065353216, 0)");

        // Colour targets alone leave the depth surface, and without a push nothing is saved.
        setColorTargets(targets, ClearRequest{}, true);
        EXPECT_EQ(renderTargetDepth(), 1);
        // Only setRenderTargetsAndDepth set depth since the log was cleared; setColorTargets left
        // it alone.
        EXPECT_EQ(device->count("SetDepthStencilSurface"), 1u);
        popRenderTargets();
    }
    endFrame(window, 64, 64);
    // The pop inside the scope already emptied the stack; endFrame leaves it at zero.
    EXPECT_EQ(renderTargetDepth(), 0);

    IDirect3DSurface9* restored = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &restored), D3D_OK);
    EXPECT_EQ(restored, backBuffer);
    IDirect3DSurface9* restoredDepth = nullptr;
    device->GetDepthStencilSurface(&restoredDepth);
    EXPECT_EQ(restoredDepth, windowDepth);
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    EXPECT_EQ(std::memcmp(&viewport, &windowViewport, sizeof(viewport)), 0);
    // The Get calls added references, which are released here; either surface may be null.
    for (IDirect3DSurface9* surface : {restored, restoredDepth}) {
        if (surface)
            surface->Release();
    }
    // Depth is unbound before the test releases its own references to the window objects.
    device->SetDepthStencilSurface(nullptr);
    backBuffer->Release();
    windowDepth->Release();
    windowTexture->Release();
    // A pop without a push changes nothing.
    device->clearCalls();
    popRenderTargets();
    // Popping an empty stack makes no device calls at all.
    EXPECT_EQ(device->calls().size(), 0u);
}

} // namespace
