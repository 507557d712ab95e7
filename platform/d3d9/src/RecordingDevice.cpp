// A device that logs every call; its resources are plain memory.
#include "Capabilities.h"
#include "DeviceLoss.h"
#include "FormatInfo.h"
#include "ResourceDefaults.h"
#include "d3d9platform.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <map>
#include <type_traits>
#include <vector>

namespace d3d9gl {

namespace {

// Turns a logged argument into one 64-bit value. Pointers give their address, and a float gives
// its bit pattern, so 1.0f logs as 0x3F800000. Integers and enums are cast, so an INT of -1 logs
// as 0xFFFFFFFFFFFFFFFF because the cast sign-extends.
template <typename T>
uint64_t arg(T value)
{
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<uintptr_t>(value);
    } else if constexpr (std::is_same_v<T, float>) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return bits;
    } else {
        return static_cast<uint64_t>(value);
    }
}

// Largest width, height or depth that validTexture accepts.
constexpr UINT kMaxSize = 8192;

// Memory for the levels of a texture or a surface.
class Levels {
public:
    // info_ is dereferenced without a check, so format must be one findFormat knows. Every caller
    // in this file passes either a validTexture-checked format or one of the two fixed back-buffer
    // formats.
    Levels(D3DFORMAT format, UINT w, UINT h, UINT d, UINT levels, UINT faces, DWORD usage, D3DPOOL pool)
        : format_(format), width_(w), height_(h), depth_(d), faces_(faces), usage_(usage), pool_(pool)
    {
        const FormatInfo* info = findFormat(format);
        info_ = info;
        UINT chain = 1;
        // Counts the levels of a full chain down to 1. For example, max edge 64 halves through 32,
        // 16, 8, 4 and 2, so chain ends at 7.
        for (UINT s = std::max({w, h, d}); s > 1; s >>= 1) {
            ++chain;
        }
        // Autogen-mipmap textures keep a single level. A request of 0 takes the full chain, and
        // any other request is capped at it, so 10 levels on a 64-edge texture give 7.
        levels_ = (usage & D3DUSAGE_AUTOGENMIPMAP) ? 1 : (levels == 0 ? chain : std::min(levels, chain));
        memory_.resize(size_t(levels_) * faces_);
        for (UINT f = 0; f < faces_; ++f) {
            for (UINT l = 0; l < levels_; ++l) {
                // Each face-level gets zeroed bytes for pitch times the format's row count times
                // depth. This keeps the slice size lock reports equal to one depth slice of this
                // buffer.
                memory_[f * levels_ + l].assign(pitch(l) * rowCount(*info_, height(l)) * depth(l), 0);
            }
        }
    }

    // Sizes halve per level but never drop below 1. For example, width 64 at level 7 would be 0
    // and becomes 1.
    UINT width(UINT l) const { return std::max(width_ >> l, 1u); }
    UINT height(UINT l) const { return std::max(height_ >> l, 1u); }
    UINT depth(UINT l) const { return std::max(depth_ >> l, 1u); }
    size_t pitch(UINT l) const { return rowPitch(*info_, width(l)); }
    UINT levels() const { return levels_; }

    // Multisampling is always reported as none with quality 0, whatever the caller asked for at
    // creation.
    void describe(UINT l, D3DSURFACE_DESC* desc) const
    {
        *desc = {format_, D3DRTYPE_SURFACE, usage_, pool_, D3DMULTISAMPLE_NONE, 0, width(l), height(l)};
    }
    void describe(UINT l, D3DVOLUME_DESC* desc) const
    {
        *desc = {format_, D3DRTYPE_VOLUME, usage_, pool_, width(l), height(l), depth(l)};
    }

    // Always returns the start of the whole face-level. No region is applied. Rejects an
    // out-of-range face or level and a null bits pointer, while either pitch output may be null.
    HRESULT lock(UINT face, UINT l, void** bits, INT* rowPitch, INT* slicePitch)
    {
        if (face >= faces_ || l >= levels_ || !bits) {
            return D3DERR_INVALIDCALL;
        }
        *bits = memory_[face * levels_ + l].data();
        if (rowPitch) {
            *rowPitch = INT(pitch(l));
        }
        if (slicePitch) {
            *slicePitch = INT(pitch(l) * rowCount(*info_, height(l)));
        }
        return D3D_OK;
    }

    // Surfaces report only a row pitch, so the slice pitch output is passed as null.
    HRESULT lockRect(UINT face, UINT l, D3DLOCKED_RECT* locked)
    {
        return locked ? lock(face, l, &locked->pBits, &locked->Pitch, nullptr) : D3DERR_INVALIDCALL;
    }
    // Volumes have one face, so face 0 is used and both pitches are filled.
    HRESULT lockBox(UINT l, D3DLOCKED_BOX* locked)
    {
        return locked ? lock(0, l, &locked->pBits, &locked->RowPitch, &locked->SlicePitch) : D3DERR_INVALIDCALL;
    }

    // Shared bounds test. The unlock methods return its result directly.
    HRESULT check(UINT face, UINT l) const { return face < faces_ && l < levels_ ? D3D_OK : D3DERR_INVALIDCALL; }

private:
    D3DFORMAT format_;
    const FormatInfo* info_ = nullptr;
    // levels_ has a default only so it is initialized before the constructor body replaces it.
    UINT width_, height_, depth_, faces_, levels_ = 1;
    DWORD usage_;
    D3DPOOL pool_;
    std::vector<std::vector<uint8_t>> memory_;
};

class Recorder;

// Resources keep the device's count of default-pool objects.
class Tracked {
public:
    // A default-pool resource adds 1 to its device's count here and removes it in the destructor.
    // Reset refuses to run while that count is above 0.
    Tracked(Recorder* device, D3DPOOL pool);
    virtual ~Tracked();

protected:
    HRESULT deviceOf(IDirect3DDevice9** device) const;

    Recorder* device_;
    bool defaultPool_;
};

class Surface final : public ResourceDefaults<IDirect3DSurface9, D3DRTYPE_SURFACE>, Tracked {
public:
    Surface(Recorder* device, IUnknown* container, Levels* levels, UINT face, UINT level, D3DPOOL pool)
        : Tracked(device, container ? D3DPOOL_MANAGED : pool), container_(container), levels_(levels), face_(face),
          level_(level)
    {
        // The reference keeps the texture, and with it the Levels that levels_ points into, alive
        // as long as this surface.
        if (container_) {
            container_->AddRef();
        }
    }
    ~Surface() override
    {
        if (container_) {
            container_->Release();
        } else {
            // A surface without a container owns its Levels, which was allocated with new for it.
            delete levels_;
        }
    }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return deviceOf(device); }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override
    {
        if (!desc) {
            return D3DERR_INVALIDCALL;
        }
        levels_->describe(level_, desc);
        return D3D_OK;
    }
    // The rectangle and flags are ignored, so the pointer is always to the whole level.
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT*, DWORD) override
    {
        return levels_->lockRect(face_, level_, locked);
    }
    // Always succeeds, because locking only hands out a pointer into memory that stays valid.
    HRESULT UnlockRect() override { return D3D_OK; }

private:
    IUnknown* container_;
    Levels* levels_;
    UINT face_;
    UINT level_;
};

// A texture over levels of its own.
template <typename Interface, D3DRESOURCETYPE Type>
class LevelTexture : public TextureDefaults<Interface, Type>, protected Tracked {
public:
    // Levels is moved in, so each texture owns its level memory by value.
    LevelTexture(Recorder* device, Levels levels, D3DPOOL pool) : Tracked(device, pool), levels_(std::move(levels)) {}
    HRESULT GetDevice(IDirect3DDevice9** device) override { return deviceOf(device); }
    DWORD GetLevelCount() override { return levels_.levels(); }
    void GenerateMipSubLevels() override {}

protected:
    template <typename Desc>
    HRESULT describeLevel(UINT level, Desc* desc) const
    {
        // Only face 0 is checked. A cube texture's faces share level sizes, so face 0 decides
        // whether the level exists.
        if (!desc || levels_.check(0, level) != D3D_OK) {
            return D3DERR_INVALIDCALL;
        }
        levels_.describe(level, desc);
        return D3D_OK;
    }
    // Every call makes a new Surface over this texture's levels. The surface's pool argument is
    // replaced by managed, because the surface has a container.
    HRESULT levelSurface(UINT face, UINT level, IDirect3DSurface9** surface)
    {
        if (!surface || levels_.check(face, level) != D3D_OK) {
            return D3DERR_INVALIDCALL;
        }
        *surface = new Surface(device_, this, &levels_, face, level, D3DPOOL_MANAGED);
        return D3D_OK;
    }

    Levels levels_;
};

class Texture final : public LevelTexture<IDirect3DTexture9, D3DRTYPE_TEXTURE> {
public:
    using LevelTexture::LevelTexture;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override { return describeLevel(level, desc); }
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override
    {
        return levelSurface(0, level, surface);
    }
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT*, DWORD) override
    {
        return levels_.lockRect(0, level, locked);
    }
    // Nothing is written back, so unlocking only confirms that the level exists.
    HRESULT UnlockRect(UINT level) override { return levels_.check(0, level); }
    HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }
};

class CubeTexture final : public LevelTexture<IDirect3DCubeTexture9, D3DRTYPE_CUBETEXTURE> {
public:
    using LevelTexture::LevelTexture;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override { return describeLevel(level, desc); }
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override
    {
        return levelSurface(face, level, surface);
    }
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT*, DWORD) override
    {
        return levels_.lockRect(face, level, locked);
    }
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override { return levels_.check(face, level); }
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES, const RECT*) override { return D3D_OK; }
};

class VolumeTexture final : public LevelTexture<IDirect3DVolumeTexture9, D3DRTYPE_VOLUMETEXTURE> {
public:
    using LevelTexture::LevelTexture;
    HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) override { return describeLevel(level, desc); }
    HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX*, DWORD) override
    {
        return levels_.lockBox(level, locked);
    }
    HRESULT UnlockBox(UINT level) override { return levels_.check(0, level); }
    HRESULT AddDirtyBox(const D3DBOX*) override { return D3D_OK; }
};

template <typename Interface, typename Desc, D3DRESOURCETYPE Type>
class Buffer final : public ResourceDefaults<Interface, Type>, Tracked {
public:
    // The descriptor's Pool decides whether this buffer counts toward the default-pool total.
    Buffer(Recorder* device, UINT size, Desc desc) : Tracked(device, desc.Pool), memory_(size, 0), desc_(desc) {}
    HRESULT GetDevice(IDirect3DDevice9** device) override { return deviceOf(device); }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD) override
    {
        // The size test subtracts instead of adding, so offset + size cannot wrap. For a 100-byte
        // buffer, offset 90 with size 20 fails because 20 > 10. A size of 0 at an offset up to the
        // length is accepted.
        if (!data || offset > memory_.size() || size > memory_.size() - offset) {
            return D3DERR_INVALIDCALL;
        }
        *data = memory_.data() + offset;
        return D3D_OK;
    }
    HRESULT Unlock() override { return D3D_OK; }
    HRESULT GetDesc(Desc* desc) override
    {
        if (!desc) {
            return D3DERR_INVALIDCALL;
        }
        *desc = desc_;
        return D3D_OK;
    }

private:
    std::vector<uint8_t> memory_;
    Desc desc_;
};

using VertexBuffer = Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC, D3DRTYPE_VERTEXBUFFER>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC, D3DRTYPE_INDEXBUFFER>;

class Declaration final : public Counted<IDirect3DVertexDeclaration9> {
public:
    // The device pointer is stored without taking a reference. Only GetDevice adds one, for its
    // caller.
    Declaration(IDirect3DDevice9* device, std::vector<D3DVERTEXELEMENT9> elements)
        : device_(device), elements_(std::move(elements))
    {
    }
    HRESULT GetDevice(IDirect3DDevice9** device) override
    {
        if (!device) {
            return D3DERR_INVALIDCALL;
        }
        device_->AddRef();
        *device = device_;
        return D3D_OK;
    }
    // A null elements pointer only asks for the count. Otherwise the whole list, end marker
    // included, is copied, so the caller's array needs count entries.
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override
    {
        if (!count) {
            return D3DERR_INVALIDCALL;
        }
        if (elements) {
            std::copy(elements_.begin(), elements_.end(), elements);
        }
        *count = UINT(elements_.size());
        return D3D_OK;
    }

private:
    IDirect3DDevice9* device_;
    std::vector<D3DVERTEXELEMENT9> elements_;
};

template <typename Interface>
class Program final : public Counted<Interface> {
public:
    Program(IDirect3DDevice9* device, std::vector<DWORD> function) : device_(device), function_(std::move(function)) {}
    HRESULT GetDevice(IDirect3DDevice9** device) override
    {
        if (!device) {
            return D3DERR_INVALIDCALL;
        }
        device_->AddRef();
        *device = device_;
        return D3D_OK;
    }
    // The size is always set to the byte length. Data is copied only when the caller's buffer is
    // at least that large, so a short buffer comes back unchanged with D3D_OK.
    HRESULT GetFunction(void* data, UINT* size) override
    {
        if (!size) {
            return D3DERR_INVALIDCALL;
        }
        const UINT bytes = UINT(function_.size() * sizeof(DWORD));
        if (data && *size >= bytes) {
            std::memcpy(data, function_.data(), bytes);
        }
        *size = bytes;
        return D3D_OK;
    }

private:
    IDirect3DDevice9* device_;
    std::vector<DWORD> function_;
};

// Rejects unknown formats and any edge that is 0 or above kMaxSize. It runs before
// checkTextureMemory, whose format lookup relies on this check.
bool validTexture(UINT width, UINT height, UINT depth, D3DFORMAT format)
{
    return findFormat(format) && width > 0 && height > 0 && depth > 0 && width <= kMaxSize && height <= kMaxSize &&
           depth <= kMaxSize;
}

// Checked before the levels' memory is allocated.
HRESULT checkTextureMemory(D3DFORMAT format, UINT width, UINT height, UINT depth, UINT faces)
{
    return textureFits(*findFormat(format), width, height, depth, faces) ? D3D_OK : E_OUTOFMEMORY;
}

// Binding slots hold no references: the recorder only logs.
class Recorder final : public Counted<d3d9::RecordingDevice>, public DeviceLoss {
public:
    explicit Recorder(IDirect3D9* direct3d) : direct3d_(direct3d)
    {
        if (direct3d_) {
            direct3d_->AddRef();
        }
        // Both built-in surfaces use default-pool Levels but are counted as managed Surfaces. They
        // therefore never block Reset. Their size is fixed at 64 by 64 whatever the present
        // parameters say.
        backBuffer_ = new Surface(this, nullptr, new Levels(D3DFMT_X8R8G8B8, 64, 64, 1, 1, 1, D3DUSAGE_RENDERTARGET,
                                                            D3DPOOL_DEFAULT),
                                  0, 0, D3DPOOL_MANAGED);
        depth_ = new Surface(this, nullptr,
                             new Levels(D3DFMT_D24S8, 64, 64, 1, 1, 1, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT), 0, 0,
                             D3DPOOL_MANAGED);
    }
    ~Recorder() override
    {
        // These two references came from construction. Surfaces handed out through handOut are
        // released by their callers.
        backBuffer_->Release();
        depth_->Release();
        if (direct3d_) {
            direct3d_->Release();
        }
    }

    void track(int delta) { defaultPool_ += delta; }

    const std::vector<d3d9::RecordedCall>& calls() const override { return calls_; }
    void clearCalls() override
    {
        // The records keep their buffers for the calls logged next.
        std::move(calls_.begin(), calls_.end(), std::back_inserter(spareCalls_));
        calls_.clear();
    }
    // Counts records whose name matches exactly. Arguments are not compared.
    size_t count(std::string_view name) const override
    {
        return size_t(std::count_if(calls_.begin(), calls_.end(), [&](const auto& c) { return c.name == name; }));
    }

    // Any earlier not-reset state is cleared, so the device first reports lost and only later asks
    // for a Reset.
    void simulateLoss(UINT lostChecks) override
    {
        lost_ = true;
        notReset_ = false;
        lostChecks_ = lostChecks;
    }
    int defaultPoolCount() const override { return defaultPool_; }

    // The trailing 0 keeps the array non-empty when there are no arguments, and only
    // sizeof...(Args) values are copied. A spare record, if any, is moved over the new one, so its
    // string and vector buffers are reused.
    template <typename... Args>
    void log(const char* name, Args... args)
    {
        const uint64_t values[] = {arg(args)..., 0};
        d3d9::RecordedCall& call = calls_.emplace_back();
        if (!spareCalls_.empty()) {
            call = std::move(spareCalls_.back());
            spareCalls_.pop_back();
        }
        call.name.assign(name);
        call.args.assign(values, values + sizeof...(Args));
    }

    // Traced for simulateLoss(2): the first two checks return DEVICELOST as lostChecks_ goes 2, 1,
    // 0. The third check clears lost_, sets notReset_ and returns DEVICENOTRESET, which repeats
    // until Reset succeeds.
    HRESULT TestCooperativeLevel() override
    {
        log("TestCooperativeLevel");
        if (lost_) {
            if (lostChecks_ > 0) {
                --lostChecks_;
                return D3DERR_DEVICELOST;
            }
            lost_ = false;
            notReset_ = true;
        }
        return notReset_ ? D3DERR_DEVICENOTRESET : D3D_OK;
    }
    UINT GetAvailableTextureMem() override
    {
        log("GetAvailableTextureMem");
        // A fixed 256 MiB, since 256 << 20 is 268435456.
        return 256u << 20;
    }
    HRESULT GetDirect3D(IDirect3D9** direct3d) override
    {
        log("GetDirect3D");
        if (!direct3d || !direct3d_) {
            return D3DERR_INVALIDCALL;
        }
        direct3d_->AddRef();
        *direct3d = direct3d_;
        return D3D_OK;
    }
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override
    {
        log("GetDeviceCaps");
        if (!caps) {
            return D3DERR_INVALIDCALL;
        }
        fillCapabilities(*caps, D3DDEVTYPE_HAL);
        return D3D_OK;
    }
    // Logs width and height, or zeros when parameters is null. Fails with DEVICELOST while lost,
    // and with INVALIDCALL for null parameters or any live default-pool resource. Otherwise it
    // only clears notReset_, and the back buffer keeps its size.
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override
    {
        log("Reset", parameters ? parameters->BackBufferWidth : 0, parameters ? parameters->BackBufferHeight : 0);
        if (!parameters || lost_ || defaultPool_ > 0) {
            return lost_ ? D3DERR_DEVICELOST : D3DERR_INVALIDCALL;
        }
        notReset_ = false;
        return D3D_OK;
    }
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty) override
    {
        log("Present", source, dest, window, dirty);
        // Fails as lost both while lost and while a Reset is still owed.
        return lost_ || notReset_ ? D3DERR_DEVICELOST : D3D_OK;
    }
    HRESULT GetBackBuffer(UINT chain, UINT index, DWORD type, IDirect3DSurface9** surface) override
    {
        log("GetBackBuffer", chain, index, type);
        // Chain, index and type are logged but not checked: every request gets the same back
        // buffer.
        return handOut(backBuffer_, surface);
    }

    HRESULT CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE*) override
    {
        log("CreateTexture", w, h, levels, usage, format, pool);
        // Validation order: null output and invalid size or format give INVALIDCALL. Then the
        // memory test can give E_OUTOFMEMORY, before any level memory is allocated.
        if (!texture || !validTexture(w, h, 1, format)) {
            return D3DERR_INVALIDCALL;
        }
        if (const HRESULT memory = checkTextureMemory(format, w, h, 1, 1); FAILED(memory)) {
            return memory;
        }
        *texture = new Texture(this, Levels(format, w, h, 1, levels, 1, usage, pool), pool);
        return D3D_OK;
    }
    HRESULT CreateVolumeTexture(UINT w, UINT h, UINT d, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DVolumeTexture9** texture, HANDLE*) override
    {
        log("CreateVolumeTexture", w, h, d, levels, usage, format, pool);
        if (!texture || !validTexture(w, h, d, format)) {
            return D3DERR_INVALIDCALL;
        }
        if (const HRESULT memory = checkTextureMemory(format, w, h, d, 1); FAILED(memory)) {
            return memory;
        }
        *texture = new VolumeTexture(this, Levels(format, w, h, d, levels, 1, usage, pool), pool);
        return D3D_OK;
    }
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture, HANDLE*) override
    {
        log("CreateCubeTexture", edge, levels, usage, format, pool);
        if (!texture || !validTexture(edge, edge, 1, format)) {
            return D3DERR_INVALIDCALL;
        }
        // A cube's memory test counts six faces of edge by edge.
        if (const HRESULT memory = checkTextureMemory(format, edge, edge, 1, 6); FAILED(memory)) {
            return memory;
        }
        *texture = new CubeTexture(this, Levels(format, edge, edge, 1, levels, 6, usage, pool), pool);
        return D3D_OK;
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE*) override
    {
        log("CreateVertexBuffer", length, usage, fvf, pool);
        // Lengths must be from 1 byte up to 256 MiB. The same limit applies to index buffers.
        if (!buffer || length == 0 || length > (256u << 20)) {
            return D3DERR_INVALIDCALL;
        }
        *buffer = new VertexBuffer(this, length, {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf});
        return D3D_OK;
    }
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE*) override
    {
        log("CreateIndexBuffer", length, usage, format, pool);
        if (!buffer || length == 0 || length > (256u << 20)) {
            return D3DERR_INVALIDCALL;
        }
        *buffer = new IndexBuffer(this, length, {format, D3DRTYPE_INDEXBUFFER, usage, pool, length});
        return D3D_OK;
    }
    // Multisampling, quality and lockable are only logged. The surface is an ordinary default-pool
    // render target.
    HRESULT CreateRenderTarget(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality, BOOL lockable,
                               IDirect3DSurface9** surface, HANDLE*) override
    {
        log("CreateRenderTarget", w, h, format, ms, quality, lockable);
        return makeSurface(w, h, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, surface);
    }
    HRESULT CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality,
                                      BOOL discard, IDirect3DSurface9** surface, HANDLE*) override
    {
        log("CreateDepthStencilSurface", w, h, format, ms, quality, discard);
        return makeSurface(w, h, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, surface);
    }
    HRESULT CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** surface,
                                        HANDLE*) override
    {
        log("CreateOffscreenPlainSurface", w, h, format, pool);
        // Usage 0 with the caller's pool, so only a D3DPOOL_DEFAULT request here adds to the
        // default-pool count.
        return makeSurface(w, h, format, 0, pool, surface);
    }
    HRESULT GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* dest) override
    {
        log("GetRenderTargetData", target, dest);
        // Copies nothing. Any two non-null surfaces succeed.
        return target && dest ? D3D_OK : D3DERR_INVALIDCALL;
    }

    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override
    {
        log("SetRenderTarget", index, surface);
        // Only four slots. Slot 0 may not be emptied, while the others accept null to clear.
        if (index >= 4 || (index == 0 && !surface)) {
            return D3DERR_INVALIDCALL;
        }
        targets_[index] = surface;
        return D3D_OK;
    }
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override
    {
        log("GetRenderTarget", index);
        if (index >= 4) {
            return D3DERR_INVALIDCALL;
        }
        // An empty slot gives NOTFOUND. A fresh device has all four empty, even slot 0, until
        // SetRenderTarget fills it.
        return targets_[index] ? handOut(targets_[index], surface) : D3DERR_NOTFOUND;
    }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override
    {
        return keep("SetDepthStencilSurface", depthStencil_, surface);
    }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override
    {
        log("GetDepthStencilSurface");
        return depthStencil_ ? handOut(depthStencil_, surface) : D3DERR_NOTFOUND;
    }

    HRESULT BeginScene() override { return logged("BeginScene"); }
    HRESULT EndScene() override { return logged("EndScene"); }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override
    {
        log("Clear", count, rects, flags, color, z, stencil);
        return D3D_OK;
    }
    HRESULT SetViewport(const D3DVIEWPORT9* v) override
    {
        // The null check comes before logging, so a rejected null viewport leaves no record.
        // SetScissorRect behaves the same way.
        if (!v) {
            return D3DERR_INVALIDCALL;
        }
        log("SetViewport", v->X, v->Y, v->Width, v->Height, v->MinZ, v->MaxZ);
        viewport_ = *v;
        return D3D_OK;
    }
    HRESULT GetViewport(D3DVIEWPORT9* v) override { return copyOut("GetViewport", viewport_, v); }
    HRESULT SetScissorRect(const RECT* r) override
    {
        if (!r) {
            return D3DERR_INVALIDCALL;
        }
        log("SetScissorRect", r->left, r->top, r->right, r->bottom);
        scissor_ = *r;
        return D3D_OK;
    }
    HRESULT GetScissorRect(RECT* r) override { return copyOut("GetScissorRect", scissor_, r); }

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override
    {
        // Logs the matrix pointer, not its values. A null matrix is logged, then rejected.
        log("SetTransform", state, m);
        if (m) {
            transforms_[state] = *m;
        }
        return m ? D3D_OK : D3DERR_INVALIDCALL;
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) override
    {
        log("GetTransform", state);
        if (!m) {
            return D3DERR_INVALIDCALL;
        }
        const auto it = transforms_.find(state);
        *m = it != transforms_.end() ? it->second : D3DMATRIX{};
        return D3D_OK;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        log("SetRenderState", state, value);
        // The state is logged even when out of range, then rejected before indexing renderStates_.
        if (state >= D3DRS_STATE_COUNT) {
            return D3DERR_INVALIDCALL;
        }
        renderStates_[state] = value;
        return D3D_OK;
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        log("GetRenderState", state);
        if (!value || state >= D3DRS_STATE_COUNT) {
            return D3DERR_INVALIDCALL;
        }
        *value = renderStates_[state];
        return D3D_OK;
    }
    HRESULT GetTexture(DWORD sampler, IDirect3DBaseTexture9** texture) override
    {
        log("GetTexture", sampler);
        if (!texture) {
            return D3DERR_INVALIDCALL;
        }
        const auto it = textures_.find(sampler);
        *texture = it == textures_.end() ? nullptr : it->second;
        if (*texture) {
            (*texture)->AddRef();
        }
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture) override
    {
        log("SetTexture", sampler, texture);
        // The map entry is kept even for null, so GetTexture then reports null for that sampler.
        textures_[sampler] = texture;
        return D3D_OK;
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override
    {
        return getState("GetTextureStageState", stageStates_, stage, type, value);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        return setState("SetTextureStageState", stageStates_, stage, type, value);
    }
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override
    {
        return getState("GetSamplerState", samplerStates_, sampler, type, value);
    }
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override
    {
        return setState("SetSamplerState", samplerStates_, sampler, type, value);
    }
    HRESULT SetPaletteEntries(UINT number, const PALETTEENTRY* entries) override
    {
        log("SetPaletteEntries", number, entries);
        return entries ? D3D_OK : D3DERR_INVALIDCALL;
    }
    HRESULT GetPaletteEntries(UINT number, PALETTEENTRY* entries) override
    {
        log("GetPaletteEntries", number, entries);
        // Palettes are never stored, so this always fails after logging.
        return D3DERR_INVALIDCALL;
    }
    HRESULT SetCurrentTexturePalette(UINT number) override
    {
        return keep("SetCurrentTexturePalette", palette_, number);
    }
    HRESULT GetCurrentTexturePalette(UINT* number) override
    {
        return copyOut("GetCurrentTexturePalette", palette_, number);
    }

    // Draws only log, whatever is bound.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override
    {
        log("DrawPrimitive", type, start, count);
        return D3D_OK;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT minIndex, UINT vertices, UINT start,
                                 UINT count) override
    {
        log("DrawIndexedPrimitive", type, base, minIndex, vertices, start, count);
        return D3D_OK;
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override
    {
        log("DrawPrimitiveUP", type, count, data, stride);
        return data ? D3D_OK : D3DERR_INVALIDCALL;
    }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override
    {
        log("CreateVertexDeclaration", elements);
        if (!elements || !declaration) {
            return D3DERR_INVALIDCALL;
        }
        std::vector<D3DVERTEXELEMENT9> list;
        // Copies up to and including the element whose Stream is 0xFF, the D3DDECL_END stream. A
        // list with no end marker within MAXD3DDECLLENGTH entries is rejected.
        for (UINT i = 0;; ++i) {
            if (i >= MAXD3DDECLLENGTH) {
                return D3DERR_INVALIDCALL;
            }
            list.push_back(elements[i]);
            if (elements[i].Stream == 0xFF) {
                break;
            }
        }
        *declaration = new Declaration(this, std::move(list));
        return D3D_OK;
    }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override
    {
        return keep("SetVertexDeclaration", declaration_, declaration);
    }
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override
    {
        return handOutLogged("GetVertexDeclaration", declaration_, declaration);
    }
    HRESULT SetFVF(DWORD fvf) override { return keep("SetFVF", fvf_, fvf); }
    HRESULT GetFVF(DWORD* fvf) override { return copyOut("GetFVF", fvf_, fvf); }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override
    {
        log("SetStreamSource", stream, buffer, offset, stride);
        if (stream >= D3DMAXSTREAMS) {
            return D3DERR_INVALIDCALL;
        }
        // The buffer is stored without a reference, like every other binding slot.
        streams_[stream] = {buffer, offset, stride};
        return D3D_OK;
    }
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override
    {
        log("GetStreamSource", stream);
        if (stream >= D3DMAXSTREAMS || !buffer || !offset || !stride) {
            return D3DERR_INVALIDCALL;
        }
        *offset = streams_[stream].offset;
        *stride = streams_[stream].stride;
        // Offset and stride are written before handOut, so they are set even when it fails.
        return handOut(streams_[stream].buffer, buffer);
    }
    HRESULT SetStreamSourceFreq(UINT stream, UINT setting) override
    {
        log("SetStreamSourceFreq", stream, setting);
        return stream < D3DMAXSTREAMS ? D3D_OK : D3DERR_INVALIDCALL;
    }
    HRESULT GetStreamSourceFreq(UINT stream, UINT* setting) override
    {
        log("GetStreamSourceFreq", stream);
        // Frequencies are not kept, so every stream reads back as 1.
        return setting ? (*setting = 1, D3D_OK) : D3DERR_INVALIDCALL;
    }
    HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override { return keep("SetIndices", indices_, indices); }
    HRESULT GetIndices(IDirect3DIndexBuffer9** indices) override
    {
        return handOutLogged("GetIndices", indices_, indices);
    }

    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override
    {
        log("CreateVertexShader", function);
        return makeProgram(function, shader);
    }
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override
    {
        return keep("SetVertexShader", vertexShader_, shader);
    }
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override
    {
        return handOutLogged("GetVertexShader", vertexShader_, shader);
    }
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override
    {
        log("CreatePixelShader", function);
        return makeProgram(function, shader);
    }
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override
    {
        return keep("SetPixelShader", pixelShader_, shader);
    }
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override
    {
        return handOutLogged("GetPixelShader", pixelShader_, shader);
    }

// The bounds test subtracts, so start + count cannot wrap. The setters store nothing, and the
// getters zero count * Width values, e.g. 2 float constants clear 8 floats.
#define VESK_CONSTANTS(Stage, Kind, Type, Limit, Width)                                                              \
    HRESULT Set##Stage##ShaderConstant##Kind(UINT start, const Type* data, UINT count) override                      \
    {                                                                                                                \
        log("Set" #Stage "ShaderConstant" #Kind, start, data, count);                                                \
        return data && start <= Limit && count <= Limit - start ? D3D_OK : D3DERR_INVALIDCALL;                       \
    }                                                                                                                \
    HRESULT Get##Stage##ShaderConstant##Kind(UINT start, Type* data, UINT count) override                            \
    {                                                                                                                \
        log("Get" #Stage "ShaderConstant" #Kind, start, data, count);                                                \
        if (!data || start > Limit || count > Limit - start) {                                                       \
            return D3DERR_INVALIDCALL;                                                                               \
        }                                                                                                            \
        std::fill(data, data + size_t(count) * Width, Type{});                                                      \
        return D3D_OK;                                                                                               \
    }
    VESK_CONSTANTS(Vertex, F, float, D3D9_VERTEX_FLOAT_CONSTANTS, 4)
    VESK_CONSTANTS(Vertex, I, int, D3D9_INT_CONSTANTS, 4)
    VESK_CONSTANTS(Vertex, B, BOOL, D3D9_BOOL_CONSTANTS, 1)
    VESK_CONSTANTS(Pixel, F, float, D3D9_PIXEL_FLOAT_CONSTANTS, 4)
    VESK_CONSTANTS(Pixel, I, int, D3D9_INT_CONSTANTS, 4)
    VESK_CONSTANTS(Pixel, B, BOOL, D3D9_BOOL_CONSTANTS, 1)
#undef VESK_CONSTANTS

private:
    using StateMap = std::map<std::pair<DWORD, DWORD>, DWORD>;

    // Zero-initialized, so an unused stream reads back as null with offset and stride 0.
    struct StreamBinding {
        IDirect3DVertexBuffer9* buffer = nullptr;
        UINT offset = 0;
        UINT stride = 0;
    };

    HRESULT logged(const char* name)
    {
        log(name);
        return D3D_OK;
    }

    // A setter that logs its value and keeps it.
    template <typename T>
    HRESULT keep(const char* name, T& slot, std::type_identity_t<T> value)
    {
        log(name, value);
        slot = value;
        return D3D_OK;
    }

    // Getters that log their call and answer what was kept.
    template <typename T>
    HRESULT copyOut(const char* name, const T& value, T* out)
    {
        log(name);
        return out ? (*out = value, D3D_OK) : D3DERR_INVALIDCALL;
    }
    // States kept per stage or sampler; the type is logged as the caller gave it.
    template <typename Type>
    HRESULT setState(const char* name, StateMap& states, DWORD unit, Type type, DWORD value)
    {
        log(name, unit, type, value);
        states[{unit, type}] = value;
        return D3D_OK;
    }
    template <typename Type>
    HRESULT getState(const char* name, StateMap& states, DWORD unit, Type type, DWORD* value)
    {
        log(name, unit, type);
        // operator[] inserts a zero entry for a pair never set, so unset states read back as 0.
        return value ? (*value = states[{unit, type}], D3D_OK) : D3DERR_INVALIDCALL;
    }
    template <typename Object, typename Interface>
    HRESULT handOutLogged(const char* name, Object* object, Interface** out)
    {
        log(name);
        return handOut(object, out);
    }

    HRESULT makeSurface(UINT w, UINT h, D3DFORMAT format, DWORD usage, D3DPOOL pool, IDirect3DSurface9** surface)
    {
        // No memory test here, unlike the texture creators, so any valid size is allocated at
        // once.
        if (!surface || !validTexture(w, h, 1, format)) {
            return D3DERR_INVALIDCALL;
        }
        *surface = new Surface(this, nullptr, new Levels(format, w, h, 1, 1, 1, usage, pool), 0, 0, pool);
        return D3D_OK;
    }

    template <typename Interface>
    HRESULT makeProgram(const DWORD* function, Interface** shader)
    {
        // Takes the token count from the blob's own layout. A null function or a count of 0 is
        // rejected before anything is copied.
        const size_t words = function ? shaderWords(function) : 0;
        if (!shader || words == 0) {
            return D3DERR_INVALIDCALL;
        }
        *shader = new Program<Interface>(this, std::vector<DWORD>(function, function + words));
        return D3D_OK;
    }

    static size_t shaderWords(const DWORD* function);

    IDirect3D9* direct3d_;
    std::vector<d3d9::RecordedCall> calls_;
    std::vector<d3d9::RecordedCall> spareCalls_;
    // Number of live default-pool objects, changed only through track(). Reset requires it to be
    // 0.
    int defaultPool_ = 0;
    bool lost_ = false;
    bool notReset_ = false;
    // How many more TestCooperativeLevel calls report lost before the device moves to not-reset.
    UINT lostChecks_ = 0;
    Surface* backBuffer_;
    Surface* depth_;
    std::array<IDirect3DSurface9*, 4> targets_{};
    IDirect3DSurface9* depthStencil_ = nullptr;
    // The defaults match the fixed 64 by 64 back buffer.
    D3DVIEWPORT9 viewport_{0, 0, 64, 64, 0.0f, 1.0f};
    RECT scissor_{0, 0, 64, 64};
    std::map<DWORD, D3DMATRIX> transforms_;
    // Zero-filled, so every render state reads 0 until it is set.
    std::array<DWORD, D3DRS_STATE_COUNT> renderStates_{};
    std::map<DWORD, IDirect3DBaseTexture9*> textures_;
    StateMap stageStates_;
    StateMap samplerStates_;
    UINT palette_ = 0;
    IDirect3DVertexDeclaration9* declaration_ = nullptr;
    DWORD fvf_ = 0;
    std::array<StreamBinding, D3DMAXSTREAMS> streams_{};
    IDirect3DIndexBuffer9* indices_ = nullptr;
    IDirect3DVertexShader9* vertexShader_ = nullptr;
    IDirect3DPixelShader9* pixelShader_ = nullptr;
};

} // namespace

} // namespace d3d9gl

#include "d3d9shaderblob.h"

namespace d3d9gl {

namespace {

size_t Recorder::shaderWords(const DWORD* function)
{
    // The limit is the largest word count whose byte size still fits in size_t.
    return shaderBlobSize(function, SIZE_MAX / sizeof(DWORD));
}

Tracked::Tracked(Recorder* device, D3DPOOL pool) : device_(device), defaultPool_(pool == D3DPOOL_DEFAULT)
{
    if (defaultPool_) {
        device_->track(1);
    }
}

Tracked::~Tracked()
{
    if (defaultPool_) {
        device_->track(-1);
    }
}

// Adds a reference for the caller, so the result must be released like any other device pointer.
HRESULT Tracked::deviceOf(IDirect3DDevice9** device) const
{
    if (!device) {
        return D3DERR_INVALIDCALL;
    }
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

class RecordingDirect3D final : public Counted<IDirect3D9> {
public:
    // A single adapter. Every per-adapter method here accepts only adapter 0 where it checks.
    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) override
    {
        if (adapter != 0 || !identifier) {
            return D3DERR_INVALIDCALL;
        }
        *identifier = D3DADAPTER_IDENTIFIER9{};
        std::strcpy(identifier->Description, "Recording device");
        std::strcpy(identifier->Driver, "recording");
        return D3D_OK;
    }
    HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* mode) override
    {
        // Always reports 1920 by 1080 at 60 Hz in X8R8G8B8, whichever adapter is asked.
        return mode ? (*mode = {1920, 1080, 60, D3DFMT_X8R8G8B8}, D3D_OK) : D3DERR_INVALIDCALL;
    }
    // Only the checked format matters: it is available if and only if findFormat knows it. Usage,
    // type and adapter format are ignored.
    HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT format) override
    {
        return findFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override
    {
        if (adapter != 0 || !caps) {
            return D3DERR_INVALIDCALL;
        }
        fillCapabilities(*caps, type);
        return D3D_OK;
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS* parameters,
                         IDirect3DDevice9** device) override
    {
        if (adapter != 0 || !parameters || !device) {
            return D3DERR_INVALIDCALL;
        }
        // A zero width or height is filled in as 64 by 64 so the caller sees the size of the
        // recorder's fixed back buffer. Other sizes are left as given.
        if (parameters->BackBufferWidth == 0 || parameters->BackBufferHeight == 0) {
            parameters->BackBufferWidth = 64;
            parameters->BackBufferHeight = 64;
        }
        *device = new Recorder(this);
        return D3D_OK;
    }
};

} // namespace

} // namespace d3d9gl

namespace d3d9 {

RecordingDevice* createRecordingDevice()
{
    // No Direct3D object is attached, so GetDirect3D on this device fails with INVALIDCALL.
    return new d3d9gl::Recorder(nullptr);
}

IDirect3D9* createRecordingDirect3D()
{
    return new d3d9gl::RecordingDirect3D();
}

} // namespace d3d9
