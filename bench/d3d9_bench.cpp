// A 12-tap blur run 16 times, ping-ponging between two render targets, once
// through the device layer and once through plain OpenGL on the layer's own
// context. Each frame ends with glFinish so both measure finished work.
#include "d3d9platform.h"
#include "d3dx9.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An even count means the last pass, 15, writes target 1 (15 & 1). result() in both classes reads
// (kPasses - 1) & 1 to match, so an odd count would switch which target holds the picture.
constexpr int kPasses = 16;
// Must equal the 12 written into both shader sources. compile() rejects a taps constant whose
// register count differs from this.
constexpr int kTaps = 12;

// One float4 per tap: offset in texture coordinates (xy) and weight (z);
// even passes blur across, odd passes down.
using TapTable = std::array<float, kTaps * 4>;

// Gaussian weights exp(-d*d/18) at offsets d from -5.5 to 5.5 texels, scaled to sum to 1. Offsets
// are divided by width or height to become texture coordinates. Example: d = 0.5 gives weight
// 0.986 before scaling and d = 5.5 gives 0.186. With width 256 the first tap moves -5.5/256 =
// -0.0215 across.
TapTable makeTaps(int width, int height, bool across)
{
    TapTable taps{};
    float total = 0.0f;
    for (int k = 0; k < kTaps; ++k) {
        const float offset = float(k) - (kTaps - 1) * 0.5f; // -5.5 .. 5.5 texels
        // The chained assignment stores the weight and adds it to the running total in one step.
        total += taps[k * 4 + 2] = std::exp(-offset * offset / 18.0f);
        taps[k * 4 + 0] = across ? offset / float(width) : 0.0f;
        taps[k * 4 + 1] = across ? 0.0f : offset / float(height);
    }
    // Dividing by the total makes the weights sum to 1, so repeated passes neither brighten nor
    // darken the picture.
    for (int k = 0; k < kTaps; ++k) {
        taps[k * 4 + 2] /= total;
    }
    return taps;
}

// BGRA words of the source picture: hard-edged stripes and a gradient, so
// every pass has something to smear.
std::vector<uint32_t> sourcePicture(int width, int height)
{
    // Red forms an 8-by-8 checkerboard, green ramps 0..255 across and blue ramps 0..255 down.
    // max(1, ...) avoids dividing by zero when width or height is 1. Alpha 0xFF goes in the top
    // byte, so in memory on a little-endian machine each word reads B, G, R, A, which is how both
    // uploads take it.
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t r = ((x / 8 + y / 8) & 1) ? 255 : 0;
            const uint32_t g = uint32_t(x * 255 / std::max(1, width - 1));
            const uint32_t b = uint32_t(y * 255 / std::max(1, height - 1));
            pixels[size_t(y) * size_t(width) + size_t(x)] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return pixels;
}

// Owning holder for the device interfaces: Release() runs once at destruction, and only if a
// pointer was stored. Each Ref here is filled by a single creation call.
template <typename T>
struct Ref {
    T* p = nullptr;
    ~Ref()
    {
        if (p) {
            p->Release();
        }
    }
    T* operator->() const { return p; }
    // Returns the address of the held pointer, so creation calls such as CreateTexture(...,
    // &source_, ...) write straight into it.
    T** operator&() { return &p; }
    // Lets a Ref be passed wherever the raw interface pointer is expected, for example
    // SetRenderTarget(0, surfaces_[i]).
    operator T*() const { return p; }
};

// ---- Through the device layer ------------------------------------------------

const char* const kBlurVertex = R"(
struct INPUT { float4 pos : POSITION0; float2 uv : TEXCOORD0; };
struct OUTPUT { float4 pos : POSITION; float2 uv : TEXCOORD0; };
OUTPUT main(const INPUT i)
{
	OUTPUT o = (OUTPUT)0;
	o.pos = i.pos;
	o.uv = i.uv;
	return o;
}
)";

// Sums 12 samples, each offset by taps[k].xy and weighted by taps[k].z. The vertex shader above
// passes positions through unchanged, so the quad's corners are already in clip space.
const char* const kBlurPixel = R"(
sampler2D source;
float4 taps[12];
struct INPUT { float2 uv : TEXCOORD0; };
float4 main(const INPUT i) : COLOR0
{
	float4 sum = 0;
	for (int k = 0; k < 12; ++k)
		sum += tex2D(source, i.uv + taps[k].xy) * taps[k].z;
	return sum;
}
)";

// Position x, y, z, w followed by u, v, 24 bytes per vertex. makeQuad's vertex declaration places
// the texture coordinate at byte 16 to match.
struct QuadVertex {
    float x, y, z, w, u, v;
};

// Call open() once and go on only if it returns empty. frame() and result() use every object
// open() created, and result() reads the target written by the last frame.
class LayerBlur {
public:
    LayerBlur(int width, int height) : width_(width), height_(height) {}

    // Empty on success, else what failed.
    std::string open()
    {
        d3d_.p = Direct3DCreate9(D3D_SDK_VERSION);
        if (!d3d_.p) {
            // Direct3DCreate9 returned null, so there is nothing to create a device from.
            return "no OpenGL 4.5 device";
        }
        D3DPRESENT_PARAMETERS pp{};
        // The blur draws only into its own render targets, so the small back buffer does not limit
        // the picture size.
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.SwapEffect = D3DSWAPEFFECT_COPY;
        pp.Windowed = TRUE;
        pp.hDeviceWindow = d3d9::makeWindowHandle();
        // compile() needs the device, so CreateDevice must come before it, as must every resource
        // created below.
        if (d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &device_) != D3D_OK) {
            return "CreateDevice failed";
        }
        if (std::string error = compile(); !error.empty()) {
            return error;
        }
        // The managed pool lets the source be locked and filled from memory below.
        if (device_->CreateTexture(UINT(width_), UINT(height_), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &source_,
                                   nullptr) != D3D_OK) {
            return "source texture";
        }
        D3DLOCKED_RECT locked{};
        if (source_->LockRect(0, &locked, nullptr, 0) != D3D_OK) {
            return "source lock";
        }
        const std::vector<uint32_t> picture = sourcePicture(width_, height_);
        // Copied row by row because locked.Pitch can exceed width * 4. For width 256, each row
        // copies 1024 bytes and the destination advances by Pitch.
        for (int y = 0; y < height_; ++y) {
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, picture.data() + size_t(y) * width_,
                        size_t(width_) * 4);
        }
        source_->UnlockRect(0);
        for (int i = 0; i < 2; ++i) {
            // Two render-target textures for ping-ponging. Their level-0 surfaces are kept so
            // frame() can bind them without looking them up on each pass.
            if (device_->CreateTexture(UINT(width_), UINT(height_), 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                       D3DPOOL_DEFAULT, &targets_[i], nullptr) != D3D_OK ||
                targets_[i]->GetSurfaceLevel(0, &surfaces_[i]) != D3D_OK) {
                return "render-target texture";
            }
        }
        // makeQuad follows the same convention, an empty string on success, so its result becomes
        // open's result.
        return makeQuad();
    }

    void frame()
    {
        device_->BeginScene();
        device_->SetVertexDeclaration(declaration_);
        device_->SetStreamSource(0, quad_, 0, sizeof(QuadVertex));
        device_->SetVertexShader(vertexShader_);
        device_->SetPixelShader(pixelShader_);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device_->SetSamplerState(sampler_, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device_->SetSamplerState(sampler_, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device_->SetSamplerState(sampler_, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device_->SetSamplerState(sampler_, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        // Pass 0 reads source_ and writes target 0. Pass 1 reads target 0 and writes target 1.
        // Pass 2 reads target 1 ((2 + 1) & 1) and writes target 0, and so on. Even passes use
        // taps_[0], which blurs across, and odd passes use taps_[1], which blurs down: 8 of each.
        for (int pass = 0; pass < kPasses; ++pass) {
            IDirect3DTexture9* from = pass == 0 ? source_.p : targets_[(pass + 1) & 1].p;
            device_->SetRenderTarget(0, surfaces_[pass & 1]);
            device_->SetTexture(sampler_, from);
            // Uploads kTaps float4 registers, starting at the register that compile() found for
            // taps.
            device_->SetPixelShaderConstantF(tapsRegister_, taps_[pass & 1].data(), kTaps);
            // Two triangles of the strip cover the whole target.
            device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        }
        // Pass 15 reads target 0, and the next frame's pass 0 renders into target 0 before binding
        // source_. Unbinding here keeps target 0 from being bound as a texture while it is drawn
        // to.
        device_->SetTexture(sampler_, nullptr);
        device_->EndScene();
        glFinish();
    }

    // The last pass's target as BGRA words.
    std::vector<uint32_t> result()
    {
        // Default-pool render targets can't be locked directly, so the last target is first copied
        // into a system-memory surface.
        Ref<IDirect3DSurface9> memory;
        std::vector<uint32_t> pixels;
        if (device_->CreateOffscreenPlainSurface(UINT(width_), UINT(height_), D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                 &memory, nullptr) != D3D_OK ||
            device_->GetRenderTargetData(surfaces_[(kPasses - 1) & 1], memory) != D3D_OK) {
            // Any failure returns an empty vector, which largestDifference reports as 256.
            return pixels;
        }
        D3DLOCKED_RECT locked{};
        if (memory->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
            return pixels;
        }
        pixels.resize(size_t(width_) * size_t(height_));
        // Again row by row, skipping the Pitch padding of the locked surface.
        for (int y = 0; y < height_; ++y) {
            std::memcpy(pixels.data() + size_t(y) * width_, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                        size_t(width_) * 4);
        }
        memory->UnlockRect();
        return pixels;
    }

private:
    // Compiles the vertex shader and then the pixel shader. For the pixel shader it reads the
    // constant table to learn which register holds taps and which sampler holds source, because
    // the compiler assigns these. Tap tables are built only after both shaders succeed.
    std::string compile()
    {
        for (const bool vertex : {true, false}) {
            Ref<ID3DXBuffer> code;
            Ref<ID3DXBuffer> errors;
            Ref<ID3DXConstantTable> table;
            const char* text = vertex ? kBlurVertex : kBlurPixel;
            if (D3DXCompileShader(text, UINT(std::strlen(text)), nullptr, nullptr, "main", vertex ? "vs_2_0" : "ps_2_0",
                                  0, &code, &errors, &table) != D3D_OK) {
                // The compiler's message is copied into the returned string before errors is
                // released at the end of the iteration.
                return errors.p ? static_cast<const char*>(errors->GetBufferPointer()) : "compile failed";
            }
            const auto* words = static_cast<const DWORD*>(code->GetBufferPointer());
            if (vertex) {
                if (device_->CreateVertexShader(words, &vertexShader_) != D3D_OK) {
                    return "CreateVertexShader failed";
                }
                continue;
            }
            if (device_->CreatePixelShader(words, &pixelShader_) != D3D_OK) {
                return "CreatePixelShader failed";
            }
            D3DXCONSTANT_DESC desc{};
            UINT count = 1;
            // A float4[12] takes 12 registers, so any other count means the shader and kTaps
            // disagree.
            if (table->GetConstantDesc(table->GetConstantByName(nullptr, "taps"), &desc, &count) != D3D_OK ||
                desc.RegisterCount != kTaps) {
                return "no taps constant";
            }
            tapsRegister_ = desc.RegisterIndex;
            // The same sampler index is used by frame() for SetTexture and for all four sampler
            // states.
            sampler_ = table->GetSamplerIndex(table->GetConstantByName(nullptr, "source"));
        }
        // Index 0 blurs across and index 1 blurs down, matching pass & 1 in frame().
        taps_ = {makeTaps(width_, height_, true), makeTaps(width_, height_, false)};
        return {};
    }

    // Pixel corners at -0.5 in clip space, as Direct3D wants a screen quad.
    std::string makeQuad()
    {
        // Clip space spans 2 units over width pixels, so 1/width moves half a pixel. For width
        // 256, dx = 0.0039. x is shifted left and y up, with uv (0, 0) at the top-left corner.
        const float dx = 1.0f / float(width_);
        const float dy = 1.0f / float(height_);
        const QuadVertex corners[4] = {{-1 - dx, 1 + dy, 0, 1, 0, 0},
                                       {1 - dx, 1 + dy, 0, 1, 1, 0},
                                       {-1 - dx, -1 + dy, 0, 1, 0, 1},
                                       {1 - dx, -1 + dy, 0, 1, 1, 1}};
        void* data = nullptr;
        // A Lock range of 0, 0 locks the whole buffer. The write-only buffer is only ever filled
        // here.
        if (device_->CreateVertexBuffer(sizeof(corners), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &quad_, nullptr) !=
                D3D_OK ||
            quad_->Lock(0, 0, &data, 0) != D3D_OK) {
            return "vertex buffer";
        }
        std::memcpy(data, corners, sizeof(corners));
        quad_->Unlock();
        // Matches QuadVertex: a float4 position at byte 0 and a float2 texture coordinate at byte
        // 16.
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                              {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                              D3DDECL_END()};
        return device_->CreateVertexDeclaration(elements, &declaration_) == D3D_OK ? "" : "vertex declaration";
    }

    int width_;
    int height_;
    // Members are destroyed in reverse order, so every resource is released before device_, and
    // d3d_ goes last.
    Ref<IDirect3D9> d3d_;
    Ref<IDirect3DDevice9> device_;
    Ref<IDirect3DVertexShader9> vertexShader_;
    Ref<IDirect3DPixelShader9> pixelShader_;
    Ref<IDirect3DTexture9> source_;
    Ref<IDirect3DTexture9> targets_[2];
    Ref<IDirect3DSurface9> surfaces_[2];
    Ref<IDirect3DVertexBuffer9> quad_;
    Ref<IDirect3DVertexDeclaration9> declaration_;
    // Both values are set by compile() from the pixel shader's constant table.
    UINT tapsRegister_ = 0;
    UINT sampler_ = 0;
    std::array<TapTable, 2> taps_{};
};

// ---- Plain OpenGL ------------------------------------------------------------

const char* const kGlVertex = R"(#version 450 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
out vec2 vUv;
void main()
{
    vUv = uv;
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

// The same weighted sum as the HLSL pixel shader. binding = 0 ties source to texture unit 0, which
// frame() fills with glBindTextureUnit and glBindSampler. The vertex shader's corners sit exactly
// on ±1, with no half-pixel shift.
const char* const kGlPixel = R"(#version 450 core
layout(binding = 0) uniform sampler2D source;
uniform vec4 taps[12];
in vec2 vUv;
out vec4 colour;
void main()
{
    vec4 sum = vec4(0.0);
    for (int k = 0; k < 12; ++k)
        sum += texture(source, vUv + taps[k].xy) * taps[k].z;
    colour = sum;
}
)";

// The same work with plain calls on the context the device made current.
// The device set the upper-left clip origin on that context, so the top
// row of the quad is row 0 of each target, as in the layer's frames.
class GlBlur {
public:
    GlBlur(int width, int height) : width_(width), height_(height) {}
    // Copying is disabled because the destructor deletes the GL names; a copy would delete them
    // twice.
    GlBlur(const GlBlur&) = delete;
    GlBlur& operator=(const GlBlur&) = delete;

    ~GlBlur()
    {
        // Unbinds this object's program, sampler and texture before deleting them. OpenGL ignores
        // zero names, so destruction after a partly failed open() still works.
        handBack();
        glDeleteProgram(program_);
        glDeleteVertexArrays(1, &vertexArray_);
        glDeleteBuffers(1, &quad_);
        glDeleteSamplers(1, &sampler_);
        glDeleteFramebuffers(2, framebuffers_);
        glDeleteTextures(2, targets_);
        glDeleteTextures(1, &source_);
    }

    std::string open()
    {
        // The vertex array the device has bound is saved so handBack() can restore it after each
        // plain frame.
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &savedVertexArray_);
        if (std::string error = link(); !error.empty()) {
            return error;
        }
        const std::vector<uint32_t> picture = sourcePicture(width_, height_);
        glCreateTextures(GL_TEXTURE_2D, 1, &source_);
        glTextureStorage2D(source_, 1, GL_RGBA8, width_, height_);
        // Rows are packed tightly at width * 4 bytes. Both settings are set here because the
        // context is shared with the device layer, which may have left other values.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // GL_BGRA with unsigned bytes reads the same words that the layer uploads as A8R8G8B8, so
        // both paths start from the same picture.
        glTextureSubImage2D(source_, 0, 0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, picture.data());
        glCreateTextures(GL_TEXTURE_2D, 2, targets_);
        glCreateFramebuffers(2, framebuffers_);
        for (int i = 0; i < 2; ++i) {
            glTextureStorage2D(targets_[i], 1, GL_RGBA8, width_, height_);
            // Each framebuffer holds one target as colour attachment 0, mirroring the layer's two
            // surfaces.
            glNamedFramebufferTexture(framebuffers_[i], GL_COLOR_ATTACHMENT0, targets_[i], 0);
            if (glCheckNamedFramebufferStatus(framebuffers_[i], GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                return "framebuffer incomplete";
            }
        }
        // The sampler object gives linear filtering and clamping, as the layer sets for its
        // sampler, and overrides the texture's own parameters on unit 0.
        glCreateSamplers(1, &sampler_);
        glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

        // Four vertices of x, y, u, v, in the layer's strip order: top-left, top-right,
        // bottom-left, bottom-right, with v = 0 at the top.
        const float corners[16] = {-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};
        glCreateBuffers(1, &quad_);
        glNamedBufferStorage(quad_, sizeof(corners), corners, 0);
        glCreateVertexArrays(1, &vertexArray_);
        // A 16-byte stride. Attribute 0, the position, starts at byte 0 and attribute 1, the uv,
        // at byte 8 (attribute * 2 * sizeof(float)).
        glVertexArrayVertexBuffer(vertexArray_, 0, quad_, 0, 4 * sizeof(float));
        for (GLuint attribute = 0; attribute < 2; ++attribute) {
            glEnableVertexArrayAttrib(vertexArray_, attribute);
            glVertexArrayAttribFormat(vertexArray_, attribute, 2, GL_FLOAT, GL_FALSE, attribute * 2 * sizeof(float));
            glVertexArrayAttribBinding(vertexArray_, attribute, 0);
        }
        taps_ = {makeTaps(width_, height_, true), makeTaps(width_, height_, false)};
        // A single glGetError check covers all the setup calls above together.
        return glGetError() == GL_NO_ERROR ? "" : "OpenGL error in setup";
    }

    void frame()
    {
        // The program must be current before glUniform4fv below, which writes to the current
        // program.
        glUseProgram(program_);
        glBindVertexArray(vertexArray_);
        glBindSampler(0, sampler_);
        // These are disabled each frame because the device layer's frames on the same context may
        // have set them.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, width_, height_);
        for (int pass = 0; pass < kPasses; ++pass) {
            // The same ping-pong and tap order as LayerBlur::frame, so both paths do identical
            // work.
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[pass & 1]);
            glBindTextureUnit(0, pass == 0 ? source_ : targets_[(pass + 1) & 1]);
            glUniform4fv(tapsLocation_, kTaps, taps_[pass & 1].data());
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glFinish();
    }

    // Leaves the bindings the device relies on as it found them.
    void handBack()
    {
        // Called after each plain frame, before the layer draws again, and by the destructor.
        glUseProgram(0);
        glBindVertexArray(GLuint(savedVertexArray_));
        glBindSampler(0, 0);
        glBindTextureUnit(0, 0);
    }

    std::vector<uint32_t> result()
    {
        std::vector<uint32_t> pixels(size_t(width_) * size_t(height_));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        // Pack alignment 1 and the buffer size of pixels.size() * 4 bytes match a tightly packed
        // width-by-height BGRA copy of target (kPasses - 1) & 1.
        glGetTextureImage(targets_[(kPasses - 1) & 1], 0, GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(pixels.size() * 4),
                          pixels.data());
        return pixels;
    }

private:
    // Only the link status is checked, so a shader that fails to compile shows up as a link
    // failure carrying the program log. The shaders are deleted right after linking, which frees
    // them once the program is deleted.
    std::string link()
    {
        const GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
        const GLuint pixel = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(vertex, 1, &kGlVertex, nullptr);
        glShaderSource(pixel, 1, &kGlPixel, nullptr);
        glCompileShader(vertex);
        glCompileShader(pixel);
        program_ = glCreateProgram();
        glAttachShader(program_, vertex);
        glAttachShader(program_, pixel);
        glLinkProgram(program_);
        glDeleteShader(vertex);
        glDeleteShader(pixel);
        GLint linked = GL_FALSE;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        if (!linked) {
            char log[1024] = {};
            glGetProgramInfoLog(program_, sizeof(log), nullptr, log);
            return std::string("link failed: ") + log;
        }
        tapsLocation_ = glGetUniformLocation(program_, "taps");
        // The location is -1 when the program has no active taps uniform.
        return tapsLocation_ >= 0 ? "" : "no taps uniform";
    }

    int width_;
    int height_;
    GLint savedVertexArray_ = 0;
    GLuint program_ = 0;
    GLint tapsLocation_ = -1;
    GLuint source_ = 0;
    GLuint targets_[2] = {};
    GLuint framebuffers_[2] = {};
    GLuint sampler_ = 0;
    GLuint quad_ = 0;
    GLuint vertexArray_ = 0;
    std::array<TapTable, 2> taps_{};
};

// Largest difference of any channel between two BGRA pictures, 256 when
// their sizes differ.
int largestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    // An empty vector counts as a mismatch too. result() returns empty on failure, and two empty
    // vectors would otherwise compare as 0.
    if (a.size() != b.size() || a.empty()) {
        return 256;
    }
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Shifts 0, 8, 16 and 24 take the B, G, R and A bytes of each word.
        for (int shift = 0; shift < 32; shift += 8) {
            largest = std::max(largest, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
        }
    }
    return largest;
}

// Both paths share one device (and so one context); the plain path is
// checked against the layer's picture before it is timed.
void blurFrames(benchmark::State& state, bool throughLayer)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    LayerBlur layer(width, height);
    if (const std::string error = layer.open(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    // One untimed layer frame provides the reference picture.
    layer.frame();
    const std::vector<uint32_t> expected = layer.result();
    // plain is declared after layer, so it is destroyed first, while the device's context still
    // exists for its glDelete calls.
    GlBlur plain(width, height);
    if (const std::string error = plain.open(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    plain.frame();
    const int difference = largestDifference(expected, plain.result());
    // Restores the bindings the device relies on before any timed layer frame.
    plain.handBack();
    // Up to 2 levels per channel of difference is accepted.
    if (difference > 2) {
        state.SkipWithError(("the two paths differ by " + std::to_string(difference)).c_str());
        return;
    }
    for (auto _ : state) {
        if (throughLayer) {
            layer.frame();
        } else {
            plain.frame();
        }
    }
    state.counters["passes"] = kPasses;
    state.counters["largest_difference"] = difference;
}

void deviceLayer(benchmark::State& state)
{
    blurFrames(state, true);
}

// Frames of both paths in turn, so a busy machine slows both alike; the
// counters give each path's mean frame time and their ratio.
void alternating(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    LayerBlur layer(width, height);
    if (const std::string error = layer.open(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    GlBlur plain(width, height);
    if (const std::string error = plain.open(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration layerTime{};
    Clock::duration plainTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        layer.frame();
        const Clock::time_point middle = Clock::now();
        plain.frame();
        plain.handBack();
        layerTime += middle - start;
        plainTime += Clock::now() - middle;
    }
    // max with 1 avoids dividing by zero when no iteration ran.
    const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double layerMs = std::chrono::duration<double, std::milli>(layerTime).count() / frames;
    const double plainMs = std::chrono::duration<double, std::milli>(plainTime).count() / frames;
    state.counters["layer_ms"] = layerMs;
    state.counters["gl_ms"] = plainMs;
    // Above 1 means the layer is slower. For example, layer_ms 2.0 and gl_ms 1.6 give 1.25.
    state.counters["ratio"] = plainMs > 0 ? layerMs / plainMs : 0.0;
}

void plainOpenGL(benchmark::State& state)
{
    blurFrames(state, false);
}

} // namespace

// Each pair of arguments is width and height. Real time is used because glFinish waits on the GPU,
// and that wait is not process CPU time.
BENCHMARK(deviceLayer)->Args({256, 256})->Args({1024, 768})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plainOpenGL)->Args({256, 256})->Args({1024, 768})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(alternating)->Args({256, 256})->Args({1024, 768})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
