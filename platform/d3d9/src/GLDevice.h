// The device of the OpenGL back end.
#pragma once

#include "DeviceLoss.h"
#include "EglContext.h"
#include "GLResources.h"

#include <array>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace d3d9gl {

// Sampler units run from 0 up to the last vertex sampler unit, so the per-unit arrays samplers_,
// textures_ and samplerStates_ reach that far, and applySamplers walks every one of them on each
// pass.
constexpr UINT kSamplerUnits = kVertexSamplerUnitBase + D3D9_VERTEX_SAMPLERS;
// There are four colour attachment slots. bindFramebuffer, Clear and the four COLORWRITEENABLE
// masks in applyRenderStates all loop over this count, so all of them must change with it.
constexpr UINT kRenderTargets = 4;

// The Direct3D 9 device, drawn through an OpenGL context. State is held in the fields below, and
// prepareDraw turns each part that a dirty flag marks into OpenGL state just before a draw. Parts
// whose flag is clear are left as OpenGL already has them.
class GLDevice final : public Counted<IDirect3DDevice9>, public DeviceLoss {
public:
    // Null when the context or the back buffer cannot be made.
    static GLDevice* create(IDirect3D9* direct3d, HWND window, D3DPRESENT_PARAMETERS* parameters);
    ~GLDevice() override;

    // Every OpenGL call needs this context current. Clear, prepareDraw and DrawPrimitiveUP call it
    // before their first GL work, and the helpers they call rely on that.
    void makeCurrent() const { context_->makeCurrent(); }
    void addObject(DeviceObject* object, bool defaultPool);
    void removeObject(DeviceObject* object, bool defaultPool);
    const std::array<PALETTEENTRY, 256>& currentPalette();
    // DrawPrimitiveUP invalidates the returned buffer and writes its first bytes from user memory.
    // The buffer must therefore hold at least that many bytes.
    GLuint scratchBuffer(size_t bytes);

    // DeviceLoss
    void simulateLoss(UINT lostChecks) override;
    int defaultPoolCount() const override { return defaultPoolObjects_; }

    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT GetDirect3D(IDirect3D9** direct3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const void* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, DWORD type, IDirect3DSurface9** surface) override;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DVolumeTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* sharedHandle) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               DWORD multiSampleQuality, BOOL lockable, IDirect3DSurface9** surface,
                               HANDLE* sharedHandle) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD multiSampleQuality, BOOL discard, IDirect3DSurface9** surface,
                                      HANDLE* sharedHandle) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) override;

    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;

    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT GetScissorRect(RECT* rect) override;

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT GetTexture(DWORD sampler, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetPaletteEntries(UINT paletteNumber, const PALETTEENTRY* entries) override;
    HRESULT GetPaletteEntries(UINT paletteNumber, PALETTEENTRY* entries) override;
    HRESULT SetCurrentTexturePalette(UINT paletteNumber) override;
    HRESULT GetCurrentTexturePalette(UINT* paletteNumber) override;

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                            UINT vertexStride) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
    HRESULT SetStreamSourceFreq(UINT stream, UINT setting) override;
    HRESULT GetStreamSourceFreq(UINT stream, UINT* setting) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** indices) override;

    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShaderConstantF(UINT startRegister, const float* data, UINT count) override;
    HRESULT GetVertexShaderConstantF(UINT startRegister, float* data, UINT count) override;
    HRESULT SetVertexShaderConstantI(UINT startRegister, const int* data, UINT count) override;
    HRESULT GetVertexShaderConstantI(UINT startRegister, int* data, UINT count) override;
    HRESULT SetVertexShaderConstantB(UINT startRegister, const BOOL* data, UINT count) override;
    HRESULT GetVertexShaderConstantB(UINT startRegister, BOOL* data, UINT count) override;
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShaderConstantF(UINT startRegister, const float* data, UINT count) override;
    HRESULT GetPixelShaderConstantF(UINT startRegister, float* data, UINT count) override;
    HRESULT SetPixelShaderConstantI(UINT startRegister, const int* data, UINT count) override;
    HRESULT GetPixelShaderConstantI(UINT startRegister, int* data, UINT count) override;
    HRESULT SetPixelShaderConstantB(UINT startRegister, const BOOL* data, UINT count) override;
    HRESULT GetPixelShaderConstantB(UINT startRegister, BOOL* data, UINT count) override;

private:
    // Kept between presents so a steady frame size allocates nothing.
    std::vector<uint8_t> presentPixels_;

    // One vertex stream binding. buffer is held through rebind, which takes a reference. frequency
    // starts at 1. On stream 0 its INDEXEDDATA bits give the instance count, and on later streams
    // the INSTANCEDATA flag makes the stream advance once per instance.
    struct Stream {
        IDirect3DVertexBuffer9* buffer = nullptr;
        UINT offset = 0;
        UINT stride = 0;
        UINT frequency = 1;
    };

    // Shader constants, stored as four 32-bit words per register and mirrored in the buffer object
    // named by buffer. uploadConstants sends the whole array whenever dirty is set. dirty starts
    // true, so the first draw uploads it.
    struct RegisterFile {
        std::array<uint32_t, kRegisterFileSize * 4> words{};
        GLuint buffer = 0;
        bool dirty = true;
    };

    GLDevice(IDirect3D9* direct3d, std::unique_ptr<EglContext> context);
    bool initialise(HWND window, D3DPRESENT_PARAMETERS* parameters);
    bool createBackBuffer(D3DPRESENT_PARAMETERS* parameters);
    void releaseBindings();

    // The bound targets, each also as the device object that tells whether
    // it still lives once the bindings are released.
    struct BoundTargets {
        std::array<GLSurface*, kRenderTargets> colour{};
        std::array<DeviceObject*, kRenderTargets> colourObject{};
        GLSurface* depth = nullptr;
        DeviceObject* depthObject = nullptr;
    };
    BoundTargets boundTargets() const;
    void restoreTargets(const BoundTargets& targets);
    void setDefaultStates();

    // Defined here: both GLDevice.cpp and GLDeviceDraw.cpp instantiate it.
    template <typename T>
    static void rebind(T*& slot, T* object)
    {
        // The new object gains its reference before the old one loses its own. Rebinding a slot to
        // the object already in it therefore never drops that object's count to zero in between. A
        // null object only releases the old one.
        if (object) {
            object->AddRef();
        }
        if (slot) {
            slot->Release();
        }
        slot = object;
    }

    // Drawing (GLDeviceDraw.cpp)
    bool prepareDraw();
    void bindFramebuffer();
    void applyRenderStates();
    void applySamplers();
    void applyProgram();
    void applyVertexInput();
    void uploadConstants(RegisterFile& file, GLuint binding);
    HRESULT drawArrays(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
    // Read from stream 0's frequency setting, and never less than 1.
    UINT instanceCount() const;
    // Uploads the changed bytes that a draw reads (context current).
    void uploadVertices(uint64_t firstVertex, uint64_t lastVertex);
    void uploadIndexedDraw(INT baseVertexIndex, UINT startIndex, UINT indexCount, UINT indexSize);
    bool verticesChanged() const;
    // Bytes one vertex of the stream reads, according to the current declaration.
    UINT vertexExtent(UINT stream) const;

    HRESULT setConstants(RegisterFile& file, UINT first, UINT limit, const void* data, UINT registers, int kind);
    HRESULT getConstants(const RegisterFile& file, UINT first, UINT limit, void* data, UINT registers, int kind) const;

    IDirect3D9* direct3d_;
    std::unique_ptr<EglContext> context_;
    std::set<DeviceObject*> objects_;
    int defaultPoolObjects_ = 0;
    D3DPRESENT_PARAMETERS parameters_{};
    HWND window_ = nullptr;

    GLSurface* backBuffer_ = nullptr;
    GLSurface* autoDepth_ = nullptr;
    // Null slots are detached and left out of the draw-buffer list by bindFramebuffer, and Clear
    // skips them.
    std::array<GLSurface*, kRenderTargets> renderTargets_{};
    // When this is null, bindFramebuffer attaches no depth, applyRenderStates disables the depth
    // and stencil tests whatever the render states say, and Clear skips depth and stencil.
    GLSurface* depthStencil_ = nullptr;
    // One framebuffer object serves every set of targets. bindFramebuffer rebuilds its attachments
    // only while framebufferDirty_ is set, so any change to renderTargets_ or depthStencil_ must
    // raise that flag.
    GLuint framebuffer_ = 0;
    // The single vertex array object. applyVertexInput rewrites its buffers and attributes when
    // vertexInputDirty_ is set. DrawPrimitiveUP points its binding 0 at the scratch buffer for one
    // draw and empties it afterwards.
    GLuint vertexArray_ = 0;
    // applyProgram installs the vertex and pixel programs into this pipeline as separate stages.
    GLuint pipeline_ = 0;
    GLuint scratch_ = 0;
    size_t scratchSize_ = 0;
    // One sampler object per unit, reconfigured from samplerStates_ each time applySamplers runs.
    std::array<GLuint, kSamplerUnits> samplers_{};

    // Clear clips its rectangles to the viewport. applyRenderStates sets the OpenGL viewport and
    // depth range from it, and applyProgram derives the half-pixel shift from its size.
    D3DVIEWPORT9 viewport_{};
    RECT scissor_{};
    // Indexed by the D3DRS value and stored raw. Float states such as DEPTHBIAS,
    // SLOPESCALEDEPTHBIAS and POINTSIZE hold a float's bit pattern, which floatOf reads back.
    std::array<DWORD, D3DRS_STATE_COUNT> renderStates_{};
    std::array<std::array<DWORD, D3DSAMP_STATE_COUNT>, kSamplerUnits> samplerStates_{};
    std::array<std::array<DWORD, D3DTSS_STATE_COUNT>, 8> stageStates_{};
    std::map<DWORD, D3DMATRIX> transforms_;
    // prepareDraw and applySamplers read these per unit. A null entry, or a texture whose storage
    // has no OpenGL name, leaves the unit unbound.
    std::array<IDirect3DBaseTexture9*, kSamplerUnits> textures_{};
    std::array<Stream, D3DMAXSTREAMS> streams_{};
    GLIndexBuffer* indices_ = nullptr;
    GLVertexDeclaration* declaration_ = nullptr;
    // prepareDraw refuses to draw while either shader is null, since there is no fixed-function
    // path.
    GLVertexShader* vertexShader_ = nullptr;
    GLPixelShader* pixelShader_ = nullptr;
    DWORD fvf_ = 0;
    // Both files are uploaded by prepareDraw on every draw that finds them dirty.
    RegisterFile vertexConstants_;
    RegisterFile pixelConstants_;
    std::map<UINT, std::array<PALETTEENTRY, 256>> palettes_;
    UINT currentPalette_ = 0;

    // Every flag starts true so the first prepareDraw applies every part. applyRenderStates raises
    // programDirty_ itself, because the program uniforms depend on the viewport and the alpha-test
    // states.
    bool framebufferDirty_ = true;
    bool statesDirty_ = true;
    bool samplersDirty_ = true;
    bool programDirty_ = true;
    bool vertexInputDirty_ = true;
    bool inScene_ = false;

    // While loss_ is anything but None, the draw calls still check their arguments but then return
    // D3D_OK without drawing.
    enum class Loss { None, Lost, NotReset };
    Loss loss_ = Loss::None;
    UINT lostChecks_ = 0;
};

} // namespace d3d9gl
