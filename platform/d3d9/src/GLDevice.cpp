/*
 * Implements the Direct3D 9 device on OpenGL: GLDevice keeps the Direct3D state in its own fields
 * and only raises dirty flags (states, samplers, program, vertex input, framebuffer, and one per
 * constant file), so the state reaches OpenGL later. create makes an EGL context, and initialise
 * then builds the fixed OpenGL objects and the back buffer; Reset reuses createBackBuffer to apply
 * new present parameters. Each resource creator checks its arguments and the memory budget before
 * allocating, and hands out the object only when its storage was created. Present copies the back
 * buffer to CPU memory and gives it to the window's presenter. Device loss is simulated by
 * simulateLoss, TestCooperativeLevel and Reset, which step loss_ through Lost, NotReset and None.
 */
#include "GLDevice.h"

#include "Capabilities.h"
#include "Presenters.h"

#include <algorithm>
#include <cstring>

namespace d3d9gl {

namespace {

// The largest width, height or depth accepted for any texture, surface or back buffer; a larger
// request fails before anything is allocated.
constexpr UINT kMaxTextureSize = 8192;
// The largest vertex or index buffer length in bytes, 256 MiB, which is 268435456.
constexpr UINT kMaxBufferSize = 256u << 20;

// Maps a Direct3D resource type to the OpenGL texture target; every type other than cube and
// volume, including plain surfaces, becomes GL_TEXTURE_2D.
GLenum textureTarget(D3DRESOURCETYPE type)
{
    switch (type) {
    case D3DRTYPE_CUBETEXTURE:
        return GL_TEXTURE_CUBE_MAP;
    case D3DRTYPE_VOLUMETEXTURE:
        return GL_TEXTURE_3D;
    default:
        return GL_TEXTURE_2D;
    }
}

// Returns the bit pattern of a float so that float render states can be stored in the DWORD array;
// memcpy is the defined way in C++ to reinterpret the bytes. floatBits(1.0f) gives 0x3F800000.
uint32_t floatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

} // namespace

// The context must exist before the device is built, because initialise issues OpenGL calls at
// once. The failure text from EglContext::create is not passed on, and the caller only sees
// nullptr.
GLDevice* GLDevice::create(IDirect3D9* direct3d, HWND window, D3DPRESENT_PARAMETERS* parameters)
{
    std::string failure;
    std::unique_ptr<EglContext> context = EglContext::create(failure);
    if (!context) {
        return nullptr;
    }
    auto* device = new GLDevice(direct3d, std::move(context));
    // A device that fails initialise is given up through Release, the same path as any other
    // reference, so the destructor frees whatever OpenGL objects were already made.
    if (!device->initialise(window, parameters)) {
        device->Release();
        return nullptr;
    }
    return device;
}

GLDevice::GLDevice(IDirect3D9* direct3d, std::unique_ptr<EglContext> context)
    : direct3d_(direct3d), context_(std::move(context))
{
    // The device holds its own reference on the Direct3D object, which GetDirect3D hands out and
    // the destructor releases.
    if (direct3d_) {
        direct3d_->AddRef();
    }
}

bool GLDevice::initialise(HWND window, D3DPRESENT_PARAMETERS* parameters)
{
    // The context has to be current before any of the OpenGL objects below are created, because
    // they belong to it.
    makeCurrent();
    window_ = parameters->hDeviceWindow ? parameters->hDeviceWindow : window;
    // Row 0 stays on top: the vertex programs turn y over themselves (the
    // pixel-offset hook). With the origin at the lower left, OpenGL's
    // tie-break for a pixel centre on an edge then covers the centre on a
    // top or left edge and leaves it on a bottom or right one, as Direct3D
    // does; with the upper-left origin it covers bottom edges instead.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glCreateFramebuffers(1, &framebuffer_);
    glCreateVertexArrays(1, &vertexArray_);
    glCreateProgramPipelines(1, &pipeline_);
    // One sampler object is created for every entry of samplers_ in a single call.
    glCreateSamplers(GLsizei(samplers_.size()), samplers_.data());
    // Each constant file gets a uniform buffer as large as its whole words array, so a later
    // upload of any register range fits inside it.
    for (RegisterFile* file : {&vertexConstants_, &pixelConstants_}) {
        glCreateBuffers(1, &file->buffer);
        glNamedBufferData(file->buffer, GLsizeiptr(sizeof(file->words)), nullptr, GL_DYNAMIC_DRAW);
    }
    // The uniform buffers, the vertex array and the pipeline are bound once here and are never
    // rebound in this file, so later code only has to change their contents.
    glBindBufferBase(GL_UNIFORM_BUFFER, kVertexConstantBinding, vertexConstants_.buffer);
    glBindBufferBase(GL_UNIFORM_BUFFER, kPixelConstantBinding, pixelConstants_.buffer);
    glBindVertexArray(vertexArray_);
    glBindProgramPipeline(pipeline_);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // The default states come before the back buffer, because createBackBuffer sets the viewport
    // and scissor that setDefaultStates leaves alone.
    setDefaultStates();
    // glGetError reports any error from all of the setup above, so a failed OpenGL call anywhere
    // in initialise fails creation.
    return createBackBuffer(parameters) && glGetError() == GL_NO_ERROR;
}

GLDevice::~GLDevice()
{
    // The context is made current first, so that the deletions below act on this device's objects.
    makeCurrent();
    // Bindings are dropped before the back buffer and depth surface are released, so that the
    // bound slots no longer refer to them.
    releaseBindings();
    if (backBuffer_) {
        backBuffer_->Release();
    }
    if (autoDepth_) {
        autoDepth_->Release();
    }
    // The loop walks a copy of the set, so it stays valid even if orphaning an object changes
    // objects_.
    for (DeviceObject* object : std::set<DeviceObject*>(objects_)) {
        object->orphan();
    }
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteProgramPipelines(1, &pipeline_);
    glDeleteSamplers(GLsizei(samplers_.size()), samplers_.data());
    glDeleteBuffers(1, &vertexConstants_.buffer);
    glDeleteBuffers(1, &pixelConstants_.buffer);
    glDeleteBuffers(1, &scratch_);
    if (direct3d_) {
        direct3d_->Release();
    }
}

// defaultPoolObjects_ counts the registered default-pool objects; Reset refuses while it is above
// zero.
void GLDevice::addObject(DeviceObject* object, bool defaultPool)
{
    objects_.insert(object);
    defaultPoolObjects_ += defaultPool ? 1 : 0;
}

// Must be called with the same defaultPool flag that addObject got, or the count drifts and Reset
// may refuse or allow wrongly.
void GLDevice::removeObject(DeviceObject* object, bool defaultPool)
{
    objects_.erase(object);
    defaultPoolObjects_ -= defaultPool ? 1 : 0;
}

// Uses palettes_[], which adds an empty palette for a number that was never set, so there is
// always something to return.
const std::array<PALETTEENTRY, 256>& GLDevice::currentPalette()
{
    return palettes_[currentPalette_];
}

// The scratch buffer only grows and is at least 64 KiB, which is 65536 bytes. When it grows, the
// old name is deleted, so callers must not keep a name from an earlier call. For example, a
// request for 100 bytes makes a 65536-byte buffer, and a later request for 70000 bytes replaces it
// with one of 70000 bytes.
GLuint GLDevice::scratchBuffer(size_t bytes)
{
    if (scratch_ == 0 || scratchSize_ < bytes) {
        // On the first call scratch_ is 0, which glDeleteBuffers ignores.
        glDeleteBuffers(1, &scratch_);
        glCreateBuffers(1, &scratch_);
        scratchSize_ = std::max<size_t>(bytes, 1 << 16);
        glNamedBufferData(scratch_, GLsizeiptr(scratchSize_), nullptr, GL_STREAM_DRAW);
    }
    return scratch_;
}

// Empties every binding slot, including all stream offsets, strides and frequencies, leaving the
// device with no render target, depth surface, textures, streams, indices, declaration or shaders
// bound.
void GLDevice::releaseBindings()
{
    for (GLSurface*& target : renderTargets_) {
        rebind<GLSurface>(target, nullptr);
    }
    rebind<GLSurface>(depthStencil_, nullptr);
    for (IDirect3DBaseTexture9*& texture : textures_) {
        rebind<IDirect3DBaseTexture9>(texture, nullptr);
    }
    for (Stream& stream : streams_) {
        rebind<IDirect3DVertexBuffer9>(stream.buffer, nullptr);
        stream = Stream{};
    }
    rebind<GLIndexBuffer>(indices_, nullptr);
    rebind<GLVertexDeclaration>(declaration_, nullptr);
    rebind<GLVertexShader>(vertexShader_, nullptr);
    rebind<GLPixelShader>(pixelShader_, nullptr);
}

void GLDevice::setDefaultStates()
{
    // Every render state not listed below starts at zero.
    renderStates_.fill(0);
    const std::pair<D3DRENDERSTATETYPE, DWORD> defaults[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_LASTPIXEL, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_FOGSTART, floatBits(0.0f)},
        {D3DRS_FOGEND, floatBits(1.0f)},
        {D3DRS_FOGDENSITY, floatBits(1.0f)},
        {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
        {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
        {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_STENCILMASK, 0xFFFFFFFF},
        {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
        {D3DRS_CLIPPING, TRUE},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
        {D3DRS_COLORVERTEX, TRUE},
        {D3DRS_LOCALVIEWER, TRUE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
        {D3DRS_POINTSIZE, floatBits(1.0f)},
        {D3DRS_POINTSIZE_MIN, floatBits(1.0f)},
        {D3DRS_POINTSCALE_A, floatBits(1.0f)},
        {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
        {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
        {D3DRS_POINTSIZE_MAX, floatBits(64.0f)},
        {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_COLORWRITEENABLE1, 0xF},
        {D3DRS_COLORWRITEENABLE2, 0xF},
        {D3DRS_COLORWRITEENABLE3, 0xF},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_POSITIONDEGREE, D3DDEGREE_CUBIC},
        {D3DRS_NORMALDEGREE, D3DDEGREE_LINEAR},
        {D3DRS_MINTESSELLATIONLEVEL, floatBits(1.0f)},
        {D3DRS_MAXTESSELLATIONLEVEL, floatBits(1.0f)},
        {D3DRS_ADAPTIVETESS_Z, floatBits(1.0f)},
        {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP},
        {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
        {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
        {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_BLENDFACTOR, 0xFFFFFFFF},
        {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
        {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
        {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
    };
    // Each listed state overwrites the zero it got from fill.
    for (const auto& [state, value] : defaults) {
        renderStates_[state] = value;
    }
    // Every sampler, pixel and vertex alike, starts with wrap addressing, point filtering, no mip
    // filtering and an anisotropy of 1.
    for (auto& sampler : samplerStates_) {
        sampler.fill(0);
        sampler[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        sampler[D3DSAMP_MAXANISOTROPY] = 1;
    }
    // Every dirty flag is raised so that the whole state is applied again on the next use.
    statesDirty_ = samplersDirty_ = programDirty_ = vertexInputDirty_ = framebufferDirty_ = true;
}

// Builds the back buffer and depth surface of the parameters and puts them
// in place of the old ones; when either cannot be made, the device keeps the
// old ones and the parameters it had.
bool GLDevice::createBackBuffer(D3DPRESENT_PARAMETERS* parameters)
{
    // The changes are made to a copy, so the caller's parameters and parameters_ stay as they were
    // on every failure path.
    D3DPRESENT_PARAMETERS wanted = *parameters;
    // A zero width or height takes the window's client size, and falls back to 64 when the client
    // size is not positive. For example, a window of 800 by 0 gives a back buffer of 800 by 64.
    if (wanted.BackBufferWidth == 0 || wanted.BackBufferHeight == 0) {
        int width = 0;
        int height = 0;
        presenterClientSize(window_, width, height);
        wanted.BackBufferWidth = width > 0 ? UINT(width) : 64;
        wanted.BackBufferHeight = height > 0 ? UINT(height) : 64;
    }
    if (wanted.BackBufferWidth > kMaxTextureSize || wanted.BackBufferHeight > kMaxTextureSize) {
        return false;
    }
    // An unknown back buffer format is recorded as X8R8G8B8. The colour storage below is A8R8G8B8
    // whatever this format is, and Present makes up for the difference by forcing alpha.
    if (wanted.BackBufferFormat == D3DFMT_UNKNOWN) {
        wanted.BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    // A count of 0 is stored as 1; the storage made here is a single surface in any case.
    wanted.BackBufferCount = std::max(wanted.BackBufferCount, 1u);
    // The back buffer is created in the managed pool with render-target usage, unlike
    // CreateRenderTarget, which uses the default pool.
    auto* colour = new TextureStorage(this, GL_TEXTURE_2D, D3DFMT_A8R8G8B8, findFormat(D3DFMT_A8R8G8B8),
                                      wanted.BackBufferWidth, wanted.BackBufferHeight, 1, 1, D3DUSAGE_RENDERTARGET,
                                      D3DPOOL_MANAGED);
    if (!colour->create()) {
        delete colour;
        return false;
    }
    GLSurface* const backBuffer = new GLSurface(this, colour);
    GLSurface* depthSurface = nullptr;
    if (wanted.EnableAutoDepthStencil) {
        // A format that is not a depth format falls back to D24S8 instead of failing.
        const D3DFORMAT format =
            isDepthFormat(wanted.AutoDepthStencilFormat) ? wanted.AutoDepthStencilFormat : D3DFMT_D24S8;
        auto* depth = new TextureStorage(this, GL_TEXTURE_2D, format, findFormat(format), wanted.BackBufferWidth,
                                         wanted.BackBufferHeight, 1, 1, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_MANAGED);
        if (!depth->create()) {
            delete depth;
            // If the depth surface cannot be made, the new back buffer is released and the old
            // back buffer and depth surface stay bound.
            backBuffer->Release();
            return false;
        }
        depthSurface = new GLSurface(this, depth);
    }
    // The old surfaces are released only after both new ones exist, so a failure never leaves the
    // device without a back buffer.
    if (backBuffer_) {
        backBuffer_->Release();
    }
    if (autoDepth_) {
        autoDepth_->Release();
    }
    backBuffer_ = backBuffer;
    autoDepth_ = depthSurface;
    *parameters = wanted;
    // Writing back to the caller's parameters shows the values actually chosen, such as a
    // filled-in size, format or buffer count.
    parameters_ = wanted;
    rebind(renderTargets_[0], backBuffer_);
    rebind(depthStencil_, autoDepth_);
    // The viewport and scissor cover the whole new back buffer.
    viewport_ = {0, 0, parameters_.BackBufferWidth, parameters_.BackBufferHeight, 0.0f, 1.0f};
    scissor_ = {0, 0, LONG(parameters_.BackBufferWidth), LONG(parameters_.BackBufferHeight)};
    framebufferDirty_ = true;
    return true;
}

// ---- Lifetime ----------------------------------------------------------------

void GLDevice::simulateLoss(UINT lostChecks)
{
    // After this call, the next lostChecks calls to TestCooperativeLevel report DEVICELOST.
    loss_ = Loss::Lost;
    lostChecks_ = lostChecks;
}

// Worked example: after simulateLoss(2), the first two calls return DEVICELOST, and the third call
// moves the device to NotReset and returns DEVICENOTRESET. It then keeps returning DEVICENOTRESET
// until Reset succeeds.
HRESULT GLDevice::TestCooperativeLevel()
{
    if (loss_ == Loss::Lost) {
        if (lostChecks_ > 0) {
            --lostChecks_;
            return D3DERR_DEVICELOST;
        }
        loss_ = Loss::NotReset;
    }
    return loss_ == Loss::NotReset ? D3DERR_DEVICENOTRESET : D3D_OK;
}

UINT GLDevice::GetAvailableTextureMem()
{
    return availableTextureMemory();
}

HRESULT GLDevice::GetDirect3D(IDirect3D9** direct3d)
{
    // The returned interface carries a new reference, which the caller must release.
    if (!direct3d || !direct3d_) {
        return D3DERR_INVALIDCALL;
    }
    direct3d_->AddRef();
    *direct3d = direct3d_;
    return D3D_OK;
}

HRESULT GLDevice::GetDeviceCaps(D3DCAPS9* caps)
{
    if (!caps) {
        return D3DERR_INVALIDCALL;
    }
    // The caps are always reported as a HAL device.
    fillCapabilities(*caps, D3DDEVTYPE_HAL);
    return D3D_OK;
}

HRESULT GLDevice::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    if (!parameters) {
        return D3DERR_INVALIDCALL;
    }
    // While the device is Lost, Reset is refused; it succeeds only from NotReset or None.
    if (loss_ == Loss::Lost) {
        return D3DERR_DEVICELOST;
    }
    makeCurrent();
    // Default-pool objects that only the bindings keep alive go with them; a
    // refused reset puts back the targets that still live.
    const BoundTargets targets = boundTargets();
    releaseBindings();
    // Any default-pool object that still exists after its bindings are dropped blocks the reset,
    // and the old targets are put back.
    if (defaultPoolObjects_ > 0) {
        restoreTargets(targets);
        return D3DERR_INVALIDCALL;
    }
    // The old back buffer stays when the new one cannot be made.
    if (!createBackBuffer(parameters)) {
        restoreTargets(targets);
        return D3DERR_INVALIDCALL;
    }
    // On success every state returns to its default, and createBackBuffer has already bound the
    // new back buffer and depth surface.
    setDefaultStates();
    loss_ = Loss::None;
    return D3D_OK;
}

// Each target is stored twice, once as the surface and once as a DeviceObject pointer, so that
// restoreTargets can look for the same address in objects_ before it rebinds.
GLDevice::BoundTargets GLDevice::boundTargets() const
{
    BoundTargets targets;
    for (size_t i = 0; i < renderTargets_.size(); ++i) {
        targets.colour[i] = renderTargets_[i];
        targets.colourObject[i] = renderTargets_[i];
    }
    targets.depth = depthStencil_;
    targets.depthObject = depthStencil_;
    return targets;
}

void GLDevice::restoreTargets(const BoundTargets& targets)
{
    // A recorded target is rebound only if its address is still registered in objects_, so a
    // surface freed by releaseBindings is not bound again.
    const auto live = [this](DeviceObject* object) { return object && objects_.count(object) != 0; };
    for (size_t i = 0; i < renderTargets_.size(); ++i) {
        if (live(targets.colourObject[i])) {
            rebind(renderTargets_[i], targets.colour[i]);
        }
    }
    if (live(targets.depthObject)) {
        rebind(depthStencil_, targets.depth);
    }
    framebufferDirty_ = true;
}

HRESULT GLDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const void*)
{
    // Present fails in both the Lost and the NotReset state.
    if (loss_ != Loss::None) {
        return D3DERR_DEVICELOST;
    }
    const LONG width = LONG(parameters_.BackBufferWidth);
    const LONG height = LONG(parameters_.BackBufferHeight);
    // The source rectangle is clamped into the back buffer, and right and bottom are never allowed
    // below left and top. For example, with a 640 by 480 back buffer, {-10, 0, 700, 480} becomes
    // {0, 0, 640, 480}, and an inverted rectangle becomes empty.
    RECT source = sourceRect ? *sourceRect : RECT{0, 0, width, height};
    source.left = std::clamp<LONG>(source.left, 0, width);
    source.right = std::clamp(source.right, source.left, width);
    source.top = std::clamp<LONG>(source.top, 0, height);
    source.bottom = std::clamp(source.bottom, source.top, height);
    const int w = source.right - source.left;
    const int h = source.bottom - source.top;
    HWND window = destWindow ? destWindow : window_;
    // An empty rectangle, or a window without a presenter, succeeds without drawing anything.
    if (w == 0 || h == 0 || !hasPresenter(window)) {
        return D3D_OK;
    }
    makeCurrent();
    std::vector<uint8_t>& pixels = presentPixels_;
    // The buffer holds w times h BGRA pixels at 4 bytes each and is kept in presentPixels_, so
    // that it is reused from frame to frame.
    pixels.resize(static_cast<size_t>(w) * h * 4);
    // Pack alignment 1 and row length 0 make the rows tightly packed, matching the w * 4 pitch
    // given to the presenter.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glGetTextureSubImage(backBuffer_->storage().name(), 0, source.left, source.top, 0, w, h, 1, GL_BGRA,
                         GL_UNSIGNED_BYTE, GLsizei(pixels.size()), pixels.data());
    // For any back buffer format other than A8R8G8B8, alpha is forced to opaque, because the
    // storage always has an alpha channel whose contents are not meant to be shown.
    if (parameters_.BackBufferFormat != D3DFMT_A8R8G8B8) {
        for (size_t i = 3; i < pixels.size(); i += 4) {
            pixels[i] = 0xFF;
        }
    }
    // Without a destination rectangle, the image is placed unscaled at the top left of the window.
    const RECT dest = destRect ? *destRect : RECT{0, 0, w, h};
    presentTo(window, d3d9::PresentedImage{pixels.data(), w, h, w * 4, dest});
    return D3D_OK;
}

HRESULT GLDevice::GetBackBuffer(UINT swapChain, UINT index, DWORD, IDirect3DSurface9** surface)
{
    // Only swap chain 0 and back buffer 0 exist.
    if (!surface || swapChain != 0 || index != 0) {
        return D3DERR_INVALIDCALL;
    }
    backBuffer_->AddRef();
    *surface = backBuffer_;
    return D3D_OK;
}

// ---- Resources ---------------------------------------------------------------

namespace {

// Checked before anything is allocated, so a huge request fails cleanly.
HRESULT checkTextureMemory(D3DFORMAT format, UINT width, UINT height, UINT depth, UINT faces)
{
    // Callers must have checked that the format is known, because findFormat's result is
    // dereferenced without a null check; each caller does this through textureArgumentsValid
    // first.
    return textureFits(*findFormat(format), width, height, depth, faces) ? D3D_OK : E_OUTOFMEMORY;
}

// Hands out the object only when its storage was created; otherwise the object is released and the
// caller gets D3DERR_OUTOFVIDEOMEMORY.
template <typename Object>
HRESULT finish(Object* object, bool created, Object** out)
{
    if (!created) {
        object->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = object;
    return D3D_OK;
}

bool textureArgumentsValid(UINT width, UINT height, UINT depth, DWORD usage, D3DFORMAT format, D3DPOOL pool)
{
    const FormatInfo* info = findFormat(format);
    // A zero size or a size over kMaxTextureSize in any dimension is rejected, and so is an
    // unknown format.
    if (!info || width == 0 || height == 0 || depth == 0 || width > kMaxTextureSize || height > kMaxTextureSize ||
        depth > kMaxTextureSize) {
        return false;
    }
    // Render targets must be in the default pool and use a format that OpenGL takes as it lies in
    // memory.
    if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || info->upload != Upload::Direct)) {
        return false;
    }
    // Depth-stencil usage needs the default pool and a depth format.
    if ((usage & D3DUSAGE_DEPTHSTENCIL) && (pool != D3DPOOL_DEFAULT || info->upload != Upload::Depth)) {
        return false;
    }
    // A depth format is rejected unless depth-stencil usage is asked for. For example,
    // CreateTexture with D3DFMT_D24S8 and usage 0 fails here.
    return !(info->upload == Upload::Depth && !(usage & D3DUSAGE_DEPTHSTENCIL));
}

} // namespace

HRESULT GLDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** texture, HANDLE*)
{
    if (!texture || !textureArgumentsValid(width, height, 1, usage, format, pool)) {
        return D3DERR_INVALIDCALL;
    }
    // The memory check runs before any allocation, so an oversized request returns E_OUTOFMEMORY
    // and nothing has been created.
    if (const HRESULT memory = checkTextureMemory(format, width, height, 1, 1); FAILED(memory)) {
        return memory;
    }
    auto* storage = new TextureStorage(this, textureTarget(D3DRTYPE_TEXTURE), format, findFormat(format), width,
                                       height, 1, levels, usage, pool);
    auto* object = new GLTexture(this, storage);
    return finish<GLTexture>(object, storage->create(), reinterpret_cast<GLTexture**>(texture));
}

HRESULT GLDevice::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                      D3DPOOL pool, IDirect3DVolumeTexture9** texture, HANDLE*)
{
    // Volume textures cannot be render targets or depth-stencil surfaces.
    if (!texture || (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) ||
        !textureArgumentsValid(width, height, depth, usage, format, pool)) {
        return D3DERR_INVALIDCALL;
    }
    if (const HRESULT memory = checkTextureMemory(format, width, height, depth, 1); FAILED(memory)) {
        return memory;
    }
    auto* storage = new TextureStorage(this, textureTarget(D3DRTYPE_VOLUMETEXTURE), format, findFormat(format), width,
                                       height, depth, levels, usage, pool);
    auto* object = new GLVolumeTexture(this, storage);
    return finish<GLVolumeTexture>(object, storage->create(), reinterpret_cast<GLVolumeTexture**>(texture));
}

HRESULT GLDevice::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DCubeTexture9** texture, HANDLE*)
{
    if (!texture || !textureArgumentsValid(edgeLength, edgeLength, 1, usage, format, pool)) {
        return D3DERR_INVALIDCALL;
    }
    // The cube texture is counted as six faces of edgeLength by edgeLength.
    if (const HRESULT memory = checkTextureMemory(format, edgeLength, edgeLength, 1, 6); FAILED(memory)) {
        return memory;
    }
    auto* storage = new TextureStorage(this, textureTarget(D3DRTYPE_CUBETEXTURE), format, findFormat(format),
                                       edgeLength, edgeLength, 1, levels, usage, pool);
    auto* object = new GLCubeTexture(this, storage);
    return finish<GLCubeTexture>(object, storage->create(), reinterpret_cast<GLCubeTexture**>(texture));
}

HRESULT GLDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** buffer, HANDLE*)
{
    // A zero length or one over kMaxBufferSize is rejected; the fvf value is stored without being
    // checked.
    if (!buffer || length == 0 || length > kMaxBufferSize) {
        return D3DERR_INVALIDCALL;
    }
    auto* object = new GLVertexBuffer(this, length, usage, fvf, pool);
    return finish<GLVertexBuffer>(object, object->storage().create(), reinterpret_cast<GLVertexBuffer**>(buffer));
}

HRESULT GLDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** buffer, HANDLE*)
{
    // Only 16-bit and 32-bit index formats are accepted.
    if (!buffer || length == 0 || length > kMaxBufferSize || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    auto* object = new GLIndexBuffer(this, length, usage, format, pool);
    return finish<GLIndexBuffer>(object, object->storage().create(), reinterpret_cast<GLIndexBuffer**>(buffer));
}

HRESULT GLDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                     IDirect3DSurface9** surface, HANDLE*)
{
    if (!surface || !textureArgumentsValid(width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT)) {
        return D3DERR_INVALIDCALL;
    }
    if (const HRESULT memory = checkTextureMemory(format, width, height, 1, 1); FAILED(memory)) {
        return memory;
    }
    auto* storage = new TextureStorage(this, GL_TEXTURE_2D, format, findFormat(format), width, height, 1, 1,
                                       D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    auto* object = new GLSurface(this, storage);
    return finish<GLSurface>(object, storage->create(), reinterpret_cast<GLSurface**>(surface));
}

HRESULT GLDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD,
                                            BOOL, IDirect3DSurface9** surface, HANDLE*)
{
    if (!surface || !textureArgumentsValid(width, height, 1, D3DUSAGE_DEPTHSTENCIL, format, D3DPOOL_DEFAULT)) {
        return D3DERR_INVALIDCALL;
    }
    if (const HRESULT memory = checkTextureMemory(format, width, height, 1, 1); FAILED(memory)) {
        return memory;
    }
    auto* storage = new TextureStorage(this, GL_TEXTURE_2D, format, findFormat(format), width, height, 1, 1,
                                       D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT);
    auto* object = new GLSurface(this, storage);
    return finish<GLSurface>(object, storage->create(), reinterpret_cast<GLSurface**>(surface));
}

HRESULT GLDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DSurface9** surface, HANDLE*)
{
    // The managed pool is rejected, and usage 0 means that depth formats fail
    // textureArgumentsValid here.
    if (!surface || pool == D3DPOOL_MANAGED || !textureArgumentsValid(width, height, 1, 0, format, pool)) {
        return D3DERR_INVALIDCALL;
    }
    if (const HRESULT memory = checkTextureMemory(format, width, height, 1, 1); FAILED(memory)) {
        return memory;
    }
    auto* storage = new TextureStorage(this, GL_TEXTURE_2D, format, findFormat(format), width, height, 1, 1, 0, pool);
    auto* object = new GLSurface(this, storage);
    return finish<GLSurface>(object, storage->create(), reinterpret_cast<GLSurface**>(surface));
}

HRESULT GLDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface)
{
    auto* source = static_cast<GLSurface*>(renderTarget);
    auto* dest = static_cast<GLSurface*>(destSurface);
    // The destination must be in system memory, have the same format, and have a level 0 exactly
    // as large as the source's level.
    if (!source || !dest || dest->storage().pool() != D3DPOOL_SYSTEMMEM ||
        source->storage().format() != dest->storage().format() ||
        source->storage().width(source->level()) != dest->storage().width(0) ||
        source->storage().height(source->level()) != dest->storage().height(0)) {
        return D3DERR_INVALIDCALL;
    }
    std::vector<uint8_t> pixels;
    // The source face and level are read into a new vector, which then replaces face 0, level 0 of
    // the destination's CPU memory; nothing is written to the destination when the read fails.
    if (!source->storage().readLevel(source->face(), source->level(), pixels)) {
        return D3DERR_INVALIDCALL;
    }
    dest->storage().memory(0, 0) = std::move(pixels);
    return D3D_OK;
}

// ---- Targets -----------------------------------------------------------------

HRESULT GLDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    auto* target = static_cast<GLSurface*>(surface);
    // Target 0 cannot be emptied, and only surfaces with render-target usage can be bound.
    if (index >= kRenderTargets || (index == 0 && !target) ||
        (target && !(target->storage().usage() & D3DUSAGE_RENDERTARGET))) {
        return D3DERR_INVALIDCALL;
    }
    rebind(renderTargets_[index], target);
    // Binding target 0 resets the viewport and scissor to the size of that surface's mip level,
    // and discards any viewport or scissor the caller set before.
    if (index == 0) {
        const UINT width = target->storage().width(target->level());
        const UINT height = target->storage().height(target->level());
        viewport_ = {0, 0, width, height, 0.0f, 1.0f};
        scissor_ = {0, 0, LONG(width), LONG(height)};
        statesDirty_ = true;
    }
    framebufferDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
{
    if (!surface || index >= kRenderTargets) {
        return D3DERR_INVALIDCALL;
    }
    *surface = renderTargets_[index];
    if (!*surface) {
        return D3DERR_NOTFOUND;
    }
    (*surface)->AddRef();
    return D3D_OK;
}

HRESULT GLDevice::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    auto* depth = static_cast<GLSurface*>(surface);
    // A null surface is accepted and unbinds the depth buffer.
    if (depth && !(depth->storage().usage() & D3DUSAGE_DEPTHSTENCIL)) {
        return D3DERR_INVALIDCALL;
    }
    rebind(depthStencil_, depth);
    framebufferDirty_ = true;
    statesDirty_ = true; // the depth test, the stencil test and the bias depend on the surface
    return D3D_OK;
}

HRESULT GLDevice::GetDepthStencilSurface(IDirect3DSurface9** surface)
{
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    *surface = depthStencil_;
    if (!*surface) {
        return D3DERR_NOTFOUND;
    }
    (*surface)->AddRef();
    return D3D_OK;
}

// ---- Frame -------------------------------------------------------------------

HRESULT GLDevice::BeginScene()
{
    // Scenes cannot be nested, and EndScene requires an open scene.
    if (inScene_) {
        return D3DERR_INVALIDCALL;
    }
    inScene_ = true;
    return D3D_OK;
}

HRESULT GLDevice::EndScene()
{
    if (!inScene_) {
        return D3DERR_INVALIDCALL;
    }
    inScene_ = false;
    makeCurrent();
    // The flush sends the commands of the scene to OpenGL.
    glFlush();
    return D3D_OK;
}

HRESULT GLDevice::SetViewport(const D3DVIEWPORT9* viewport)
{
    if (!viewport) {
        return D3DERR_INVALIDCALL;
    }
    // The viewport is stored as given, without checking it against the render target.
    viewport_ = *viewport;
    statesDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::GetViewport(D3DVIEWPORT9* viewport)
{
    if (!viewport) {
        return D3DERR_INVALIDCALL;
    }
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT GLDevice::SetScissorRect(const RECT* rect)
{
    if (!rect) {
        return D3DERR_INVALIDCALL;
    }
    scissor_ = *rect;
    statesDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::GetScissorRect(RECT* rect)
{
    if (!rect) {
        return D3DERR_INVALIDCALL;
    }
    *rect = scissor_;
    return D3D_OK;
}

// ---- States ------------------------------------------------------------------

HRESULT GLDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    if (!matrix) {
        return D3DERR_INVALIDCALL;
    }
    // Any transform state can be stored; none is checked.
    transforms_[state] = *matrix;
    return D3D_OK;
}

HRESULT GLDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    if (!matrix) {
        return D3DERR_INVALIDCALL;
    }
    // A transform that was never set reads back as the identity matrix.
    const auto it = transforms_.find(state);
    *matrix = D3DMATRIX{};
    if (it != transforms_.end()) {
        *matrix = it->second;
        return D3D_OK;
    }
    for (int i = 0; i < 4; ++i) {
        matrix->m[i][i] = 1.0f;
    }
    return D3D_OK;
}

HRESULT GLDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (state >= D3DRS_STATE_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    // The states are marked dirty only when the value actually changes, so repeating the same
    // value costs nothing later.
    if (renderStates_[state] != value) {
        renderStates_[state] = value;
        statesDirty_ = true;
    }
    return D3D_OK;
}

HRESULT GLDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (!value || state >= D3DRS_STATE_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    *value = renderStates_[state];
    return D3D_OK;
}

namespace {

// Texture unit of a sampler number, or -1.
int samplerUnit(DWORD sampler)
{
    // Pixel samplers map to units 0 to D3D9_PIXEL_SAMPLERS - 1, and the four vertex samplers to
    // the units from kVertexSamplerUnitBase. For example, D3DVERTEXTEXTURESAMPLER2 maps to
    // kVertexSamplerUnitBase + 2, and any other number gives -1.
    if (sampler < D3D9_PIXEL_SAMPLERS) {
        return int(sampler);
    }
    if (sampler >= D3DVERTEXTEXTURESAMPLER0 && sampler <= D3DVERTEXTEXTURESAMPLER3) {
        return int(kVertexSamplerUnitBase + sampler - D3DVERTEXTEXTURESAMPLER0);
    }
    return -1;
}

} // namespace

HRESULT GLDevice::GetTexture(DWORD sampler, IDirect3DBaseTexture9** texture)
{
    const int unit = samplerUnit(sampler);
    if (!texture || unit < 0) {
        return D3DERR_INVALIDCALL;
    }
    return handOut(textures_[size_t(unit)], texture);
}

HRESULT GLDevice::SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture)
{
    const int unit = samplerUnit(sampler);
    if (unit < 0) {
        return D3DERR_INVALIDCALL;
    }
    // A null texture is accepted and empties the unit.
    rebind(textures_[size_t(unit)], texture);
    samplersDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    // stage is checked against the size of stageStates_ and type against D3DTSS_STATE_COUNT before
    // indexing.
    if (!value || stage >= stageStates_.size() || type >= D3DTSS_STATE_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    *value = stageStates_[stage][type];
    return D3D_OK;
}

HRESULT GLDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage >= stageStates_.size() || type >= D3DTSS_STATE_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    stageStates_[stage][type] = value;
    return D3D_OK;
}

HRESULT GLDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    const int unit = samplerUnit(sampler);
    if (!value || unit < 0 || type >= D3DSAMP_STATE_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    *value = samplerStates_[size_t(unit)][type];
    return D3D_OK;
}

HRESULT GLDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    const int unit = samplerUnit(sampler);
    if (unit < 0 || type >= D3DSAMP_STATE_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    samplerStates_[size_t(unit)][type] = value;
    samplersDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::SetPaletteEntries(UINT paletteNumber, const PALETTEENTRY* entries)
{
    // Palette numbers go from 0 to 0xFFFF, and exactly 256 entries are read from entries.
    if (!entries || paletteNumber > 0xFFFF) {
        return D3DERR_INVALIDCALL;
    }
    std::copy(entries, entries + 256, palettes_[paletteNumber].begin());
    return D3D_OK;
}

HRESULT GLDevice::GetPaletteEntries(UINT paletteNumber, PALETTEENTRY* entries)
{
    // Only a palette that was set before can be read back; any other number returns
    // D3DERR_INVALIDCALL.
    const auto it = palettes_.find(paletteNumber);
    if (!entries || it == palettes_.end()) {
        return D3DERR_INVALIDCALL;
    }
    std::copy(it->second.begin(), it->second.end(), entries);
    return D3D_OK;
}

HRESULT GLDevice::SetCurrentTexturePalette(UINT paletteNumber)
{
    if (paletteNumber > 0xFFFF) {
        return D3DERR_INVALIDCALL;
    }
    // The number is only recorded; the palette itself is looked up through currentPalette when it
    // is used.
    currentPalette_ = paletteNumber;
    return D3D_OK;
}

HRESULT GLDevice::GetCurrentTexturePalette(UINT* paletteNumber)
{
    if (!paletteNumber) {
        return D3DERR_INVALIDCALL;
    }
    *paletteNumber = currentPalette_;
    return D3D_OK;
}

// ---- Streams and declarations ------------------------------------------------

HRESULT GLDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                          IDirect3DVertexDeclaration9** declaration)
{
    if (!elements || !declaration) {
        return D3DERR_INVALIDCALL;
    }
    std::vector<D3DVERTEXELEMENT9> list;
    // Elements are copied up to and including the end marker, whose stream is 0xFF, so a
    // declaration of three elements gives a list of four. If MAXD3DDECLLENGTH entries are read
    // without reaching the marker, the call fails.
    for (UINT i = 0;; ++i) {
        if (i >= MAXD3DDECLLENGTH) {
            return D3DERR_INVALIDCALL;
        }
        list.push_back(elements[i]);
        if (elements[i].Stream == 0xFF) {
            break;
        }
        // Each element other than the end marker must name a stream below D3DMAXSTREAMS and a
        // declaration type below D3DDECLTYPE_UNUSED.
        if (elements[i].Stream >= D3DMAXSTREAMS || elements[i].Type >= D3DDECLTYPE_UNUSED) {
            return D3DERR_INVALIDCALL;
        }
    }
    *declaration = new GLVertexDeclaration(this, std::move(list));
    return D3D_OK;
}

HRESULT GLDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    // The pointer is cast without a check, so it must be a declaration made by this device; null
    // unbinds.
    rebind(declaration_, static_cast<GLVertexDeclaration*>(declaration));
    vertexInputDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration)
{
    return handOut(declaration_, declaration);
}

HRESULT GLDevice::SetFVF(DWORD fvf)
{
    // The FVF is only stored and marks nothing dirty.
    fvf_ = fvf;
    return D3D_OK;
}

HRESULT GLDevice::GetFVF(DWORD* fvf)
{
    if (!fvf) {
        return D3DERR_INVALIDCALL;
    }
    *fvf = fvf_;
    return D3D_OK;
}

HRESULT GLDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    if (stream >= D3DMAXSTREAMS) {
        return D3DERR_INVALIDCALL;
    }
    rebind(streams_[stream].buffer, buffer);
    streams_[stream].offset = offset;
    streams_[stream].stride = stride;
    vertexInputDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride)
{
    if (stream >= D3DMAXSTREAMS || !buffer || !offset || !stride) {
        return D3DERR_INVALIDCALL;
    }
    *offset = streams_[stream].offset;
    *stride = streams_[stream].stride;
    return handOut(streams_[stream].buffer, buffer);
}

HRESULT GLDevice::SetStreamSourceFreq(UINT stream, UINT setting)
{
    if (stream >= D3DMAXSTREAMS) {
        return D3DERR_INVALIDCALL;
    }
    // The frequency setting is stored as given, without being checked.
    streams_[stream].frequency = setting;
    vertexInputDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::GetStreamSourceFreq(UINT stream, UINT* setting)
{
    if (stream >= D3DMAXSTREAMS || !setting) {
        return D3DERR_INVALIDCALL;
    }
    *setting = streams_[stream].frequency;
    return D3D_OK;
}

HRESULT GLDevice::SetIndices(IDirect3DIndexBuffer9* indices)
{
    rebind(indices_, static_cast<GLIndexBuffer*>(indices));
    vertexInputDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::GetIndices(IDirect3DIndexBuffer9** indices)
{
    return handOut(indices_, indices);
}

// ---- Programs and constants --------------------------------------------------

HRESULT GLDevice::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader)
{
    // The first token must carry a vertex shader version before any object is made.
    if (!function || !shader || !isVertexShaderVersion(function[0])) {
        return D3DERR_INVALIDCALL;
    }
    auto* object = new GLVertexShader(this, function);
    // A shader whose stage fails to build is released, and the call returns D3DERR_INVALIDCALL.
    if (!object->stage().valid()) {
        object->Release();
        return D3DERR_INVALIDCALL;
    }
    *shader = object;
    return D3D_OK;
}

HRESULT GLDevice::SetVertexShader(IDirect3DVertexShader9* shader)
{
    rebind(vertexShader_, static_cast<GLVertexShader*>(shader));
    // Changing the vertex shader marks both the program and the vertex input, so both are rebuilt
    // on the next use.
    programDirty_ = vertexInputDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::GetVertexShader(IDirect3DVertexShader9** shader)
{
    return handOut(vertexShader_, shader);
}

HRESULT GLDevice::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader)
{
    if (!function || !shader || !isPixelShaderVersion(function[0])) {
        return D3DERR_INVALIDCALL;
    }
    auto* object = new GLPixelShader(this, function);
    if (!object->stage().valid()) {
        object->Release();
        return D3DERR_INVALIDCALL;
    }
    *shader = object;
    return D3D_OK;
}

HRESULT GLDevice::SetPixelShader(IDirect3DPixelShader9* shader)
{
    rebind(pixelShader_, static_cast<GLPixelShader*>(shader));
    programDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::GetPixelShader(IDirect3DPixelShader9** shader)
{
    return handOut(pixelShader_, shader);
}

// kind: 0 float4 registers, 1 int4 registers, 2 bool registers (one value each).
HRESULT GLDevice::setConstants(RegisterFile& file, UINT first, UINT limit, const void* data, UINT registers, int kind)
{
    // Writing the range check as registers > limit - first avoids the overflow that first +
    // registers could cause. For example, with limit 256, first 250 and 10 registers, 10 > 6
    // fails, and a first larger than limit fails outright.
    if (!data || first > limit || registers > limit - first) {
        return D3DERR_INVALIDCALL;
    }
    // Float registers start at register 0, integer registers at kIntRegisterBase and bool
    // registers at kBoolRegisterBase. Every register takes four 32-bit words of file.words.
    const UINT base = kind == 0 ? 0 : kind == 1 ? kIntRegisterBase : kBoolRegisterBase;
    for (UINT r = 0; r < registers; ++r) {
        uint32_t* slot = file.words.data() + static_cast<size_t>(base + first + r) * 4;
        if (kind == 2) {
            // A bool takes only the first word of its register, stored as 0 or 1, so any nonzero
            // BOOL becomes 1.
            slot[0] = static_cast<const BOOL*>(data)[r] ? 1u : 0u;
            continue;
        }
        std::memcpy(slot, static_cast<const uint32_t*>(data) + static_cast<size_t>(r) * 4, 16);
    }
    // A call with zero registers still marks the file dirty.
    file.dirty = true;
    return D3D_OK;
}

HRESULT GLDevice::getConstants(const RegisterFile& file, UINT first, UINT limit, void* data, UINT registers,
                               int kind) const
{
    if (!data || first > limit || registers > limit - first) {
        return D3DERR_INVALIDCALL;
    }
    const UINT base = kind == 0 ? 0 : kind == 1 ? kIntRegisterBase : kBoolRegisterBase;
    for (UINT r = 0; r < registers; ++r) {
        const uint32_t* slot = file.words.data() + static_cast<size_t>(base + first + r) * 4;
        if (kind == 2) {
            // Bools come back as TRUE or FALSE, read from the first word of each register.
            static_cast<BOOL*>(data)[r] = slot[0] ? TRUE : FALSE;
            continue;
        }
        std::memcpy(static_cast<uint32_t*>(data) + static_cast<size_t>(r) * 4, slot, 16);
    }
    return D3D_OK;
}

HRESULT GLDevice::SetVertexShaderConstantF(UINT start, const float* data, UINT count)
{
    // The vertex and pixel methods below differ only in their register file, their register limit
    // and their kind: 0 for float, 1 for int and 2 for bool.
    return setConstants(vertexConstants_, start, D3D9_VERTEX_FLOAT_CONSTANTS, data, count, 0);
}
HRESULT GLDevice::GetVertexShaderConstantF(UINT start, float* data, UINT count)
{
    return getConstants(vertexConstants_, start, D3D9_VERTEX_FLOAT_CONSTANTS, data, count, 0);
}
HRESULT GLDevice::SetVertexShaderConstantI(UINT start, const int* data, UINT count)
{
    return setConstants(vertexConstants_, start, D3D9_INT_CONSTANTS, data, count, 1);
}
HRESULT GLDevice::GetVertexShaderConstantI(UINT start, int* data, UINT count)
{
    return getConstants(vertexConstants_, start, D3D9_INT_CONSTANTS, data, count, 1);
}
HRESULT GLDevice::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count)
{
    return setConstants(vertexConstants_, start, D3D9_BOOL_CONSTANTS, data, count, 2);
}
HRESULT GLDevice::GetVertexShaderConstantB(UINT start, BOOL* data, UINT count)
{
    return getConstants(vertexConstants_, start, D3D9_BOOL_CONSTANTS, data, count, 2);
}
HRESULT GLDevice::SetPixelShaderConstantF(UINT start, const float* data, UINT count)
{
    return setConstants(pixelConstants_, start, D3D9_PIXEL_FLOAT_CONSTANTS, data, count, 0);
}
HRESULT GLDevice::GetPixelShaderConstantF(UINT start, float* data, UINT count)
{
    return getConstants(pixelConstants_, start, D3D9_PIXEL_FLOAT_CONSTANTS, data, count, 0);
}
HRESULT GLDevice::SetPixelShaderConstantI(UINT start, const int* data, UINT count)
{
    return setConstants(pixelConstants_, start, D3D9_INT_CONSTANTS, data, count, 1);
}
HRESULT GLDevice::GetPixelShaderConstantI(UINT start, int* data, UINT count)
{
    return getConstants(pixelConstants_, start, D3D9_INT_CONSTANTS, data, count, 1);
}
HRESULT GLDevice::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count)
{
    return setConstants(pixelConstants_, start, D3D9_BOOL_CONSTANTS, data, count, 2);
}
HRESULT GLDevice::GetPixelShaderConstantB(UINT start, BOOL* data, UINT count)
{
    return getConstants(pixelConstants_, start, D3D9_BOOL_CONSTANTS, data, count, 2);
}

} // namespace d3d9gl
