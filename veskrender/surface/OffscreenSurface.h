// Render-target textures and depth-stencil surfaces drawn from per-kind
// caches of device objects, reused frame after frame.
#pragma once

#include "veskrender/LosableResource.h"
#include "veskrender/ResourceCache.h"
#include "veskrender/Texture.h"

#include <d3d9.h>

#include <memory>
#include <string>

template <typename T>
class OffscreenSurfaceBase {
public:
    struct Desc {
        int width = 0;
        int height = 0;
        int format = 0;
        // As requested: without D3DUSAGE_RENDERTARGET; 0 for depth surfaces.
        int usage = 0;

        friend bool operator==(const Desc&, const Desc&) = default;
    };

    // The device object of one description; made again after a device reset.
    class Data : public Desc, public LosableResource {
    public:
        explicit Data(const Desc& desc);
        ~Data() override;

        void release() override;
        bool recreate() override;

        // Null when released or when creation failed.
        T* object = nullptr;
    };

    virtual ~OffscreenSurfaceBase();
    OffscreenSurfaceBase(const OffscreenSurfaceBase&) = delete;
    OffscreenSurfaceBase& operator=(const OffscreenSurfaceBase&) = delete;

    // The render-target texture or the depth-stencil surface; null when it
    // could not be made.
    T* object() const;

protected:
    // Takes a free cached entry of the description, or makes one.
    explicit OffscreenSurfaceBase(const Desc& desc);

private:
    CachedResourceBase* entry_ = nullptr;
};

// A cache entry owning one Data.
template <typename Data, typename Desc, typename = void>
class CachedResource : public CachedResourceBase {
public:
    explicit CachedResource(std::unique_ptr<Data> data);
    // "%dx%d surface, type %d, flags %X, %s"
    std::string describe() const override;

    std::unique_ptr<Data> data;
    Desc desc;
};

// Holds one surface with a reference.
class SurfaceWrapper {
public:
    explicit SurfaceWrapper(IDirect3DSurface9* surface);
    virtual ~SurfaceWrapper();
    SurfaceWrapper(const SurfaceWrapper&) = delete;
    SurfaceWrapper& operator=(const SurfaceWrapper&) = delete;

    IDirect3DSurface9* surface() const { return surface_; }

private:
    IDirect3DSurface9* surface_ = nullptr;
};

// Level 0 of a texture.
class TextureSurface : public SurfaceWrapper {
public:
    explicit TextureSurface(IDirect3DTexture9* texture);
};

// A render-target texture from the cache: bound as a Texture, drawn into
// through its surface. Made and destroyed within one frame.
class OffscreenSurface : public OffscreenSurfaceBase<IDirect3DTexture9>, public Texture, public TextureSurface {
public:
    // filter: the min and mag filter (D3DTEXF_*); usage may ask for
    // D3DUSAGE_AUTOGENMIPMAP.
    OffscreenSurface(int width, int height, D3DFORMAT format, int filter, int usage);
};

// A depth-stencil surface from the cache. Made and destroyed within one frame.
class ZBufferSurface : public OffscreenSurfaceBase<IDirect3DSurface9> {
public:
    ZBufferSurface(int width, int height, D3DFORMAT format);
};

using TextureSurfaceData = OffscreenSurfaceBase<IDirect3DTexture9>::Data;
using DepthSurfaceData = OffscreenSurfaceBase<IDirect3DSurface9>::Data;
using CachedTextureSurface = CachedResource<TextureSurfaceData, OffscreenSurfaceBase<IDirect3DTexture9>::Desc>;
using CachedDepthSurface = CachedResource<DepthSurfaceData, OffscreenSurfaceBase<IDirect3DSurface9>::Desc>;

// The caches of the two kinds.
ResourceCache& textureSurfaceCache();
ResourceCache& depthSurfaceCache();
