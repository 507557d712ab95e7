/*
 * Keeps caches of render-target textures and depth-stencil surfaces, one cache per kind. The two
 * SurfaceKind specialisations supply, for each interface, its name, its cache-entry type and the
 * device call that makes it; the rest is templates over T, instantiated for both interfaces.
 * Constructing a surface takes the first entry of its kind that is not in use and has an equal
 * Desc, or else makes a Data, which creates the device object at once, wraps it in a new entry and
 * appends it. Destroying a surface only marks its entry free, so device objects are reused; Data,
 * as a LosableResource, can drop its object and make it again from its own Desc.
 */
#include "veskrender/surface/OffscreenSurface.h"

#include "veskrender/RenderSystem.h"

#include "Core/Debug.h"
#include "dxerr9.h"

#include <cstdio>
#include <type_traits>
#include <typeindex>

namespace {

// Only declared, so using a surface type without a specialisation fails to compile.
template <typename T>
struct SurfaceKind;

template <>
struct SurfaceKind<IDirect3DTexture9> {
    static constexpr const char* interfaceName = "IDirect3DTexture9";
    static constexpr const char* cacheName =
        "CachedResource<OffscreenSurfaceBase<IDirect3DTexture9>::Data, OffscreenSurfaceBase<IDirect3DTexture9>::Desc>";
    using Entry = CachedTextureSurface;

    static IDirect3DTexture9* create(const OffscreenSurfaceBase<IDirect3DTexture9>::Desc& desc)
    {
        IDirect3DDevice9* const device = renderSystem.device;
        // Zero levels asks for the full mip chain, which automatic mipmap generation needs;
        // otherwise a single level is made. The render-target flag is added here so Desc.usage
        // keeps the requested value and cache comparisons use it.
        const UINT levels = (desc.usage & D3DUSAGE_AUTOGENMIPMAP) ? 0 : 1;
        const DWORD usage = static_cast<DWORD>(desc.usage) | D3DUSAGE_RENDERTARGET;
        IDirect3DTexture9* texture = nullptr;
        // Without a device the result is D3DERR_INVALIDCALL, so that failure is logged and returns
        // null the same way a failed device call does.
        const HRESULT result =
            device ? device->CreateTexture(static_cast<UINT>(desc.width), static_cast<UINT>(desc.height), levels, usage,
                                           static_cast<D3DFORMAT>(desc.format), D3DPOOL_DEFAULT, &texture, nullptr)
                   : D3DERR_INVALIDCALL;
        if (result == D3D_OK && texture)
            return texture;
        Core::debugPrintf("OffscreenSurfaceBase<IDirect3DTexture9>::Data::recreate(%d, %d, %d, %X, %d) failed: %s\n",
                          desc.width, desc.height, static_cast<int>(levels), static_cast<unsigned>(usage), desc.format,
                          DXGetErrorString9A(result));
        return nullptr;
    }
};

template <>
struct SurfaceKind<IDirect3DSurface9> {
    static constexpr const char* interfaceName = "IDirect3DSurface9";
    static constexpr const char* cacheName =
        "CachedResource<OffscreenSurfaceBase<IDirect3DSurface9>::Data, OffscreenSurfaceBase<IDirect3DSurface9>::Desc>";
    using Entry = CachedDepthSurface;

    static IDirect3DSurface9* create(const OffscreenSurfaceBase<IDirect3DSurface9>::Desc& desc)
    {
        IDirect3DDevice9* const device = renderSystem.device;
        IDirect3DSurface9* surface = nullptr;
        // Made without multisampling and with discard off.
        const HRESULT result =
            device ? device->CreateDepthStencilSurface(static_cast<UINT>(desc.width), static_cast<UINT>(desc.height),
                                                       static_cast<D3DFORMAT>(desc.format), D3DMULTISAMPLE_NONE, 0,
                                                       FALSE, &surface, nullptr)
                   : D3DERR_INVALIDCALL;
        if (result == D3D_OK && surface)
            return surface;
        Core::debugPrintf("OffscreenSurfaceBase<IDirect3DSurface9>::Data::recreate(%d, %d, %d) failed: %s\n",
                          desc.width, desc.height, desc.format, DXGetErrorString9A(result));
        return nullptr;
    }
};

// The cache is looked up by the type_index of the kind's entry type, together with its readable
// name.
template <typename T>
ResourceCache& cacheOf()
{
    using Entry = typename SurfaceKind<T>::Entry;
    return resourceCache(std::type_index(typeid(Entry)), SurfaceKind<T>::cacheName);
}

} // namespace

ResourceCache& textureSurfaceCache()
{
    return cacheOf<IDirect3DTexture9>();
}

ResourceCache& depthSurfaceCache()
{
    return cacheOf<IDirect3DSurface9>();
}

// ---- Data ----------------------------------------------------------------------

template <typename T>
OffscreenSurfaceBase<T>::Data::Data(const Desc& desc) : Desc(desc)
{
    // The device object is made at construction, so object is already set, or null on failure,
    // once the constructor returns.
    recreate();
}

template <typename T>
OffscreenSurfaceBase<T>::Data::~Data()
{
    Data::release();
}

template <typename T>
void OffscreenSurfaceBase<T>::Data::release()
{
    if (object)
        object->Release();
    // Nulling makes a second release harmless, so recreate and the destructor can both call it.
    object = nullptr;
}

template <typename T>
bool OffscreenSurfaceBase<T>::Data::recreate()
{
    // Releasing first keeps a repeated recreate from overwriting and leaking the previous object.
    Data::release();
    object = SurfaceKind<T>::create(*this);
    return object != nullptr;
}

// ---- Cache entries ---------------------------------------------------------------

template <typename Data, typename Desc, typename Unused>
CachedResource<Data, Desc, Unused>::CachedResource(std::unique_ptr<Data> owned)
    : data(std::move(owned)), desc(static_cast<const Desc&>(*data))
{
}

// The interface name is chosen through the pointee type of Data::object. For example, a 256x128
// texture of format 21 with usage 0 reads "256x128 surface, type 21, flags 0, IDirect3DTexture9".
template <typename Data, typename Desc, typename Unused>
std::string CachedResource<Data, Desc, Unused>::describe() const
{
    using Interface = std::remove_pointer_t<decltype(Data::object)>;
    // Text longer than 255 characters is cut off by snprintf.
    char text[256];
    std::snprintf(text, sizeof(text), "%dx%d surface, type %d, flags %X, %s", desc.width, desc.height, desc.format,
                  static_cast<unsigned>(desc.usage), SurfaceKind<Interface>::interfaceName);
    return text;
}

// Explicit instantiations, because these member definitions are visible only in this file.
template class CachedResource<TextureSurfaceData, OffscreenSurfaceBase<IDirect3DTexture9>::Desc>;
template class CachedResource<DepthSurfaceData, OffscreenSurfaceBase<IDirect3DSurface9>::Desc>;

// ---- Surfaces ----------------------------------------------------------------------

template <typename T>
OffscreenSurfaceBase<T>::OffscreenSurfaceBase(const Desc& desc)
{
    using Entry = typename SurfaceKind<T>::Entry;
    ResourceCache& cache = cacheOf<T>();
    // The current window is recorded in the claims of whichever entry is taken.
    HWND const window = renderSystem.currentWindow;
    for (const std::unique_ptr<CachedResourceBase>& candidate : cache.entries) {
        auto* const entry = static_cast<Entry*>(candidate.get());
        // The comparison covers width, height, format and usage. Two live surfaces with the same
        // Desc therefore get two separate entries, because the first is in use.
        if (!entry->inUse && entry->desc == desc) {
            entry->claims.insert(window);
            entry->inUse = true;
            entry_ = entry;
            return;
        }
    }
    // If the device object cannot be made, the entry is still cached, with a null object, and
    // object() returns null.
    auto created = std::make_unique<Entry>(std::make_unique<Data>(desc));
    Core::debugPrintf("Caching %s (%s)\n", created->describe().c_str(), cache.typeName.c_str());
    created->claims.insert(window);
    created->inUse = true;
    entry_ = created.get();
    // The raw pointer stays valid after the move, because the entry itself stays where it is while
    // the cache owns it.
    cache.entries.push_back(std::move(created));
}

template <typename T>
OffscreenSurfaceBase<T>::~OffscreenSurfaceBase()
{
    // Only marks the entry free; the device object stays in the cache for the next constructor
    // with an equal Desc.
    entry_->inUse = false;
}

template <typename T>
T* OffscreenSurfaceBase<T>::object() const
{
    using Entry = typename SurfaceKind<T>::Entry;
    // The cast relies on entry_ pointing at the kind's Entry type, which the constructor sets in
    // both of its branches.
    return static_cast<Entry*>(entry_)->data->object;
}

template class OffscreenSurfaceBase<IDirect3DTexture9>;
template class OffscreenSurfaceBase<IDirect3DSurface9>;

// ---- Wrappers ----------------------------------------------------------------------

SurfaceWrapper::SurfaceWrapper(IDirect3DSurface9* surface) : surface_(surface) {}

SurfaceWrapper::~SurfaceWrapper()
{
    // Drops the reference that was handed in with the surface.
    if (surface_)
        surface_->Release();
}

namespace {

// GetSurfaceLevel adds a reference, which SurfaceWrapper's destructor releases. A null texture or
// a failed call gives a null surface.
IDirect3DSurface9* levelZeroOf(IDirect3DTexture9* texture)
{
    IDirect3DSurface9* surface = nullptr;
    if (!texture || texture->GetSurfaceLevel(0, &surface) != D3D_OK)
        return nullptr;
    return surface;
}

} // namespace

TextureSurface::TextureSurface(IDirect3DTexture9* texture) : SurfaceWrapper(levelZeroOf(texture)) {}

// OffscreenSurfaceBase is listed first among the bases, so it is built first; object() already
// holds the cached texture, or null, when Texture and TextureSurface receive it.
OffscreenSurface::OffscreenSurface(int width, int height, D3DFORMAT format, int filter, int usage)
    : OffscreenSurfaceBase<IDirect3DTexture9>(Desc{width, height, static_cast<int>(format), usage}),
      Texture(OffscreenSurfaceBase<IDirect3DTexture9>::object()),
      TextureSurface(OffscreenSurfaceBase<IDirect3DTexture9>::object())
{
    // Clamped addressing on all three axes; the same filter value serves as both the min and the
    // mag filter.
    samplerStates.setAddress(D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
    samplerStates.setFilter(filter, filter, D3DTEXF_LINEAR, 16);
}

// Depth surfaces always use usage 0, so they match cached entries only on size and format.
ZBufferSurface::ZBufferSurface(int width, int height, D3DFORMAT format)
    : OffscreenSurfaceBase<IDirect3DSurface9>(Desc{width, height, static_cast<int>(format), 0})
{
}
