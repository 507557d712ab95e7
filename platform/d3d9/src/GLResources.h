// Resources of the OpenGL back end.
#pragma once

#include "FormatInfo.h"
#include "d3d9.h"
#include "d3d9shaderblob.h"

#include <GL/glcorearb.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace d3d9gl {

class GLDevice;

template <typename Interface>
class Counted : public Interface {
public:
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

private:
    std::atomic<ULONG> references_{1};
};

// Everything a device creates; the device frees the OpenGL side of what is
// still alive when it goes away first.
class DeviceObject {
public:
    DeviceObject(GLDevice* device, bool defaultPool);
    virtual ~DeviceObject();
    DeviceObject(const DeviceObject&) = delete;
    DeviceObject& operator=(const DeviceObject&) = delete;

    GLDevice* owner() const { return device_; }
    void orphan();
    HRESULT deviceOf(IDirect3DDevice9** device) const;

protected:
    virtual void freeGL() {}
    void makeCurrent() const;

    GLDevice* device_;
    bool defaultPool_;
};

// The levels (and faces) of a texture or a stand-alone surface.
class TextureStorage {
public:
    TextureStorage(GLDevice* device, GLenum target, D3DFORMAT format, const FormatInfo* info, UINT width, UINT height,
                   UINT depth, UINT levels, DWORD usage, D3DPOOL pool);
    ~TextureStorage();
    TextureStorage(const TextureStorage&) = delete;
    TextureStorage& operator=(const TextureStorage&) = delete;

    bool create();
    void freeGL();

    GLuint name() const { return name_; }
    GLenum target() const { return target_; }
    D3DFORMAT format() const { return format_; }
    const FormatInfo& info() const { return *info_; }
    DWORD usage() const { return usage_; }
    D3DPOOL pool() const { return pool_; }
    UINT levelCount() const { return levels_; }
    UINT faces() const { return faces_; }
    UINT width(UINT level) const;
    UINT height(UINT level) const;
    UINT depth(UINT level) const;
    bool hasLevel(UINT face, UINT level) const { return face < faces_ && level < levels_; }

    HRESULT lock(UINT face, UINT level, const D3DBOX* box, DWORD flags, void** bits, INT* pitch, INT* slicePitch);
    HRESULT unlock(UINT face, UINT level);
    // Reads a level of a render target into memory laid out like a locked level.
    bool readLevel(UINT face, UINT level, std::vector<uint8_t>& out) const;
    std::vector<uint8_t>& memory(UINT face, UINT level) { return memory_[face * levels_ + level]; }

    void markRendered() { rendered_ = true; }
    void prepareForSampling();

private:
    void upload(UINT face, UINT level);
    size_t levelBytes(UINT level) const;

    GLDevice* device_;
    GLenum target_;
    D3DFORMAT format_;
    const FormatInfo* info_;
    UINT width_, height_, depth_;
    UINT levels_;
    UINT faces_;
    DWORD usage_;
    D3DPOOL pool_;
    GLuint name_ = 0;
    std::vector<std::vector<uint8_t>> memory_;
    std::vector<DWORD> lockFlags_;
    std::vector<bool> locked_;
    bool rendered_ = false;
};

class GLTexture final : public Counted<IDirect3DTexture9>, public DeviceObject {
public:
    GLTexture(GLDevice* device, TextureStorage* storage);
    ~GLTexture() override;
    TextureStorage& storage() { return *storage_; }

    HRESULT GetDevice(IDirect3DDevice9** device) override { return deviceOf(device); }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override;
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return D3D_OK; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_LINEAR; }
    void GenerateMipSubLevels() override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }

private:
    void freeGL() override;
    TextureStorage* storage_;
};

class GLCubeTexture final : public Counted<IDirect3DCubeTexture9>, public DeviceObject {
public:
    GLCubeTexture(GLDevice* device, TextureStorage* storage);
    ~GLCubeTexture() override;
    TextureStorage& storage() { return *storage_; }

    HRESULT GetDevice(IDirect3DDevice9** device) override { return deviceOf(device); }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override;
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return D3D_OK; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_LINEAR; }
    void GenerateMipSubLevels() override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES, const RECT*) override { return D3D_OK; }

private:
    void freeGL() override;
    TextureStorage* storage_;
};

class GLVolumeTexture final : public Counted<IDirect3DVolumeTexture9>, public DeviceObject {
public:
    GLVolumeTexture(GLDevice* device, TextureStorage* storage);
    ~GLVolumeTexture() override;
    TextureStorage& storage() { return *storage_; }

    HRESULT GetDevice(IDirect3DDevice9** device) override { return deviceOf(device); }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VOLUMETEXTURE; }
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override { return storage_->levelCount(); }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return D3D_OK; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_LINEAR; }
    void GenerateMipSubLevels() override {}
    HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) override;
    HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) override;
    HRESULT UnlockBox(UINT level) override;
    HRESULT AddDirtyBox(const D3DBOX*) override { return D3D_OK; }

private:
    void freeGL() override;
    TextureStorage* storage_;
};

// A level of a texture (holding a reference to it) or a surface of its own.
class GLSurface final : public Counted<IDirect3DSurface9>, public DeviceObject {
public:
    GLSurface(GLDevice* device, IUnknown* container, TextureStorage* storage, UINT face, UINT level);
    GLSurface(GLDevice* device, TextureStorage* ownStorage);
    ~GLSurface() override;

    TextureStorage& storage() { return *storage_; }
    UINT face() const { return face_; }
    UINT level() const { return level_; }

    HRESULT GetDevice(IDirect3DDevice9** device) override { return deviceOf(device); }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

private:
    void freeGL() override;
    IUnknown* container_;
    TextureStorage* storage_;
    bool ownsStorage_;
    UINT face_;
    UINT level_;
};

class BufferStorage {
public:
    BufferStorage(GLDevice* device, UINT size, DWORD usage, D3DPOOL pool);
    ~BufferStorage();
    BufferStorage(const BufferStorage&) = delete;
    BufferStorage& operator=(const BufferStorage&) = delete;

    bool create();
    void freeGL();
    HRESULT lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT unlock();
    GLuint name() const { return name_; }
    UINT size() const { return static_cast<UINT>(memory_.size()); }
    DWORD usage() const { return usage_; }
    D3DPOOL pool() const { return pool_; }
    const uint8_t* data() const { return memory_.data(); }

private:
    GLDevice* device_;
    DWORD usage_;
    D3DPOOL pool_;
    GLuint name_ = 0;
    std::vector<uint8_t> memory_;
    bool locked_ = false;
    UINT lockOffset_ = 0;
    UINT lockSize_ = 0;
    DWORD lockFlags_ = 0;
};

class GLVertexBuffer final : public Counted<IDirect3DVertexBuffer9>, public DeviceObject {
public:
    GLVertexBuffer(GLDevice* device, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool);
    BufferStorage& storage() { return storage_; }

    HRESULT GetDevice(IDirect3DDevice9** device) override { return deviceOf(device); }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        return storage_.lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return storage_.unlock(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

private:
    void freeGL() override { storage_.freeGL(); }
    BufferStorage storage_;
    DWORD fvf_;
};

class GLIndexBuffer final : public Counted<IDirect3DIndexBuffer9>, public DeviceObject {
public:
    GLIndexBuffer(GLDevice* device, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    BufferStorage& storage() { return storage_; }
    D3DFORMAT format() const { return format_; }

    HRESULT GetDevice(IDirect3DDevice9** device) override { return deviceOf(device); }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        return storage_.lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return storage_.unlock(); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

private:
    void freeGL() override { storage_.freeGL(); }
    BufferStorage storage_;
    D3DFORMAT format_;
};

class GLVertexDeclaration final : public Counted<IDirect3DVertexDeclaration9>, public DeviceObject {
public:
    GLVertexDeclaration(GLDevice* device, std::vector<D3DVERTEXELEMENT9> elements);
    const std::vector<D3DVERTEXELEMENT9>& elements() const { return elements_; }

    HRESULT GetDevice(IDirect3DDevice9** device) override { return deviceOf(device); }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;

private:
    std::vector<D3DVERTEXELEMENT9> elements_; // with the end marker
};

// A compiled program stage: a separable OpenGL program made at creation.
class ProgramStage {
public:
    ProgramStage(GLDevice* device, const DWORD* function);
    ~ProgramStage();
    ProgramStage(const ProgramStage&) = delete;
    ProgramStage& operator=(const ProgramStage&) = delete;

    bool valid() const { return program_ != 0; }
    GLuint program() const { return program_; }
    const ShaderBlob& blob() const { return blob_; }
    const std::vector<DWORD>& function() const { return function_; }
    GLint hookLocation() const { return hookLocation_; }
    void freeGL();

private:
    ShaderBlob blob_;
    std::vector<DWORD> function_;
    GLuint program_ = 0;
    GLint hookLocation_ = -1;
};

class GLVertexShader final : public Counted<IDirect3DVertexShader9>, public DeviceObject {
public:
    GLVertexShader(GLDevice* device, const DWORD* function) : DeviceObject(device, false), stage_(device, function) {}
    ProgramStage& stage() { return stage_; }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return deviceOf(device); }
    HRESULT GetFunction(void* data, UINT* size) override;

private:
    void freeGL() override { stage_.freeGL(); }
    ProgramStage stage_;
};

class GLPixelShader final : public Counted<IDirect3DPixelShader9>, public DeviceObject {
public:
    GLPixelShader(GLDevice* device, const DWORD* function) : DeviceObject(device, false), stage_(device, function) {}
    ProgramStage& stage() { return stage_; }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return deviceOf(device); }
    HRESULT GetFunction(void* data, UINT* size) override;

private:
    void freeGL() override { stage_.freeGL(); }
    ProgramStage stage_;
};

HRESULT copyFunction(const std::vector<DWORD>& function, void* data, UINT* size);

// The storage behind a base texture of this back end, or null.
TextureStorage* storageOf(IDirect3DBaseTexture9* texture);

} // namespace d3d9gl
