/*
 * Implements the Direct3D 9 resource objects on OpenGL: textures, surfaces, vertex and index
 * buffers, vertex declarations and shader stages. Each DeviceObject registers with its GLDevice
 * when built and unregisters when destroyed; orphan() frees its GL state and detaches it from the
 * device. TextureStorage and BufferStorage keep a CPU memory copy that Lock hands out. On Unlock,
 * textures upload the level to GL at once, while buffers only record dirty ranges that a later
 * upload() sends. Texture interfaces and their level surfaces all forward to one TextureStorage by
 * face and level index; a standalone surface owns its storage instead.
 */
#include "GLResources.h"

#include "GLDevice.h"

#include <algorithm>
#include <cstring>

namespace d3d9gl {

// ---- DeviceObject ----------------------------------------------------------

DeviceObject::DeviceObject(GLDevice* device, bool defaultPool) : device_(device), defaultPool_(defaultPool)
{
    // The pool flag is stored so that the same value reaches removeObject in the destructor.
    device_->addObject(this, defaultPool_);
}

DeviceObject::~DeviceObject()
{
    // After orphan() device_ is null, so an orphaned object skips removeObject.
    if (device_) {
        device_->removeObject(this, defaultPool_);
    }
}

void DeviceObject::orphan()
{
    // freeGL runs while device_ is still set; afterwards makeCurrent does nothing and deviceOf
    // fails.
    freeGL();
    device_ = nullptr;
}

void DeviceObject::makeCurrent() const
{
    if (device_) {
        device_->makeCurrent();
    }
}

HRESULT DeviceObject::deviceOf(IDirect3DDevice9** device) const
{
    if (!device || !device_) {
        return D3DERR_INVALIDCALL;
    }
    // The returned device carries an added reference that the caller must Release.
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

// ---- TextureStorage ----------------------------------------------------------

namespace {

// Counts one level plus one per halving of the largest dimension until it reaches 1: 256x64x1
// gives 256,128,...,1, so 9 levels; 5 gives 5,2,1, so 3.
UINT fullChain(UINT width, UINT height, UINT depth)
{
    UINT levels = 1;
    for (UINT size = std::max({width, height, depth}); size > 1; size >>= 1) {
        ++levels;
    }
    return levels;
}

bool hasMemory(D3DPOOL pool, DWORD usage)
{
    // Render targets and depth-stencils get no CPU copy unless they are in system memory; every
    // other resource gets one.
    return (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) == 0 || pool == D3DPOOL_SYSTEMMEM;
}

bool hasGLTexture(D3DPOOL pool)
{
    // Buffers use this too: only default and managed pools get a GL object, and other pools stay
    // CPU-only.
    return pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED;
}

} // namespace

TextureStorage::TextureStorage(GLDevice* device, GLenum target, D3DFORMAT format, const FormatInfo* info, UINT width,
                               UINT height, UINT depth, UINT levels, DWORD usage, D3DPOOL pool)
    : device_(device), target_(target), format_(format), info_(info), width_(width), height_(height), depth_(depth),
      faces_(target == GL_TEXTURE_CUBE_MAP ? 6 : 1), usage_(usage), pool_(pool)
{
    // Depth counts toward the chain only for volume textures; 2D and cube textures ignore it.
    const UINT chain = fullChain(width, height, target == GL_TEXTURE_3D ? depth : 1);
    // With autogen mipmaps D3D sees only level 0. A request of 0 means the full chain, and larger
    // requests are clamped: 64x64 asking for 10 gets 7.
    levels_ = (usage & D3DUSAGE_AUTOGENMIPMAP) ? 1 : (levels == 0 ? chain : std::min(levels, chain));
}

TextureStorage::~TextureStorage()
{
    freeGL();
}

UINT TextureStorage::width(UINT level) const
{
    // Levels never shrink below 1: width 8 at level 5 gives 0, which becomes 1.
    return std::max(width_ >> level, 1u);
}

UINT TextureStorage::height(UINT level) const
{
    return std::max(height_ >> level, 1u);
}

UINT TextureStorage::depth(UINT level) const
{
    return target_ == GL_TEXTURE_3D ? std::max(depth_ >> level, 1u) : 1u;
}

size_t TextureStorage::levelBytes(UINT level) const
{
    // Row pitch and row count come from the format info, so the size follows the format's layout;
    // volume levels multiply by the slice count.
    return rowPitch(*info_, width(level)) * rowCount(*info_, height(level)) * depth(level);
}

bool TextureStorage::create()
{
    if (hasMemory(pool_, usage_)) {
        // Slots are laid out face-major, at face * levels_ + level, the same index lock and unlock
        // compute.
        memory_.resize(static_cast<size_t>(faces_) * levels_);
        for (UINT face = 0; face < faces_; ++face) {
            for (UINT level = 0; level < levels_; ++level) {
                memory(face, level).assign(levelBytes(level), 0);
            }
        }
    }
    // Lock state is sized even without a memory copy, but lock rejects such textures because
    // memory_ is empty.
    lockFlags_.assign(static_cast<size_t>(faces_) * levels_, 0);
    locked_.assign(static_cast<size_t>(faces_) * levels_, false);
    if (!hasGLTexture(pool_)) {
        return true;
    }
    // GL calls need the device's context current.
    device_->makeCurrent();
    glCreateTextures(target_, 1, &name_);
    // With autogen, GL allocates the full chain even though D3D sees one level, so
    // glGenerateTextureMipmap has levels to fill.
    const GLsizei glLevels = static_cast<GLsizei>((usage_ & D3DUSAGE_AUTOGENMIPMAP)
                                                      ? fullChain(width_, height_, depth(0))
                                                      : levels_);
    if (target_ == GL_TEXTURE_3D) {
        glTextureStorage3D(name_, glLevels, info_->internalFormat, GLsizei(width_), GLsizei(height_), GLsizei(depth_));
    } else {
        glTextureStorage2D(name_, glLevels, info_->internalFormat, GLsizei(width_), GLsizei(height_));
    }
    // Depth formats get no swizzle.
    if (info_->upload != Upload::Depth) {
        glTextureParameteriv(name_, GL_TEXTURE_SWIZZLE_RGBA, info_->swizzle);
    }
    // Caps sampling at the last allocated level.
    glTextureParameteri(name_, GL_TEXTURE_MAX_LEVEL, glLevels - 1);
    if (glGetError() != GL_NO_ERROR) {
        // On a GL error the texture is deleted, so name_ is 0 and later uploads and reads are
        // skipped.
        freeGL();
        return false;
    }
    return true;
}

void TextureStorage::freeGL()
{
    // Resetting name_ makes repeat calls, such as the destructor after orphan(), do nothing.
    if (name_ != 0) {
        device_->makeCurrent();
        glDeleteTextures(1, &name_);
        name_ = 0;
    }
}

HRESULT TextureStorage::lock(UINT face, UINT level, const D3DBOX* box, DWORD flags, void** bits, INT* pitch,
                             INT* slicePitch)
{
    // Locking needs the CPU copy, so GL-only render targets and depth-stencils cannot be locked.
    if (!bits || !hasLevel(face, level) || memory_.empty()) {
        return D3DERR_INVALIDCALL;
    }
    const size_t index = static_cast<size_t>(face) * levels_ + level;
    // Each level can hold one lock at a time; a second lock fails until unlock.
    if (locked_[index]) {
        return D3DERR_INVALIDCALL;
    }
    const size_t rowBytes = rowPitch(*info_, width(level));
    const size_t sliceBytes = rowBytes * rowCount(*info_, height(level));
    size_t offset = 0;
    if (box) {
        if (box->Left >= box->Right || box->Top >= box->Bottom || box->Front >= box->Back ||
            box->Right > width(level) || box->Bottom > height(level) || box->Back > depth(level)) {
            return D3DERR_INVALIDCALL;
        }
        const UINT block = isCompressed(*info_) ? 4 : 1;
        // Compressed formats address whole 4x4 blocks, so texel coordinates are divided by 4. An
        // uncompressed box with Left 3, Top 2, Front 1 gives sliceBytes + 2*rowBytes +
        // 3*bytesPerTexel.
        offset = box->Front * sliceBytes + (box->Top / block) * rowBytes +
                 (box->Left / block) * static_cast<size_t>(info_->bytesPerTexel);
    }
    *bits = memory(face, level).data() + offset;
    if (pitch) {
        *pitch = static_cast<INT>(rowBytes);
    }
    if (slicePitch) {
        *slicePitch = static_cast<INT>(sliceBytes);
    }
    locked_[index] = true;
    // The flags are kept so unlock can skip the upload for read-only locks.
    lockFlags_[index] = flags;
    return D3D_OK;
}

HRESULT TextureStorage::unlock(UINT face, UINT level)
{
    if (!hasLevel(face, level) || memory_.empty()) {
        return D3DERR_INVALIDCALL;
    }
    const size_t index = static_cast<size_t>(face) * levels_ + level;
    if (!locked_[index]) {
        return D3DERR_INVALIDCALL;
    }
    locked_[index] = false;
    // The whole level is uploaded again, not just the locked box; CPU-only pools have no name_ and
    // skip it.
    if ((lockFlags_[index] & D3DLOCK_READONLY) == 0 && name_ != 0) {
        upload(face, level);
    }
    return D3D_OK;
}

void TextureStorage::upload(UINT face, UINT level)
{
    device_->makeCurrent();
    const std::vector<uint8_t>& source = memory(face, level);
    const GLsizei w = GLsizei(width(level));
    const GLsizei h = GLsizei(height(level));
    // For cube maps the face is passed as layer z with depth 1 to the 3D call; volumes use z 0 and
    // their full depth.
    const GLsizei d = GLsizei(target_ == GL_TEXTURE_CUBE_MAP ? 1 : depth(level));
    const GLint z = target_ == GL_TEXTURE_CUBE_MAP ? GLint(face) : 0;
    const bool layered = target_ != GL_TEXTURE_2D;
    // Alignment 1 and row length 0 make GL read rows packed one after another, with no padding of
    // its own.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (isCompressed(*info_)) {
        if (layered) {
            glCompressedTextureSubImage3D(name_, GLint(level), 0, 0, z, w, h, d, info_->internalFormat,
                                          GLsizei(source.size()), source.data());
        } else {
            glCompressedTextureSubImage2D(name_, GLint(level), 0, 0, w, h, info_->internalFormat,
                                          GLsizei(source.size()), source.data());
        }
    } else {
        std::vector<uint8_t> converted;
        const void* pixels = source.data();
        const size_t texels = static_cast<size_t>(w) * h * d;
        const size_t rowBytes = rowPitch(*info_, width(level));
        // Formats GL cannot take as stored are expanded into a temporary buffer of 4 bytes per
        // texel.
        if (info_->upload == Upload::ToRGBA8 || info_->upload == Upload::Palette) {
            converted.resize(texels * 4);
            // Palette formats read the device's palette as it is when upload runs.
            const auto& palette = device_->currentPalette();
            // Rows are walked across all slices (h*d of them): source rows are rowBytes apart and
            // output rows w*4 bytes apart.
            for (size_t row = 0; row < static_cast<size_t>(h) * d; ++row) {
                const uint8_t* in = source.data() + row * rowBytes;
                uint8_t* out = converted.data() + row * static_cast<size_t>(w) * 4;
                if (info_->upload == Upload::ToRGBA8) {
                    convertRowToRGBA8(*info_, in, out, UINT(w));
                    continue;
                }
                for (GLsizei x = 0; x < w; ++x) {
                    // Each source byte is a palette index, and peFlags supplies the alpha byte.
                    const PALETTEENTRY& entry = palette[in[x]];
                    out[4 * x + 0] = entry.peRed;
                    out[4 * x + 1] = entry.peGreen;
                    out[4 * x + 2] = entry.peBlue;
                    out[4 * x + 3] = entry.peFlags;
                }
            }
            pixels = converted.data();
        } else if (info_->upload == Upload::ToFloat) {
            // 16 bytes per texel hold four floats.
            converted.resize(texels * 16);
            for (size_t row = 0; row < static_cast<size_t>(h) * d; ++row) {
                convertRowToFloat(*info_, source.data() + row * rowBytes,
                                  reinterpret_cast<float*>(converted.data()) + row * static_cast<size_t>(w) * 4,
                                  UINT(w));
            }
            pixels = converted.data();
        }
        if (layered) {
            glTextureSubImage3D(name_, GLint(level), 0, 0, z, w, h, d, info_->glFormat, info_->glType, pixels);
        } else {
            glTextureSubImage2D(name_, GLint(level), 0, 0, w, h, info_->glFormat, info_->glType, pixels);
        }
    }
    // The derived levels are rebuilt from level 0 each time it changes.
    if (level == 0 && (usage_ & D3DUSAGE_AUTOGENMIPMAP)) {
        glGenerateTextureMipmap(name_);
    }
}

bool TextureStorage::readLevel(UINT face, UINT level, std::vector<uint8_t>& out) const
{
    // Only Direct formats can be read back, because the GL copy of the others holds converted
    // texels whose layout would not match levelBytes.
    if (name_ == 0 || face >= faces_ || info_->upload != Upload::Direct) {
        return false;
    }
    device_->makeCurrent();
    out.assign(levelBytes(level), 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    const GLint z = target_ == GL_TEXTURE_CUBE_MAP ? GLint(face) : 0;
    glGetTextureSubImage(name_, GLint(level), 0, 0, z, GLsizei(width(level)), GLsizei(height(level)),
                         GLsizei(target_ == GL_TEXTURE_CUBE_MAP ? 1 : depth(level)), info_->glFormat, info_->glType,
                         GLsizei(out.size()), out.data());
    return glGetError() == GL_NO_ERROR;
}

void TextureStorage::prepareForSampling()
{
    // The mip chain is rebuilt at most once after rendering; clearing rendered_ stops repeat work
    // on later samples.
    if (rendered_ && name_ != 0 && (usage_ & D3DUSAGE_AUTOGENMIPMAP)) {
        glGenerateTextureMipmap(name_);
    }
    rendered_ = false;
}

// ---- Textures ----------------------------------------------------------------

namespace {

void describeLevel(const TextureStorage& s, UINT level, D3DSURFACE_DESC* desc, D3DRESOURCETYPE type)
{
    desc->Format = s.format();
    desc->Type = type;
    desc->Usage = s.usage();
    desc->Pool = s.pool();
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = s.width(level);
    desc->Height = s.height(level);
}

D3DBOX boxFromRect(const RECT* rect)
{
    // A rect becomes a single-slice box, Front 0 and Back 1.
    return D3DBOX{UINT(rect->left), UINT(rect->top), UINT(rect->right), UINT(rect->bottom), 0, 1};
}

bool validRect(const RECT* rect)
{
    // A null rect means the whole level; negative edges are rejected before the UINT cast, where
    // they would wrap to huge values.
    return !rect || (rect->left >= 0 && rect->top >= 0 && rect->right >= 0 && rect->bottom >= 0);
}

HRESULT lockRect(TextureStorage& storage, UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                 DWORD flags)
{
    if (!locked || !validRect(rect)) {
        return D3DERR_INVALIDCALL;
    }
    // The empty box is only a placeholder; with no rect, lock gets nullptr and maps the whole
    // level.
    const D3DBOX box = rect ? boxFromRect(rect) : D3DBOX{};
    return storage.lock(face, level, rect ? &box : nullptr, flags, &locked->pBits, &locked->Pitch, nullptr);
}

} // namespace

template <typename Interface, D3DRESOURCETYPE Type>
void GLTextureObject<Interface, Type>::generateMipmaps()
{
    makeCurrent();
    // Marking the texture rendered makes prepareForSampling rebuild the chain even if nothing was
    // rendered.
    storage_->markRendered();
    storage_->prepareForSampling();
}

template <typename Interface, D3DRESOURCETYPE Type>
HRESULT GLTextureObject<Interface, Type>::describeSurfaceLevel(UINT level, D3DSURFACE_DESC* desc) const
{
    // Every face has the same levels, so face 0 is enough for the check.
    if (!desc || !storage_->hasLevel(0, level)) {
        return D3DERR_INVALIDCALL;
    }
    describeLevel(*storage_, level, desc, D3DRTYPE_SURFACE);
    return D3D_OK;
}

template <typename Interface, D3DRESOURCETYPE Type>
HRESULT GLTextureObject<Interface, Type>::levelSurface(UINT face, UINT level, IDirect3DSurface9** surface)
{
    if (!surface || !storage_->hasLevel(face, level) || !device_) {
        return D3DERR_INVALIDCALL;
    }
    *surface = new GLSurface(device_, this, storage_, face, level);
    return D3D_OK;
}

// These templates are defined in this file, so each interface used elsewhere is instantiated here.
template class GLTextureObject<IDirect3DTexture9, D3DRTYPE_TEXTURE>;
template class GLTextureObject<IDirect3DCubeTexture9, D3DRTYPE_CUBETEXTURE>;
template class GLTextureObject<IDirect3DVolumeTexture9, D3DRTYPE_VOLUMETEXTURE>;

HRESULT GLTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
    return levelSurface(0, level, surface);
}

HRESULT GLTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    return lockRect(*storage_, 0, level, locked, rect, flags);
}

HRESULT GLTexture::UnlockRect(UINT level)
{
    return storage_->unlock(0, level);
}

HRESULT GLCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface)
{
    return levelSurface(face, level, surface);
}

HRESULT GLCubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                DWORD flags)
{
    return lockRect(*storage_, face, level, locked, rect, flags);
}

HRESULT GLCubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level)
{
    return storage_->unlock(face, level);
}

HRESULT GLVolumeTexture::GetLevelDesc(UINT level, D3DVOLUME_DESC* desc)
{
    if (!desc || !storage_->hasLevel(0, level)) {
        return D3DERR_INVALIDCALL;
    }
    desc->Format = storage_->format();
    desc->Type = D3DRTYPE_VOLUME;
    desc->Usage = storage_->usage();
    desc->Pool = storage_->pool();
    desc->Width = storage_->width(level);
    desc->Height = storage_->height(level);
    desc->Depth = storage_->depth(level);
    return D3D_OK;
}

HRESULT GLVolumeTexture::LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags)
{
    if (!locked) {
        return D3DERR_INVALIDCALL;
    }
    // The box goes straight to lock, which checks it; a null box locks the whole level.
    return storage_->lock(0, level, box, flags, &locked->pBits, &locked->RowPitch, &locked->SlicePitch);
}

HRESULT GLVolumeTexture::UnlockBox(UINT level)
{
    return storage_->unlock(0, level);
}

// ---- Surfaces ----------------------------------------------------------------

GLSurface::GLSurface(GLDevice* device, IUnknown* container, TextureStorage* storage, UINT face, UINT level)
    : DeviceObject(device, false), container_(container), storage_(storage), ownsStorage_(false), face_(face),
      level_(level)
{
    // The container stays alive while the surface exists and is released in the destructor.
    container_->AddRef();
}

// A standalone surface owns its storage and registers as default-pool only when that storage is in
// D3DPOOL_DEFAULT.
GLSurface::GLSurface(GLDevice* device, TextureStorage* ownStorage)
    : DeviceObject(device, ownStorage->pool() == D3DPOOL_DEFAULT), container_(nullptr), storage_(ownStorage),
      ownsStorage_(true), face_(0), level_(0)
{
}

GLSurface::~GLSurface()
{
    if (ownsStorage_) {
        delete storage_;
    }
    if (container_) {
        container_->Release();
    }
}

void GLSurface::freeGL()
{
    // Level surfaces leave GL cleanup of the shared storage to their texture.
    if (ownsStorage_) {
        storage_->freeGL();
    }
}

HRESULT GLSurface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    describeLevel(*storage_, level_, desc, D3DRTYPE_SURFACE);
    return D3D_OK;
}

HRESULT GLSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    return lockRect(*storage_, face_, level_, locked, rect, flags);
}

HRESULT GLSurface::UnlockRect()
{
    return storage_->unlock(face_, level_);
}

// ---- Buffers -----------------------------------------------------------------

BufferStorage::BufferStorage(GLDevice* device, UINT size, DWORD usage, D3DPOOL pool)
    : device_(device), usage_(usage), pool_(pool), memory_(size, 0)
{
}

BufferStorage::~BufferStorage()
{
    freeGL();
}

bool BufferStorage::create()
{
    if (!hasGLTexture(pool_)) {
        return true;
    }
    device_->makeCurrent();
    glCreateBuffers(1, &name_);
    // Initial GL contents come from the memory copy, which is zero-filled when the object is
    // built.
    glNamedBufferData(name_, GLsizeiptr(memory_.size()), memory_.data(),
                      (usage_ & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    return glGetError() == GL_NO_ERROR;
}

void BufferStorage::freeGL()
{
    if (name_ != 0) {
        device_->makeCurrent();
        glDeleteBuffers(1, &name_);
        name_ = 0;
    }
}

HRESULT BufferStorage::lock(UINT offset, UINT size, void** data, DWORD flags)
{
    // Each buffer takes one lock at a time. An offset equal to the size passes, and then size
    // resolves to 0.
    if (!data || locked_ || offset > memory_.size()) {
        return D3DERR_INVALIDCALL;
    }
    if (size == 0) {
        // Size 0 means to the end: a 1024-byte buffer locked at offset 256 spans 768 bytes.
        size = static_cast<UINT>(memory_.size()) - offset;
    }
    // Comparing against size() - offset avoids the overflow offset + size could cause.
    if (size > memory_.size() - offset) {
        return D3DERR_INVALIDCALL;
    }
    locked_ = true;
    lockOffset_ = offset;
    lockSize_ = size;
    lockFlags_ = flags;
    *data = memory_.data() + offset;
    return D3D_OK;
}

HRESULT BufferStorage::unlock()
{
    if (!locked_) {
        return D3DERR_INVALIDCALL;
    }
    locked_ = false;
    if (name_ == 0 || (lockFlags_ & D3DLOCK_READONLY) || lockSize_ == 0) {
        return D3D_OK;
    }
    if (lockFlags_ & D3DLOCK_DISCARD) {
        // Queued draws keep the old contents; what later draws read of the
        // buffer comes again from the memory copy.
        device_->makeCurrent();
        glInvalidateBufferData(name_);
        dirty_.clear();
        // The invalidated GL store has undefined contents, so the whole buffer is marked dirty.
        dirty_.add(0, memory_.size());
        return D3D_OK;
    }
    // Only the locked span is recorded, in 64 bits so the sum cannot wrap; the GL copy changes
    // only when upload() runs.
    dirty_.add(lockOffset_, uint64_t(lockOffset_) + lockSize_);
    return D3D_OK;
}

void BufferStorage::upload(uint64_t begin, uint64_t end)
{
    if (name_ == 0) {
        return;
    }
    // End is clamped to the buffer size, and each dirty span dirty_ passes in is copied from
    // memory. Unlike unlock, this calls no makeCurrent, so the caller must have the context
    // current.
    dirty_.take(begin, std::min<uint64_t>(end, memory_.size()), [this](uint64_t from, uint64_t to) {
        glNamedBufferSubData(name_, GLintptr(from), GLsizeiptr(to - from), memory_.data() + from);
    });
}

GLVertexBuffer::GLVertexBuffer(GLDevice* device, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool)
    : GLBufferObject(device, size, usage, pool), fvf_(fvf)
{
}

HRESULT GLVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, storage_.usage(), storage_.pool(), storage_.size(), fvf_};
    return D3D_OK;
}

GLIndexBuffer::GLIndexBuffer(GLDevice* device, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : GLBufferObject(device, size, usage, pool), format_(format)
{
}

HRESULT GLIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = {format_, D3DRTYPE_INDEXBUFFER, storage_.usage(), storage_.pool(), storage_.size()};
    return D3D_OK;
}

// ---- Declarations and programs ------------------------------------------------

GLVertexDeclaration::GLVertexDeclaration(GLDevice* device, std::vector<D3DVERTEXELEMENT9> elements)
    : DeviceObject(device, false), elements_(std::move(elements))
{
}

HRESULT GLVertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count)
{
    if (!count) {
        return D3DERR_INVALIDCALL;
    }
    // With null elements only the count is returned; otherwise the caller's array must hold count
    // entries.
    if (elements) {
        std::copy(elements_.begin(), elements_.end(), elements);
    }
    *count = static_cast<UINT>(elements_.size());
    return D3D_OK;
}

ProgramStage::ProgramStage(GLDevice* device, const DWORD* function)
{
    // The blob size is measured with a bound of SIZE_MAX / sizeof(DWORD) words; a size of 0 or a
    // failed decode leaves program_ at 0.
    const size_t words = shaderBlobSize(function, SIZE_MAX / sizeof(DWORD));
    if (words == 0 || !decodeShaderBlob(function, words, blob_)) {
        return;
    }
    // The raw tokens are kept so GetFunction can return them.
    function_.assign(function, function + words);
    device->makeCurrent();
    const bool vertex = isVertexShaderVersion(blob_.version);
    const char* text = blob_.glsl.c_str();
    // This compiles and links a separable single-stage program, so the link status also reflects
    // compile failure.
    const GLuint program = glCreateShaderProgramv(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, 1, &text);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(program);
        return;
    }
    program_ = program;
    // Vertex stages look up the pixel-offset uniform and pixel stages the alpha-test uniform; the
    // location is -1 when the GLSL does not declare it.
    hookLocation_ = glGetUniformLocation(program_, vertex ? kPixelOffsetUniform : kAlphaTestUniform);
}

// The destructor leaves program_ alone; the program is released only through freeGL.
ProgramStage::~ProgramStage() = default;

void ProgramStage::freeGL()
{
    // No makeCurrent here, so the caller must have the right context current.
    if (program_ != 0) {
        glDeleteProgram(program_);
        program_ = 0;
    }
}

template <typename Interface>
HRESULT GLShader<Interface>::GetFunction(void* data, UINT* size)
{
    if (!size) {
        return D3DERR_INVALIDCALL;
    }
    const std::vector<DWORD>& function = stage_.function();
    const UINT bytes = static_cast<UINT>(function.size() * sizeof(DWORD));
    if (data) {
        // A buffer that is too small fails without writing; with null data only the byte size is
        // reported.
        if (*size < bytes) {
            return D3DERR_INVALIDCALL;
        }
        std::memcpy(data, function.data(), bytes);
    }
    *size = bytes;
    return D3D_OK;
}

template class GLShader<IDirect3DVertexShader9>;
template class GLShader<IDirect3DPixelShader9>;

TextureStorage* storageOf(IDirect3DBaseTexture9* texture)
{
    if (!texture) {
        return nullptr;
    }
    // GetType picks the concrete class for the static_cast, so the texture must be one of this
    // file's texture classes.
    switch (texture->GetType()) {
    case D3DRTYPE_TEXTURE:
        return &static_cast<GLTexture*>(texture)->storage();
    case D3DRTYPE_CUBETEXTURE:
        return &static_cast<GLCubeTexture*>(texture)->storage();
    case D3DRTYPE_VOLUMETEXTURE:
        return &static_cast<GLVolumeTexture*>(texture)->storage();
    default:
        return nullptr;
    }
}

} // namespace d3d9gl
