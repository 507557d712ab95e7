// Resources of the OpenGL back end.
#pragma once

#include "DirtyRanges.h"
#include "FormatInfo.h"
#include "ResourceDefaults.h"
#include "d3d9.h"
#include "d3d9shaderblob.h"

#include <GL/glcorearb.h>

#include <cstdint>
#include <vector>

namespace d3d9gl {

class GLDevice;

// Everything a device creates; the device frees the OpenGL side of what is
// still alive when it goes away first.
class DeviceObject {
public:
    // Subclasses pass true when their resource lives in D3DPOOL_DEFAULT. Shaders always pass
    // false.
    DeviceObject(GLDevice* device, bool defaultPool);
    virtual ~DeviceObject();
    DeviceObject(const DeviceObject&) = delete;
    DeviceObject& operator=(const DeviceObject&) = delete;

    GLDevice* owner() const { return device_; }
    void orphan();
    HRESULT deviceOf(IDirect3DDevice9** device) const;

protected:
    // Does nothing here. Texture, buffer and shader subclasses override it and pass the call on to
    // their storage or program stage, which holds the OpenGL objects.
    virtual void freeGL() {}
    // GLShader's destructor calls this just before freeing its program, so the deletion is issued
    // with this device's context selected.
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

    // The OpenGL texture is made here rather than in the constructor, and failure is reported as
    // false.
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
    // memory() indexes without any check, so a face and level should pass this test before being
    // used there.
    bool hasLevel(UINT face, UINT level) const { return face < faces_ && level < levels_; }

    HRESULT lock(UINT face, UINT level, const D3DBOX* box, DWORD flags, void** bits, INT* pitch, INT* slicePitch);
    HRESULT unlock(UINT face, UINT level);
    // Reads a level of a render target into memory laid out like a locked level.
    bool readLevel(UINT face, UINT level, std::vector<uint8_t>& out) const;
    // Entries are face-major at face * levels_ + level. For example, with 4 levels, face 2 level 1
    // is entry 9.
    std::vector<uint8_t>& memory(UINT face, UINT level) { return memory_[face * levels_ + level]; }

    // Only sets rendered_. Nothing in this header clears it again.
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
    // Starts at 0, which OpenGL never uses as a texture name.
    GLuint name_ = 0;
    // One byte vector per face and level, in the face-major order that memory() uses.
    std::vector<std::vector<uint8_t>> memory_;
    std::vector<DWORD> lockFlags_;
    std::vector<bool> locked_;
    bool rendered_ = false;
};

// A texture over storage of its own, which it frees when it goes away.
template <typename Interface, D3DRESOURCETYPE Type>
class GLTextureObject : public TextureDefaults<Interface, Type>, public DeviceObject {
public:
    // Takes ownership of storage, which the destructor deletes. The default-pool flag follows the
    // storage's own pool.
    GLTextureObject(GLDevice* device, TextureStorage* storage)
        : DeviceObject(device, storage->pool() == D3DPOOL_DEFAULT), storage_(storage)
    {
    }
    ~GLTextureObject() override { delete storage_; }
    TextureStorage& storage() { return *storage_; }

    HRESULT GetDevice(IDirect3DDevice9** device) override { return deviceOf(device); }
    DWORD GetLevelCount() override { return storage_->levelCount(); }

protected:
    // Rebuilds the mip-maps of a rendered top level.
    void generateMipmaps();
    HRESULT describeSurfaceLevel(UINT level, D3DSURFACE_DESC* desc) const;
    // A surface holding a reference to this texture.
    HRESULT levelSurface(UINT face, UINT level, IDirect3DSurface9** surface);

    // Never null once constructed, since the constructor already dereferences it to read the pool.
    TextureStorage* storage_;

private:
    // Forwards to the owned storage, which holds the OpenGL texture.
    void freeGL() override { storage_->freeGL(); }
};

class GLTexture final : public GLTextureObject<IDirect3DTexture9, D3DRTYPE_TEXTURE> {
public:
    using GLTextureObject::GLTextureObject;

    void GenerateMipSubLevels() override { generateMipmaps(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override { return describeSurfaceLevel(level, desc); }
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    // Accepted and ignored: returns D3D_OK for any rectangle, including null.
    HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }
};

class GLCubeTexture final : public GLTextureObject<IDirect3DCubeTexture9, D3DRTYPE_CUBETEXTURE> {
public:
    using GLTextureObject::GLTextureObject;

    void GenerateMipSubLevels() override { generateMipmaps(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override { return describeSurfaceLevel(level, desc); }
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
    // Same as the 2D case: any rectangle on any face is accepted and ignored.
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES, const RECT*) override { return D3D_OK; }
};

class GLVolumeTexture final : public GLTextureObject<IDirect3DVolumeTexture9, D3DRTYPE_VOLUMETEXTURE> {
public:
    using GLTextureObject::GLTextureObject;

    // Unlike the 2D and cube kinds, a volume texture does nothing when asked to regenerate its
    // mip-maps.
    void GenerateMipSubLevels() override {}
    HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) override;
    HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) override;
    HRESULT UnlockBox(UINT level) override;
    HRESULT AddDirtyBox(const D3DBOX*) override { return D3D_OK; }
};

// A level of a texture (holding a reference to it) or a surface of its own.
class GLSurface final : public ResourceDefaults<IDirect3DSurface9, D3DRTYPE_SURFACE>, public DeviceObject {
public:
    // face and level select which entry of the shared storage this surface describes and locks.
    GLSurface(GLDevice* device, IUnknown* container, TextureStorage* storage, UINT face, UINT level);
    GLSurface(GLDevice* device, TextureStorage* ownStorage);
    ~GLSurface() override;

    TextureStorage& storage() { return *storage_; }
    UINT face() const { return face_; }
    UINT level() const { return level_; }

    HRESULT GetDevice(IDirect3DDevice9** device) override { return deviceOf(device); }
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

// A buffer's memory copy and its OpenGL buffer. Unlocking only notes what
// changed; a draw uploads the changed bytes it reads.
class BufferStorage {
public:
    BufferStorage(GLDevice* device, UINT size, DWORD usage, D3DPOOL pool);
    ~BufferStorage();
    BufferStorage(const BufferStorage&) = delete;
    BufferStorage& operator=(const BufferStorage&) = delete;

    // The OpenGL buffer is made here rather than in the constructor, and success is reported as a
    // bool.
    bool create();
    void freeGL();
    HRESULT lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT unlock();
    // Brings [begin, end) of the OpenGL buffer up to date; the context is current.
    void upload(uint64_t begin, uint64_t end);
    // True while dirty_ holds ranges that unlocks have noted.
    bool hasChanges() const { return !dirty_.empty(); }
    GLuint name() const { return name_; }
    // The memory copy spans the whole buffer, so its length is the buffer's size. The cast back to
    // UINT cannot lose bits for a size that came in as UINT.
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
    DirtyRanges dirty_;
    bool locked_ = false;
    // The open lock's range and flags, kept between lock and unlock.
    UINT lockOffset_ = 0;
    UINT lockSize_ = 0;
    DWORD lockFlags_ = 0;
};

// A vertex or index buffer over its storage.
template <typename Interface, D3DRESOURCETYPE Type>
class GLBufferObject : public ResourceDefaults<Interface, Type>, public DeviceObject {
public:
    // The storage is a member built from the same size, usage and pool, so it lives exactly as
    // long as this buffer object.
    GLBufferObject(GLDevice* device, UINT size, DWORD usage, D3DPOOL pool)
        : DeviceObject(device, pool == D3DPOOL_DEFAULT), storage_(device, size, usage, pool)
    {
    }
    BufferStorage& storage() { return storage_; }

    HRESULT GetDevice(IDirect3DDevice9** device) override { return deviceOf(device); }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        return storage_.lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return storage_.unlock(); }

protected:
    BufferStorage storage_;

private:
    // Forwards to the member storage, which holds the OpenGL buffer.
    void freeGL() override { storage_.freeGL(); }
};

class GLVertexBuffer final : public GLBufferObject<IDirect3DVertexBuffer9, D3DRTYPE_VERTEXBUFFER> {
public:
    GLVertexBuffer(GLDevice* device, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool);
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

private:
    DWORD fvf_;
};

class GLIndexBuffer final : public GLBufferObject<IDirect3DIndexBuffer9, D3DRTYPE_INDEXBUFFER> {
public:
    GLIndexBuffer(GLDevice* device, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    D3DFORMAT format() const { return format_; }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

private:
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

    // A program name of 0 means the stage has no program, because OpenGL never hands out 0 as a
    // program name.
    bool valid() const { return program_ != 0; }
    GLuint program() const { return program_; }
    const ShaderBlob& blob() const { return blob_; }
    const std::vector<DWORD>& function() const { return function_; }
    // -1 is OpenGL's value for "no uniform location", and it stays the value unless a location is
    // stored.
    GLint hookLocation() const { return hookLocation_; }
    void freeGL();

private:
    ShaderBlob blob_;
    std::vector<DWORD> function_;
    GLuint program_ = 0;
    GLint hookLocation_ = -1;
};

// A vertex or pixel shader over its program stage.
template <typename Interface>
class GLShader final : public Counted<Interface>, public DeviceObject {
public:
    // The default-pool flag is false, so shaders are never counted as default-pool resources.
    GLShader(GLDevice* device, const DWORD* function) : DeviceObject(device, false), stage_(device, function) {}
    // The program goes with the last reference (an orphaned shader freed it
    // when its device went).
    ~GLShader() override
    {
        // The last Release can come at any time, so the device's context is selected before the
        // program is deleted.
        makeCurrent();
        stage_.freeGL();
    }
    ProgramStage& stage() { return stage_; }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return deviceOf(device); }
    HRESULT GetFunction(void* data, UINT* size) override;

private:
    void freeGL() override { stage_.freeGL(); }
    ProgramStage stage_;
};

using GLVertexShader = GLShader<IDirect3DVertexShader9>;
using GLPixelShader = GLShader<IDirect3DPixelShader9>;

// The storage behind a base texture of this back end, or null.
TextureStorage* storageOf(IDirect3DBaseTexture9* texture);

} // namespace d3d9gl
