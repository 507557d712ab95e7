// The OpenGL device without programs, and the recording device.
#include "Capabilities.h"
#include "RasteriserThreads.h"
#include "TestDevice.h"
#include "d3d9platform.h"
#include "d3d9shaderblob.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace {

using d3d9test::parameters;
using d3d9test::Ref;

// Fixture for the OpenGL device: it creates one HAL device on a window whose presenter reports a
// 24x20 client area, and each test uses that device.
class D3d9Device : public ::testing::Test {
protected:
    void SetUp() override
    {
        d3d.p = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d.p, nullptr);
        // The zero back-buffer size here is what lets CreateDevice take the size from the
        // presenter's size callback, and the checks below expect 24x20 written back into pp.
        D3DPRESENT_PARAMETERS pp = parameters(0, 0);
        window = d3d9::makeWindowHandle();
        d3d9::registerPresenter(window, [](const d3d9::PresentedImage&) {}, [](int& w, int& h) {
            w = 24;
            h = 20;
        });
        pp.hDeviceWindow = window;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &device), D3D_OK);
        EXPECT_EQ(pp.BackBufferWidth, 24u); // the window's client size is written back
        EXPECT_EQ(pp.BackBufferHeight, 20u);
    }
    // TearDown runs before the Ref members are destroyed, so the presenter is unregistered while
    // the device still exists; the device is released afterwards.
    void TearDown() override { d3d9::unregisterPresenter(window); }

    Ref<IDirect3D9> d3d;
    Ref<IDirect3DDevice9> device;
    HWND window = nullptr;
};

TEST_F(D3d9Device, CapabilitiesAreShaderModelTwo)
{
    D3DCAPS9 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // The version DWORDs carry a type tag in their high word, so only the low word is compared;
    // 0x0200 is major 2, minor 0.
    EXPECT_EQ(caps.VertexShaderVersion & 0xFFFF, 0x0200u);
    EXPECT_EQ(caps.PixelShaderVersion & 0xFFFF, 0x0200u);
    EXPECT_EQ(caps.NumberOfAdaptersInGroup, 1u);
    D3DADAPTER_IDENTIFIER9 id{};
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_NE(id.Description[0], '\0');
    EXPECT_GT(device->GetAvailableTextureMem(), 0u);
}

TEST_F(D3d9Device, RenderTargetTextureReadsBackItsClearColour)
{
    Ref<IDirect3DTexture9> target;
    ASSERT_EQ(device->CreateTexture(8, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    Ref<IDirect3DSurface9> surface;
    ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
    // The first clear fills all 8x4 texels with 0x80010203. The rectangle {0, 0, 2, 1} then covers
    // only x 0..1 of row 0, so just those two texels become 0xFF090807, as the loop below expects.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0x80, 1, 2, 3), 1.0f, 0), D3D_OK);
    const D3DRECT corner = {0, 0, 2, 1};
    ASSERT_EQ(device->Clear(1, &corner, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0xFF, 9, 8, 7), 1.0f, 0), D3D_OK);
    Ref<IDirect3DSurface9> memory;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &memory, nullptr), D3D_OK);
    // The default-pool target cannot be locked directly, so it is copied into a system-memory
    // surface. Rows are then stepped by locked.Pitch, which need not equal 8 * 4.
    ASSERT_EQ(device->GetRenderTargetData(surface, memory), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(memory->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint32_t texel = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
            EXPECT_EQ(texel, (y == 0 && x < 2) ? 0xFF090807u : 0x80010203u) << x << "," << y;
        }
    }
    memory->UnlockRect();
    // Target 0 is pointed back at the back buffer so the texture's surface is no longer bound when
    // its Ref goes away.
    Ref<IDirect3DSurface9> back;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
}

TEST_F(D3d9Device, LocksAreBoundedAndDefaultPoolBlocksReset)
{
    Ref<IDirect3DVertexBuffer9> buffer;
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer, nullptr),
              D3D_OK);
    void* data = nullptr;
    // On a 64-byte buffer, offset 60 plus size 8 ends at 68, past the end, so the lock is refused.
    EXPECT_EQ(buffer->Lock(60, 8, &data, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(buffer->Lock(0, 16, &data, D3DLOCK_DISCARD), D3D_OK);
    static_cast<uint8_t*>(data)[0] = 42;
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    ASSERT_EQ(buffer->Lock(16, 16, &data, D3DLOCK_NOOVERWRITE), D3D_OK);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    // A no-overwrite lock over bytes already written must hand back their contents, so the 42
    // written under the discard lock is still there.
    ASSERT_EQ(buffer->Lock(0, 16, &data, D3DLOCK_NOOVERWRITE), D3D_OK);
    EXPECT_EQ(static_cast<uint8_t*>(data)[0], 42); // data already written stays
    buffer->Unlock();

    Ref<IDirect3DTexture9> texture;
    // Levels 0 on a 4x4 texture asks for the full chain: 4x4, 2x2 and 1x1, three levels. Level 5
    // is then out of range. The pitch of 8 is one row of DXT1 blocks, since a 4x4 block takes 8
    // bytes.
    ASSERT_EQ(device->CreateTexture(4, 4, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 3u);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 8);
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL); // already locked
    texture->UnlockRect(0);
    EXPECT_EQ(texture->LockRect(5, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture.p, nullptr),
              D3DERR_INVALIDCALL);
    // The vertex buffer is the only default-pool object here, because the DXT1 texture is managed.
    // While it holds a reference, Reset is refused; dropping it lets the same parameters succeed.
    EXPECT_EQ(d3d9::defaultPoolResourceCount(device), 1);

    D3DPRESENT_PARAMETERS pp = parameters(64, 64);
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    buffer.reset();
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
}

// A reset the device cannot make keeps the old back buffer and depth
// surface; one refused for live default-pool objects unbinds nothing.
TEST_F(D3d9Device, FailedResetsLeaveTheDeviceAsItWas)
{
    // The presenter is re-registered to capture the shown image's width and its centre pixel.
    // showsCleared zeroes that pixel, clears, presents, and returns only the low 24 bits. The
    // colours passed carry no alpha, so only RGB is compared.
    uint32_t centre = 0;
    int shownWidth = 0;
    d3d9::registerPresenter(window, [&](const d3d9::PresentedImage& image) {
        shownWidth = image.width;
        centre = reinterpret_cast<const uint32_t*>(image.pixels + image.height / 2 * image.pitch)[image.width / 2];
    });
    const auto showsCleared = [&](D3DCOLOR colour) {
        centre = 0;
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0), D3D_OK);
        EXPECT_EQ(device->Present(nullptr, nullptr, window, nullptr), D3D_OK);
        return centre & 0xFFFFFF;
    };
    Ref<IDirect3DSurface9> back;
    Ref<IDirect3DSurface9> depth;
    // The bound back buffer and depth surface are kept so that targetsKept can compare pointers
    // after each refused reset.
    ASSERT_EQ(device->GetRenderTarget(0, &back), D3D_OK);
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
    const auto targetsKept = [&] {
        Ref<IDirect3DSurface9> target;
        Ref<IDirect3DSurface9> depthNow;
        EXPECT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
        EXPECT_EQ(device->GetDepthStencilSurface(&depthNow), D3D_OK);
        EXPECT_EQ(target.p, back.p);
        EXPECT_EQ(depthNow.p, depth.p);
    };

    // The device refuses a 16000-wide back buffer. The window still shows the cleared colour at
    // the old width of 24.
    D3DPRESENT_PARAMETERS wide = parameters(16000, 20);
    wide.hDeviceWindow = window;
    EXPECT_EQ(device->Reset(&wide), D3DERR_INVALIDCALL);
    targetsKept();
    EXPECT_EQ(showsCleared(0xFF0000), 0xFF0000u);
    EXPECT_EQ(shownWidth, 24);

    // The second refusal has a different cause. The 32x32 size would fit, but a live default-pool
    // buffer blocks the reset, and nothing may be unbound by it.
    Ref<IDirect3DVertexBuffer9> buffer;
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer, nullptr),
              D3D_OK);
    D3DPRESENT_PARAMETERS fits = parameters(32, 32);
    fits.hDeviceWindow = window;
    EXPECT_EQ(device->Reset(&fits), D3DERR_INVALIDCALL);
    targetsKept();
    EXPECT_EQ(showsCleared(0x00FF00), 0x00FF00u);

    buffer.reset();
    // Once the buffer is gone, the same parameters succeed, and the presented image takes the new
    // width of 32.
    ASSERT_EQ(device->Reset(&fits), D3D_OK);
    EXPECT_EQ(showsCleared(0x0000FF), 0x0000FFu);
    EXPECT_EQ(shownWidth, 32);
}

// A leak check at exit stops every thread of the process: the driver's
// workers must be gone once the last device is, and a later device must
// start them again.
TEST(D3d9Shutdown, ReleasingTheLastDeviceStopsTheDriverThreads)
{
    // Two rounds check that the worker threads stop and then start again for a new device. The
    // inner block releases backBuffer, device and d3d before the check at the end of each round.
    for (int round = 0; round < 2; ++round) {
        {
            Ref<IDirect3D9> d3d;
            d3d.p = Direct3DCreate9(D3D_SDK_VERSION);
            ASSERT_NE(d3d.p, nullptr);
            D3DPRESENT_PARAMETERS pp = parameters(8, 8);
            Ref<IDirect3DDevice9> device;
            ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &device),
                      D3D_OK);
            EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 1.0f, 0), D3D_OK);
            Ref<IDirect3DSurface9> backBuffer;
            ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
            const std::vector<uint32_t> pixels = d3d9test::readBack(device, backBuffer);
            ASSERT_FALSE(pixels.empty());
            EXPECT_EQ(pixels.front() & 0xFFFFFFu, 0x204060u) << "round " << round;
            // If no rasteriser threads are alive even while a device exists, the driver has none
            // to check, and the test is skipped.
            if (!rasteriserThreadsAlive())
                GTEST_SKIP() << "the driver is not llvmpipe";
        }
        EXPECT_FALSE(rasteriserThreadsAlive()) << "round " << round;
    }
}

TEST(D3d9Capabilities, TextureMemoryIsCountedInSixtyFourBitsAndClamped)
{
    // Kilobytes are multiplied by 1024 in 64 bits and then clamped. 4194303 * 1024 = 4294966272
    // still fits in a UINT, while 4194304 * 1024 = 2^32 does not, so it becomes UINT_MAX. Zero and
    // negative inputs give 0.
    const std::pair<int32_t, UINT> cases[] = {{0, 0u},
                                              {-5, 0u},
                                              {1, 1024u},
                                              {4194303, 4294966272u},
                                              {4194304, UINT_MAX},
                                              {INT32_MAX, UINT_MAX}};
    for (const auto& [kilobytes, bytes] : cases) {
        EXPECT_EQ(d3d9gl::textureMemoryFromKilobytes(kilobytes), bytes) << kilobytes;
    }
}

TEST_F(D3d9Device, SimulatedLossRunsTheRecoveryPath)
{
    // The count of 2 is how many TestCooperativeLevel calls report the device lost before it
    // reports not reset; the Present before them does not use one up.
    ASSERT_TRUE(d3d9::simulateDeviceLoss(device, 2));
    EXPECT_EQ(device->Present(nullptr, nullptr, window, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS pp = parameters(128, 64);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, window, nullptr), D3D_OK);
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    // After Reset, the viewport follows the new 128-wide back buffer.
    EXPECT_EQ(viewport.Width, 128u);
}

// Sides within limits, total far beyond: refused before anything is
// allocated, as running out of memory.
TEST_F(D3d9Device, HugeTexturesFailAsOutOfMemory)
{
    Ref<IDirect3DVolumeTexture9> volume;
    // 8192^3 texels of 4 bytes each come to 2^41 bytes, and the float cube needs about 6 GiB at
    // its top level alone. Either out-of-memory code is accepted, and the out pointer must stay
    // null.
    const HRESULT huge = device->CreateVolumeTexture(8192, 8192, 8192, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume,
                                                     nullptr);
    EXPECT_TRUE(huge == E_OUTOFMEMORY || huge == D3DERR_OUTOFVIDEOMEMORY) << std::hex << huge;
    EXPECT_EQ(volume.p, nullptr);
    Ref<IDirect3DCubeTexture9> cube;
    const HRESULT hugeCube = device->CreateCubeTexture(8192, 0, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, &cube, nullptr);
    EXPECT_TRUE(hugeCube == E_OUTOFMEMORY || hugeCube == D3DERR_OUTOFVIDEOMEMORY) << std::hex << hugeCube;
    // A small volume texture afterwards must still succeed, so the refused request has not left
    // the device unusable.
    EXPECT_EQ(device->CreateVolumeTexture(16, 16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);

    Ref<IDirect3D9> recording;
    recording.p = d3d9::createRecordingDirect3D();
    Ref<IDirect3DDevice9> recorder;
    D3DPRESENT_PARAMETERS pp = parameters(16, 16);
    ASSERT_EQ(recording->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &recorder),
              D3D_OK);
    // The recording device is held to the single code E_OUTOFMEMORY for the same request.
    Ref<IDirect3DVolumeTexture9> recorded;
    EXPECT_EQ(recorder->CreateVolumeTexture(8192, 8192, 8192, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &recorded,
                                            nullptr),
              E_OUTOFMEMORY);
}

// Counts the program names in use among the first few thousand.
int liveProgramCount()
{
    // glIsProgram answers for the context current on the calling thread, so the scan only means
    // something after a device call has made the device's context current. Names from 4096 up are
    // not counted.
    int count = 0;
    for (GLuint name = 1; name < 4096; ++name) {
        count += glIsProgram(name) ? 1 : 0;
    }
    return count;
}

TEST_F(D3d9Device, ReleasedShadersFreeTheirPrograms)
{
    d3d9gl::ShaderBlob blob;
    blob.version = D3DVS_VERSION(2, 0);
    blob.glsl = "#version 450\n"
                "out gl_PerVertex { vec4 gl_Position; };\n"
                "void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n";
    const std::vector<DWORD> function = d3d9gl::encodeShaderBlob(blob);

    // The first shader is created before the baseline is taken, so the context is current and the
    // baseline already includes one program.
    Ref<IDirect3DVertexShader9> first;
    ASSERT_EQ(device->CreateVertexShader(function.data(), &first), D3D_OK);
    const int before = liveProgramCount();
    ASSERT_GE(before, 1);
    // Each shader in the loop is released at the end of its iteration. If their programs were
    // freed, only the one made by last adds to the baseline.
    for (int i = 0; i < 50; ++i) {
        Ref<IDirect3DVertexShader9> shader;
        ASSERT_EQ(device->CreateVertexShader(function.data(), &shader), D3D_OK);
    }
    // Creating makes the device's context current on this thread.
    Ref<IDirect3DVertexShader9> last;
    ASSERT_EQ(device->CreateVertexShader(function.data(), &last), D3D_OK);
    EXPECT_EQ(liveProgramCount(), before + 1);
}

TEST(D3d9Recording, LogsCallsWithArguments)
{
    // The recording device is a raw pointer, so it is released by hand at the end of the test.
    d3d9::RecordingDevice* device = d3d9::createRecordingDevice();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, 1);
    device->SetTexture(0, nullptr);
    ASSERT_EQ(device->calls().size(), 3u);
    // D3DRS_CULLMODE is 22 and D3DCULL_NONE is 1, so the first call is logged with its numeric
    // arguments.
    EXPECT_EQ(device->calls()[0].text(), "SetRenderState(22, 1)");
    EXPECT_EQ(device->count("SetRenderState"), 2u);
    EXPECT_EQ(device->count("SetTexture"), 1u);

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // A 4x4 A8R8G8B8 level has rows of 4 texels at 4 bytes each, so the pitch is 16.
    EXPECT_EQ(locked.Pitch, 16);
    texture->UnlockRect(0);
    texture->Release();

    // With a count of 1, a single TestCooperativeLevel reports lost, and the next one reports not
    // reset.
    ASSERT_TRUE(d3d9::simulateDeviceLoss(device, 1));
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS pp = parameters(64, 64);
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    // clearCalls empties the log without touching the device's state; the reset sequence above was
    // also logged until this point.
    device->clearCalls();
    EXPECT_TRUE(device->calls().empty());
    device->Release();
}

TEST(D3d9Recording, GetDeviceWithoutAnOutPointerIsRefused)
{
    d3d9::RecordingDevice* device = d3d9::createRecordingDevice();
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    // A null out pointer is refused. A valid one receives the recording device with a reference
    // added, which is why owner is released separately.
    EXPECT_EQ(declaration->GetDevice(nullptr), D3DERR_INVALIDCALL);
    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(declaration->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device);
    owner->Release();
    declaration->Release();
    device->Release();
}

TEST(D3d9Recording, Direct3DObjectMakesRecordingDevices)
{
    IDirect3D9* d3d = d3d9::createRecordingDirect3D();
    D3DPRESENT_PARAMETERS pp = parameters(0, 0);
    IDirect3DDevice9* device = nullptr;
    // A REF device type with software vertex processing still yields a RecordingDevice, which the
    // dynamic_cast confirms before the logged call is counted.
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    auto* recording = dynamic_cast<d3d9::RecordingDevice*>(device);
    ASSERT_NE(recording, nullptr);
    device->BeginScene();
    EXPECT_EQ(recording->count("BeginScene"), 1u);
    device->Release();
    d3d->Release();
}

} // namespace
