/*
 * Drives the render system against the recording device, reached through a ProbeDirect3D that the
 * fixture's factory hands out. The probe's static fields report how CreateDevice was called. The
 * tests cover device creation from environment variables and fatal exits with a message box when
 * no usable device can be made. They also cover back buffer growth, the calls each frame makes,
 * device loss and reset with LosableResource objects, and the window claims that keep
 * ResourceCache entries alive. SetUp unsets the environment variables and resets the probe's
 * statics before installing the factory; TearDown shuts down and restores the previous factory, so
 * each test starts without a device.
 */
#include "TestSupport.h"

#include "veskrender/Camera.h"
#include "veskrender/LosableResource.h"
#include "veskrender/RenderStates.h"
#include "veskrender/ResourceCache.h"
#include "veskrender/Texture.h"
#include "veskrender/TextureBinding.h"

#include "Core/Debug.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeindex>

namespace {

using ::testing::ElementsAre;

// A Direct3D object over the recording one that remembers how the device was
// asked for and can pretend to be weaker hardware.
class ProbeDirect3D final : public IDirect3D9 {
public:
    ULONG AddRef() override { return ++references_; }
    // The count starts at one and the last Release deletes the object, which is why the destructor
    // is private.
    ULONG Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    UINT GetAdapterCount() override { return inner_->GetAdapterCount(); }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override
    {
        return inner_->GetAdapterIdentifier(adapter, flags, identifier);
    }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        return inner_->GetAdapterDisplayMode(adapter, mode);
    }
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resource, D3DFORMAT format) override
    {
        return inner_->CheckDeviceFormat(adapter, type, adapterFormat, usage, resource, format);
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override
    {
        const HRESULT result = inner_->GetDeviceCaps(adapter, type, caps);
        // A nonzero shaderVersion replaces both the vertex and the pixel shader version the inner
        // object reports, to pose as older hardware.
        if (result == D3D_OK && shaderVersion)
            caps->VertexShaderVersion = caps->PixelShaderVersion = shaderVersion;
        return result;
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behaviour,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override
    {
        // The request is recorded before any failure, so tests can read it even when creation is
        // refused.
        createdType = type;
        createdFocus = focus;
        createdBehaviour = behaviour;
        createdParameters = *parameters;
        if (failCreateDevice)
            return D3DERR_NOTAVAILABLE;
        return inner_->CreateDevice(adapter, type, focus, behaviour, parameters, device);
    }

    // Static so tests can set and read them without holding the instance the render system
    // creates; SetUp resets the two settings.
    static inline DWORD shaderVersion = 0;
    static inline bool failCreateDevice = false;
    static inline DWORD createdType = 0;
    static inline HWND createdFocus = nullptr;
    static inline DWORD createdBehaviour = 0;
    static inline D3DPRESENT_PARAMETERS createdParameters = {};

private:
    ~ProbeDirect3D() override { inner_->Release(); }

    // Made together with the probe and released in its destructor.
    IDirect3D9* inner_ = d3d9::createRecordingDirect3D();
    ULONG references_ = 1;
};

IDirect3D9* makeProbe(UINT sdkVersion)
{
    // Any SDK version other than 31 gets null, the same answer as makeNothing.
    return sdkVersion == 31 ? new ProbeDirect3D : nullptr;
}

IDirect3D9* makeNothing(UINT)
{
    return nullptr;
}

// Shows the message box as a line on standard error that death tests match.
void printBox(const char* caption, const char* text)
{
    // The death test patterns match the BOX[caption] prefix written here.
    std::fprintf(stderr, "BOX[%s] %s\n", caption, text);
}

// Debug lines on standard error too, where death tests look.
bool printDebugLine(const char*, const char* text)
{
    // Writes the text as is; the debug lines carry their own newline.
    std::fputs(text, stderr);
    return false;
}

// Records what the render system does with it around a device reset.
class ProbeResource final : public LosableResource {
public:
    // Keeps a reference to log, so the vector must outlive the resource.
    explicit ProbeResource(std::vector<std::string>& log) : log_(log) {}
    void release() override { log_.push_back("release"); }
    bool recreate() override
    {
        log_.push_back("recreate");
        // Reports success so the reset can go on.
        return true;
    }

private:
    std::vector<std::string>& log_;
};

// Holds a default-pool texture through resets when asked to, so Reset fails.
class StubbornResource final : public LosableResource {
public:
    // Creates its texture at once, so a default-pool resource exists before the first frame.
    explicit StubbornResource(IDirect3DDevice9* device) : device_(device) { recreate(); }
    ~StubbornResource() override { drop(); }
    void release() override
    {
        // While stubborn, release keeps the texture, so the device still holds a default-pool
        // resource when it is reset.
        if (!stubborn)
            drop();
    }
    bool recreate() override
    {
        // Drops any texture first so a repeated recreate does not leave the old one referenced.
        drop();
        return device_->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture_,
                                      nullptr) == D3D_OK;
    }

    bool stubborn = true;

private:
    void drop()
    {
        if (texture_)
            texture_->Release();
        texture_ = nullptr;
    }

    IDirect3DDevice9* device_;
    IDirect3DTexture9* texture_ = nullptr;
};

class TestEntry final : public CachedResourceBase {
public:
    explicit TestEntry(std::string name) : name_(std::move(name)) {}
    // The name appears in the cache's removal message, as in Removing kept from cache (TestEntry).
    std::string describe() const override { return name_; }

private:
    std::string name_;
};

ResourceCache& testCache()
{
    // The cache is looked up by TestEntry's type and labelled TestEntry in debug output.
    return resourceCache(std::type_index(typeid(TestEntry)), "TestEntry");
}

TestEntry* addEntry(const std::string& name, HWND claimant)
{
    auto entry = std::make_unique<TestEntry>(name);
    TestEntry* raw = entry.get();
    // A null claimant leaves the entry unclaimed, so the end of the next frame may remove it.
    if (claimant)
        entry->claims.insert(claimant);
    // The cache takes ownership; the returned pointer stays valid only until the cache removes the
    // entry.
    testCache().entries.push_back(std::move(entry));
    return raw;
}

const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};

class VeskrenderRenderSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::unsetenv("VESKRENDER_ADAPTER");
        ::unsetenv("VESKRENDER_REFRAST");
        ::unsetenv("VESKRENDER_SOFTWARE_TNL");
        ::unsetenv("PROFILE_VESKRENDER");
        // The probe settings are static and outlive each test, so they are reset here too.
        ProbeDirect3D::shaderVersion = 0;
        ProbeDirect3D::failCreateDevice = false;
        // The previous factory is kept for TearDown to put back.
        previousFactory = setDirect3DFactory(&makeProbe);
    }

    void TearDown() override
    {
        shutdownRenderSystem();
        setDirect3DFactory(previousFactory);
    }

    void init()
    {
        // The lock callback's arguments are kept in order, so tests can check begin and end pairs.
        initRenderSystem(window, {}, [this](bool locked) { locks.push_back(locked); }, {});
        // The device came from the probe's inner recording Direct3D, so it can be viewed as a
        // RecordingDevice.
        recorder = static_cast<d3d9::RecordingDevice*>(renderSystem.device);
    }

    FrameDesc frame(int width, int height) const
    {
        FrameDesc desc;
        desc.window = window;
        desc.width = width;
        desc.height = height;
        desc.clearColor = black;
        desc.clearDepth = 1.0f;
        desc.clearStencil = 0;
        // Each frame drops its window's claims unless a test turns this off.
        desc.dropClaims = true;
        return desc;
    }

    bool drawFrame(int width, int height)
    {
        if (!beginFrame(frame(width, height)))
            return false;
        endFrame(window, width, height);
        return true;
    }

    std::vector<std::vector<uint64_t>> argsOf(const std::string& name) const
    {
        std::vector<std::vector<uint64_t>> result;
        for (const d3d9::RecordedCall& call : recorder->calls()) {
            if (call.name == name)
                result.push_back(call.args);
        }
        return result;
    }

    Direct3DFactory previousFactory = nullptr;
    HWND window = d3d9::makeWindowHandle();
    d3d9::RecordingDevice* recorder = nullptr;
    std::vector<bool> locks;
};

TEST_F(VeskrenderRenderSystem, CreatesTheDeviceAsTheEnvironmentAsks)
{
    struct Case {
        const char* adapter;
        const char* refrast;
        const char* softwareTnl;
        DWORD type;
        DWORD behaviour;
    };
    // A set variable takes effect even when empty: an empty VESKRENDER_REFRAST already selects the
    // reference device, and an empty VESKRENDER_SOFTWARE_TNL switches to software vertex
    // processing. Adapter 0 is accepted.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, D3DDEVTYPE_HAL, D3DCREATE_MIXED_VERTEXPROCESSING},
        {"0", "", nullptr, D3DDEVTYPE_REF, D3DCREATE_MIXED_VERTEXPROCESSING},
        {nullptr, "1", "", D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
    };
    for (const Case& c : cases) {
        const auto setOrUnset = [](const char* name, const char* value) {
            value ? ::setenv(name, value, 1) : ::unsetenv(name);
        };
        setOrUnset("VESKRENDER_ADAPTER", c.adapter);
        setOrUnset("VESKRENDER_REFRAST", c.refrast);
        setOrUnset("VESKRENDER_SOFTWARE_TNL", c.softwareTnl);
        init();
        EXPECT_EQ(renderSystem.deviceType, static_cast<int>(c.type));
        EXPECT_EQ(ProbeDirect3D::createdType, c.type);
        EXPECT_EQ(ProbeDirect3D::createdBehaviour, c.behaviour);
        EXPECT_EQ(ProbeDirect3D::createdFocus, nullptr);
        const D3DPRESENT_PARAMETERS& p = ProbeDirect3D::createdParameters;
        // Width 0 and an unknown format leave size and format to the device, which writes back a
        // width of 64 here.
        EXPECT_EQ(p.BackBufferWidth, 0u);
        EXPECT_EQ(p.BackBufferFormat, D3DFMT_UNKNOWN);
        EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_COPY);
        EXPECT_EQ(p.hDeviceWindow, window);
        EXPECT_TRUE(p.Windowed);
        EXPECT_TRUE(p.EnableAutoDepthStencil);
        EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24S8);
        EXPECT_EQ(p.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
        EXPECT_TRUE(renderSystem.ownsDevice);
        // The device wrote its size back.
        EXPECT_EQ(backBufferWidth(), 64);
        // Each case needs its own device, so shut down before the next init.
        shutdownRenderSystem();
        EXPECT_EQ(renderSystem.device, nullptr);
    }
}

using VeskrenderRenderSystemDeathTest = VeskrenderRenderSystem;

TEST_F(VeskrenderRenderSystemDeathTest, EndsTheProcessWithAMessageBoxWhenNoDeviceCanBeMade)
{
    // The threadsafe style runs each statement in a freshly started child, so the setenv calls
    // below change only the child's environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto initWith = [this](Direct3DFactory factory, DWORD shaderVersion, bool failCreate) {
        Core::setMessageBoxHook(&printBox);
        setDirect3DFactory(factory);
        ProbeDirect3D::shaderVersion = shaderVersion;
        ProbeDirect3D::failCreateDevice = failCreate;
        initRenderSystem(window, {}, {}, {});
    };
    // No Direct3D object at all.
    EXPECT_EXIT(initWith(&makeNothing, 0, false), ::testing::ExitedWithCode(1),
                "BOX\\[Error\\] DirectX 9 is not installed on this computer");
    // Shader version 1.0 is refused; 1.1 is enough, as the next test shows.
    EXPECT_EXIT(initWith(&makeProbe, D3DVS_VERSION(1, 0), false), ::testing::ExitedWithCode(1),
                "BOX\\[Error\\] Your graphics card is rubbish.\n\nI refuse to run on such crap hardware!");
    // The caps pass, but CreateDevice fails.
    EXPECT_EXIT(initWith(&makeProbe, 0, true), ::testing::ExitedWithCode(1),
                "BOX\\[Error\\] Unable to create the DirectX device");
    // Adapter 3 also ends with the hardware message, matched here by its one word.
    EXPECT_EXIT((::setenv("VESKRENDER_ADAPTER", "3", 1), initWith(&makeProbe, 0, false)),
                ::testing::ExitedWithCode(1), "rubbish");
    // The real device layer with no usable driver says why before the box.
    EXPECT_EXIT((::setenv("LIBGL_DRIVERS_PATH", "/nonexistent", 1), Core::setDebugOutputHook(&printDebugLine),
                 initWith(&Direct3DCreate9, 0, false)),
                ::testing::ExitedWithCode(1),
                "Direct3D: EGL [^\n]+\n(.|\n)*BOX\\[Error\\] DirectX 9 is not installed on this computer");
}

TEST_F(VeskrenderRenderSystem, ShaderVersionOnePointOneIsEnough)
{
    ProbeDirect3D::shaderVersion = D3DPS_VERSION(1, 1);
    init();
    EXPECT_NE(renderSystem.device, nullptr);
}

TEST_F(VeskrenderRenderSystem, BackBufferGrowsInStepsOf64AndNeverShrinks)
{
    init();
    const DebugCapture debug;
    ASSERT_TRUE(drawFrame(512, 512));
    recorder->clearCalls();
    debug.messages(); // the first resize is not what this test is about

    ASSERT_TRUE(drawFrame(530, 300));
    // 530 rounds up to 576, nine steps of 64, while the height stays 512 because 300 fits.
    EXPECT_THAT(argsOf("Reset"), ElementsAre(std::vector<uint64_t>{576, 512}));
    EXPECT_TRUE(debug.contains("resizeVeskDevice to (576, 512)\n"));
    EXPECT_EQ(backBufferWidth(), 576);
    EXPECT_EQ(backBufferHeight(), 512);

    recorder->clearCalls();
    // Frames that fit the 576 x 512 buffer, including one of exactly that size, cause no Reset.
    ASSERT_TRUE(drawFrame(500, 300));
    ASSERT_TRUE(drawFrame(576, 512));
    EXPECT_EQ(recorder->count("Reset"), 0u);

    // 513 rows need the next step, 576, and the width stays 576 even though 100 would fit.
    ASSERT_TRUE(drawFrame(100, 513));
    EXPECT_THAT(argsOf("Reset"), ElementsAre(std::vector<uint64_t>{576, 576}));
}

TEST_F(VeskrenderRenderSystem, FramesOfNoAreaAreRefused)
{
    init();
    recorder->clearCalls();
    // Refused before any device call or lock.
    EXPECT_FALSE(beginFrame(frame(0, 0)));
    EXPECT_FALSE(beginFrame(frame(-3, 0)));
    EXPECT_TRUE(recorder->calls().empty());
    EXPECT_TRUE(locks.empty());

    // A zero width with a positive height still draws.
    ASSERT_TRUE(beginFrame(frame(0, 300)));
    endFrame(window, 0, 300);
    EXPECT_EQ(recorder->count("BeginScene"), 1u);
}

TEST_F(VeskrenderRenderSystem, FrameClearsSetsTheViewportAndPresents)
{
    init();
    recorder->clearCalls();
    struct Case {
        float color[4];
        float depth;
        int stencil;
        uint64_t flags;
        uint64_t color32;
        uint64_t z;
        uint64_t stencilValue;
    };
    // Colour channels are clamped to 0..1 and scaled to 255: 0.2 gives 0x33, 2.0 gives 0xFF, -1.0
    // gives 0, 0.5 gives 0x7F. Depth goes out as float bits, with 0.5 as 0x3F000000 and 0.25 as
    // 0x3E800000. A negative alpha, depth or stencil leaves its buffer out of the flags. The third
    // case keeps only stencil (4) yet still sends white and 1.0. The fourth drops to flags 3 with
    // stencil value 0.
    const Case cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, 1.0f, 0, 7, 0xFFFF7F00, 0x3F800000, 0},
        {{0.2f, 2.0f, -1.0f, 0.0f}, 0.5f, 3, 7, 0x0033FF00, 0x3F000000, 3},
        {{1.0f, 1.0f, 1.0f, -1.0f}, -1.0f, 5, 4, 0x00FFFFFF, 0x3F800000, 5},
        {{0.0f, 0.0f, 1.0f, 0.5f}, 0.25f, -1, 3, 0x7F0000FF, 0x3E800000, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the checks after the loop see only the last frame's calls.
        recorder->clearCalls();
        FrameDesc desc = frame(200, 100);
        desc.clearColor = c.color;
        desc.clearDepth = c.depth;
        desc.clearStencil = c.stencil;
        ASSERT_TRUE(beginFrame(desc));
        EXPECT_THAT(argsOf("Clear"), ElementsAre(std::vector<uint64_t>{0, 0, c.flags, c.color32, c.z, c.stencilValue}));
        endFrame(window, 200, 100);
    }

    const std::vector<std::string> names = [this] {
        std::vector<std::string> result;
        for (const d3d9::RecordedCall& call : recorder->calls()) {
            if (call.name == "BeginScene" || call.name == "Clear" || call.name == "SetViewport" ||
                call.name == "EndScene" || call.name == "Present")
                result.push_back(call.name);
        }
        return result;
    }();
    EXPECT_THAT(names, ElementsAre("BeginScene", "Clear", "SetViewport", "SetViewport", "EndScene", "Present"));
    const auto viewports = argsOf("SetViewport");
    ASSERT_EQ(viewports.size(), 2u);
    // x, y, width and height, then minimum and maximum depth as the float bits of 0 and 1.0.
    EXPECT_EQ(viewports[0], (std::vector<uint64_t>{0, 0, 200, 100, 0, 0x3F800000}));
    // endFrame restores the whole back buffer before presenting.
    EXPECT_EQ(viewports[1], (std::vector<uint64_t>{0, 0, 256, 128, 0, 0x3F800000}));
    // Present's third argument is the frame's window.
    EXPECT_EQ(argsOf("Present").at(0).at(2), reinterpret_cast<uintptr_t>(window));
}

TEST_F(VeskrenderRenderSystem, FrameLocksOutputAndResetsStacksAndTransforms)
{
    init();
    const int frames = renderSystem.frameCounter;
    // Give the world stack a non-identity top and clear its changed flag, so beginFrame's reset
    // shows.
    worldStack.setTop(screenOrthoMatrix(10, 10, 1));
    worldStack.changed = false;
    derivedMatrices.worldLightDir = {1.0f, 2.0f, 3.0f};
    // After this apply the stack believes the device holds everything; once beginFrame resets it,
    // all 68 states must go out again.
    renderStateStack.apply();

    ASSERT_TRUE(beginFrame(frame(64, 64)));
    // The lock callback gets true when a frame begins and false when it ends.
    EXPECT_THAT(locks, ElementsAre(true));
    EXPECT_EQ(renderSystem.currentWindow, window);
    EXPECT_EQ(renderSystem.frameCounter, frames + 1);
    EXPECT_TRUE(worldStack.changed);
    EXPECT_EQ(worldStack.matrices.size(), 1u);
    EXPECT_EQ(worldStack.top()[3].x, 0.0f);
    EXPECT_EQ(derivedMatrices.worldLightDir.x, 0.0f);
    recorder->clearCalls();
    renderStateStack.apply();
    EXPECT_EQ(recorder->count("SetRenderState"), 68u);

    endFrame(window, 64, 64);
    EXPECT_THAT(locks, ElementsAre(true, false));
    EXPECT_EQ(renderSystem.currentWindow, nullptr);
}

TEST_F(VeskrenderRenderSystem, EndFrameUnbindsTheFramesTextures)
{
    init();
    IDirect3DTexture9* raw = nullptr;
    ASSERT_EQ(recorder->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &raw, nullptr), D3D_OK);
    Texture texture(raw);
    raw->Release();
    ASSERT_TRUE(beginFrame(frame(64, 64)));
    bindPixelTexture(5, &texture);
    recorder->clearCalls();
    endFrame(window, 64, 64);
    // Only stage 5, the one bound during the frame, is unbound.
    EXPECT_THAT(argsOf("SetTexture"), ElementsAre(std::vector<uint64_t>{5, 0}));
}

TEST_F(VeskrenderRenderSystem, LostDeviceRefusesFramesUntilItCanBeResetThenRecovers)
{
    init();
    ASSERT_TRUE(drawFrame(128, 128));
    std::vector<std::string> events;
    const ProbeResource resource(events);
    const DebugCapture debug;

    ASSERT_TRUE(d3d9::simulateDeviceLoss(recorder, 2));
    // The frame during which the loss happens still begins and ends; the loss is reported once.
    ASSERT_TRUE(beginFrame(frame(128, 128)));
    endFrame(window, 128, 128);
    EXPECT_TRUE(renderSystem.deviceLost);
    EXPECT_EQ(debug.countOf("VeskRender lost the device\n"), 1);

    recorder->clearCalls();
    EXPECT_FALSE(beginFrame(frame(300, 128)));
    EXPECT_FALSE(beginFrame(frame(300, 128)));
    // Each refused frame asks TestCooperativeLevel once and neither begins a scene nor touches
    // resources; locks holds only the two earlier frames, so refused frames never lock.
    EXPECT_EQ(recorder->count("TestCooperativeLevel"), 2u);
    EXPECT_EQ(recorder->count("BeginScene"), 0u);
    EXPECT_TRUE(events.empty());
    EXPECT_THAT(locks, ElementsAre(true, false, true, false));

    // The reset keeps the current size, whatever the frame asks for.
    ASSERT_TRUE(beginFrame(frame(300, 128)));
    // The reset reuses 128 x 128; resources are released before it and recreated after it.
    EXPECT_THAT(argsOf("Reset"), ElementsAre(std::vector<uint64_t>{128, 128}));
    EXPECT_THAT(events, ElementsAre("release", "recreate"));
    EXPECT_FALSE(renderSystem.deviceLost);
    EXPECT_EQ(debug.countOf("VeskRender restored the device\n"), 1);
    endFrame(window, 300, 128);

    // The next frame grows the back buffer as usual.
    recorder->clearCalls();
    ASSERT_TRUE(drawFrame(300, 128));
    // 300 rounds up to 320 on the following frame.
    EXPECT_THAT(argsOf("Reset"), ElementsAre(std::vector<uint64_t>{320, 128}));
}

TEST_F(VeskrenderRenderSystem, FailedResetRecreatesResourcesAndRetriesNextFrame)
{
    init();
    StubbornResource resource(recorder);
    std::vector<std::string> events;
    const ProbeResource probe(events);

    // The 100 x 100 frame needs a reset to 128, which fails while the stubborn texture lives. The
    // frame is refused, resources are still recreated so they stay usable, and the width stays 64.
    EXPECT_FALSE(beginFrame(frame(100, 100)));
    EXPECT_THAT(events, ElementsAre("release", "recreate"));
    EXPECT_EQ(backBufferWidth(), 64);

    // Now release frees the texture, so the retried reset succeeds.
    resource.stubborn = false;
    recorder->clearCalls();
    ASSERT_TRUE(drawFrame(100, 100));
    EXPECT_THAT(argsOf("Reset"), ElementsAre(std::vector<uint64_t>{128, 128}));
    EXPECT_EQ(backBufferWidth(), 128);
}

TEST_F(VeskrenderRenderSystem, CachedResourcesLiveWhileAWindowClaimsThem)
{
    init();
    const HWND other = d3d9::makeWindowHandle();
    const DebugCapture debug;
    ASSERT_TRUE(drawFrame(64, 64));

    // Claimed in this frame: survives its end.
    ASSERT_TRUE(beginFrame(frame(64, 64)));
    addEntry("kept", window);
    // kept is claimed by this window only; shared is claimed by the other window as well.
    addEntry("shared", window)->claims.insert(other);
    endFrame(window, 64, 64);
    EXPECT_EQ(testCache().entries.size(), 2u);

    // A resized frame drops the window's claims and purges before drawing.
    ASSERT_TRUE(beginFrame(frame(80, 64)));
    ASSERT_EQ(testCache().entries.size(), 1u);
    EXPECT_EQ(testCache().entries[0]->describe(), "shared");
    EXPECT_TRUE(debug.contains("Removing kept from cache (TestEntry)\n"));
    endFrame(window, 80, 64);

    // Dropping the other window's claim leaves shared unclaimed, and it is removed.
    releaseWindowResources(other);
    EXPECT_TRUE(testCache().entries.empty());
}

TEST_F(VeskrenderRenderSystem, UnclaimedEntriesGoAtTheEndOfTheFrameAndAllAtShutdown)
{
    init();
    ASSERT_TRUE(drawFrame(64, 64));
    FrameDesc keepClaims = frame(64, 64);
    // With claims kept, only the unclaimed entry goes at this frame's end.
    keepClaims.dropClaims = false;

    ASSERT_TRUE(beginFrame(keepClaims));
    addEntry("unclaimed", nullptr);
    addEntry("claimed", window);
    endFrame(window, 64, 64);
    ASSERT_EQ(testCache().entries.size(), 1u);

    ASSERT_TRUE(drawFrame(64, 64)); // drops the claim; nothing renews it
    EXPECT_TRUE(testCache().entries.empty());

    addEntry("claimed", window);
    // Shutdown empties the cache, claimed entries included.
    shutdownRenderSystem();
    EXPECT_TRUE(testCache().entries.empty());
}

TEST_F(VeskrenderRenderSystem, HostDeviceIsNeitherResetNorCleared)
{
    d3d9::RecordingDevice* host = d3d9::createRecordingDevice();
    IDirect3D9* direct3d = d3d9::createRecordingDirect3D();
    ::setenv("VESKRENDER_ADAPTER", "3", 1); // not read for a host's device
    // The host supplies both the Direct3D object and the device, so no factory is used.
    initRenderSystemWithDevice(direct3d, host, {}, {}, {});
    EXPECT_FALSE(renderSystem.ownsDevice);
    // Even a 1000 x 1000 frame begins and is counted, yet nothing resets, begins a scene, clears
    // or presents on the host's device.
    ASSERT_TRUE(beginFrame(frame(1000, 1000)));
    endFrame(window, 1000, 1000);
    EXPECT_EQ(renderSystem.frameCounter, 1);
    for (const char* name : {"Reset", "BeginScene", "Clear", "Present", "EndScene"})
        EXPECT_EQ(host->count(name), 0u) << name;
    shutdownRenderSystem();
    // Still ours to release: the render system took no reference.
    EXPECT_EQ(host->Release(), 0u);
    EXPECT_EQ(direct3d->Release(), 0u);
}

} // namespace
