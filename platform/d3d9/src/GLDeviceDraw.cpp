// Clearing and drawing: Direct3D states turned into OpenGL state at draw time.
#include "GLDevice.h"

#include <algorithm>
#include <cstring>

namespace d3d9gl {

namespace {

// Render and sampler states keep floats as raw bits in a DWORD. memcpy reads them back without
// breaking aliasing rules; for example, 0x3F800000 gives 1.0f.
float floatOf(DWORD bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

GLenum compareFunction(DWORD func)
{
    // Indexed by the D3DCMP value, which starts at 1 for NEVER, so slot 0 is filler. Values of 9
    // or more fall back to GL_ALWAYS.
    static const GLenum functions[] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL,  GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return func < std::size(functions) ? functions[func] : GL_ALWAYS;
}

GLenum blendFactor(DWORD blend)
{
    // Indexed by the D3DBLEND value starting at 1, with slot 0 as filler. Slots 12 and 13 only
    // take effect as destination factors, since blendPair overrides them as sources. Slots 14 and
    // 15 map the blend-factor pair to the constant colour, and values of 16 or more give GL_ONE.
    static const GLenum factors[] = {GL_ZERO,
                                     GL_ZERO,
                                     GL_ONE,
                                     GL_SRC_COLOR,
                                     GL_ONE_MINUS_SRC_COLOR,
                                     GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_ALPHA,
                                     GL_DST_ALPHA,
                                     GL_ONE_MINUS_DST_ALPHA,
                                     GL_DST_COLOR,
                                     GL_ONE_MINUS_DST_COLOR,
                                     GL_SRC_ALPHA_SATURATE,
                                     GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_ALPHA,
                                     GL_CONSTANT_COLOR,
                                     GL_ONE_MINUS_CONSTANT_COLOR};
    return blend < std::size(factors) ? factors[blend] : GL_ONE;
}

// BOTHSRCALPHA and BOTHINVSRCALPHA set both factors from the source one.
void blendPair(DWORD source, DWORD dest, GLenum& glSource, GLenum& glDest)
{
    // Example: BOTHINVSRCALPHA as the source gives ONE_MINUS_SRC_ALPHA and SRC_ALPHA, and the
    // caller's destination factor is ignored.
    glSource = blendFactor(source);
    glDest = blendFactor(dest);
    if (source == D3DBLEND_BOTHSRCALPHA) {
        glSource = GL_SRC_ALPHA;
        glDest = GL_ONE_MINUS_SRC_ALPHA;
    } else if (source == D3DBLEND_BOTHINVSRCALPHA) {
        glSource = GL_ONE_MINUS_SRC_ALPHA;
        glDest = GL_SRC_ALPHA;
    }
}

GLenum blendEquation(DWORD op)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

GLenum stencilOperation(DWORD op)
{
    // Indexed by D3DSTENCILOP starting at 1 for KEEP. Direct3D's saturating INCRSAT and DECRSAT
    // map to GL_INCR and GL_DECR, which clamp, while its wrapping INCR and DECR map to the _WRAP
    // forms. Unknown values keep the stencil unchanged.
    static const GLenum operations[] = {GL_KEEP,      GL_KEEP,      GL_ZERO,   GL_REPLACE, GL_INCR,
                                        GL_DECR,      GL_INVERT,    GL_INCR_WRAP, GL_DECR_WRAP};
    return op < std::size(operations) ? operations[op] : GL_KEEP;
}

GLenum addressMode(DWORD mode)
{
    // WRAP and any unknown mode repeat.
    switch (mode) {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
        return GL_MIRROR_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

GLenum minificationFilter(DWORD min, DWORD mip)
{
    // Any min filter other than POINT or NONE, ANISOTROPIC included, counts as linear. Example:
    // MINFILTER LINEAR with MIPFILTER POINT gives GL_LINEAR_MIPMAP_NEAREST, and with MIPFILTER
    // NONE gives GL_LINEAR.
    const bool linear = min != D3DTEXF_POINT && min != D3DTEXF_NONE;
    switch (mip) {
    case D3DTEXF_NONE:
        return linear ? GL_LINEAR : GL_NEAREST;
    case D3DTEXF_POINT:
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    default:
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
}

// The size, type and normalisation that glVertexArrayAttribFormat takes for one declaration
// element.
struct AttributeFormat {
    GLint size;
    GLenum type;
    GLboolean normalised;
};

AttributeFormat attributeFormat(BYTE type)
{
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
        return {1, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT2:
        return {2, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT3:
        return {3, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_D3DCOLOR:
        // OpenGL accepts GL_BGRA as the size of an unsigned-byte attribute. It swaps the B,G,R,A
        // bytes of a D3DCOLOR into red-first order, normalised to 0..1.
        return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_UBYTE4:
        return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case D3DDECLTYPE_SHORT2:
        return {2, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT4:
        return {4, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_UBYTE4N:
        return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_SHORT2N:
        return {2, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_SHORT4N:
        return {4, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT2N:
        return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT4N:
        return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_UDEC3:
        return {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE};
    case D3DDECLTYPE_DEC3N:
        return {4, GL_INT_2_10_10_10_REV, GL_TRUE};
    case D3DDECLTYPE_FLOAT16_2:
        return {2, GL_HALF_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT16_4:
        return {4, GL_HALF_FLOAT, GL_FALSE};
    default:
        // FLOAT4 and unknown types are read as four floats, which matches the 16 bytes
        // elementBytes gives them.
        return {4, GL_FLOAT, GL_FALSE};
    }
}

// Bytes an element of a vertex declaration reads.
UINT elementBytes(BYTE type)
{
    // vertexExtent uses this to find how far into a vertex a declaration reads. For example,
    // FLOAT3 reads 12 bytes, and the packed UDEC3 and DEC3N fit in one 32-bit word.
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N:
    case D3DDECLTYPE_FLOAT16_2:
        return 4;
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4:
        return 8;
    case D3DDECLTYPE_FLOAT3:
        return 12;
    default:
        return 16; // read as four floats
    }
}

struct Primitive {
    GLenum mode;
    UINT vertices;
};

// Turns a primitive count into the vertex or index count OpenGL draws. Lists multiply by 2 or 3, a
// line strip adds 1, and triangle strips and fans add 2. For example, 10 triangles are 30 vertices
// as a list and 12 as a strip.
bool primitiveOf(D3DPRIMITIVETYPE type, UINT count, Primitive& out)
{
    // The cap of 2^24 keeps count * 3 (about 50 million) well within UINT and GLsizei. A zero
    // count or an unknown type makes the callers return D3DERR_INVALIDCALL.
    constexpr UINT kMaxPrimitives = 1u << 24;
    if (count == 0 || count > kMaxPrimitives) {
        return false;
    }
    switch (type) {
    case D3DPT_POINTLIST:
        out = {GL_POINTS, count};
        return true;
    case D3DPT_LINELIST:
        out = {GL_LINES, count * 2};
        return true;
    case D3DPT_LINESTRIP:
        out = {GL_LINE_STRIP, count + 1};
        return true;
    case D3DPT_TRIANGLELIST:
        out = {GL_TRIANGLES, count * 3};
        return true;
    case D3DPT_TRIANGLESTRIP:
        out = {GL_TRIANGLE_STRIP, count + 2};
        return true;
    case D3DPT_TRIANGLEFAN:
        out = {GL_TRIANGLE_FAN, count + 2};
        return true;
    default:
        return false;
    }
}

} // namespace

// Each rectangle is cleared through the scissor with glClearBuffer, so only the clipped area
// changes.
HRESULT GLDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    if (count > 0 && !rects) {
        return D3DERR_INVALIDCALL;
    }
    makeCurrent();
    bindFramebuffer();
    // glClearBuffer obeys the OpenGL write masks and the scissor test, while Clear must write
    // whole pixels. So every mask is opened and scissoring forced on, and statesDirty_ at the end
    // makes the next draw restore both from renderStates_.
    glEnable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    // D3DCOLOR is ARGB in a DWORD. For example, 0x80FF0000 gives red 1.0, green 0, blue 0 and
    // alpha 128/255 ≈ 0.502.
    const float colour[4] = {((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                             ((color >> 24) & 0xFF) / 255.0f};
    const D3DRECT whole = {LONG(viewport_.X), LONG(viewport_.Y), LONG(viewport_.X + viewport_.Width),
                           LONG(viewport_.Y + viewport_.Height)};
    // With no rectangles the loop runs once, over the whole viewport.
    const DWORD passes = count > 0 ? count : 1;
    for (DWORD i = 0; i < passes; ++i) {
        D3DRECT r = whole;
        if (count > 0) {
            // Each rectangle is intersected with the viewport. For example, viewport 0,0 to
            // 640,480 and rectangle (600,400)-(700,500) give (600,400)-(640,480).
            r = {std::max(whole.x1, rects[i].x1), std::max(whole.y1, rects[i].y1), std::min(whole.x2, rects[i].x2),
                 std::min(whole.y2, rects[i].y2)};
        }
        if (renderStates_[D3DRS_SCISSORTESTENABLE]) {
            r = {std::max(r.x1, scissor_.left), std::max(r.y1, scissor_.top), std::min(r.x2, scissor_.right),
                 std::min(r.y2, scissor_.bottom)};
        }
        // Rectangles that clipping leaves empty are skipped, since their width or height would be
        // zero or negative.
        if (r.x2 <= r.x1 || r.y2 <= r.y1) {
            continue;
        }
        glScissor(r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1);
        if (flags & D3DCLEAR_TARGET) {
            for (GLint target = 0; target < GLint(kRenderTargets); ++target) {
                if (renderTargets_[size_t(target)]) {
                    glClearBufferfv(GL_COLOR, target, colour);
                }
            }
        }
        // Depth and stencil are cleared only when a depth-stencil surface is bound. Both together
        // take one glClearBufferfi call, and the stencil value is cut to its low 8 bits.
        const bool depth = (flags & D3DCLEAR_ZBUFFER) && depthStencil_;
        const bool stencilToo = (flags & D3DCLEAR_STENCIL) && depthStencil_;
        if (depth && stencilToo) {
            glClearBufferfi(GL_DEPTH_STENCIL, 0, z, GLint(stencil & 0xFF));
        } else if (depth) {
            glClearBufferfv(GL_DEPTH, 0, &z);
        } else if (stencilToo) {
            const GLint value = GLint(stencil & 0xFF);
            glClearBufferiv(GL_STENCIL, 0, &value);
        }
    }
    // Marking each bound target as rendered lets prepareForSampling in prepareDraw renew its
    // mip-maps when it is later sampled as a texture.
    for (GLSurface* target : renderTargets_) {
        if (target) {
            target->storage().markRendered();
        }
    }
    statesDirty_ = true;
    return D3D_OK;
}

void GLDevice::bindFramebuffer()
{
    // The framebuffer is bound on every call, but its attachments are rebuilt only when
    // framebufferDirty_ says the targets changed.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (!framebufferDirty_) {
        return;
    }
    framebufferDirty_ = false;
    GLenum buffers[kRenderTargets];
    for (UINT i = 0; i < kRenderTargets; ++i) {
        GLSurface* target = renderTargets_[i];
        // Empty slots get GL_NONE in the draw-buffer list and a detached attachment, so writes to
        // them are dropped. For example, targets in slots 0 and 2 give {ATTACHMENT0, NONE,
        // ATTACHMENT2, NONE}.
        buffers[i] = target ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        if (!target) {
            glNamedFramebufferTexture(framebuffer_, GL_COLOR_ATTACHMENT0 + i, 0, 0);
            continue;
        }
        TextureStorage& s = target->storage();
        // A cube-map surface is attached as one layer chosen by its face index, at the surface's
        // mip level.
        if (s.target() == GL_TEXTURE_CUBE_MAP) {
            glNamedFramebufferTextureLayer(framebuffer_, GL_COLOR_ATTACHMENT0 + i, s.name(), GLint(target->level()),
                                           GLint(target->face()));
        } else {
            glNamedFramebufferTexture(framebuffer_, GL_COLOR_ATTACHMENT0 + i, s.name(), GLint(target->level()));
        }
    }
    glNamedFramebufferDrawBuffers(framebuffer_, GLsizei(kRenderTargets), buffers);
    const GLuint depth = depthStencil_ ? depthStencil_->storage().name() : 0;
    // The combined attachment point is used only when the storage format is GL_DEPTH_STENCIL.
    const bool stencil = depthStencil_ && depthStencil_->storage().info().glFormat == GL_DEPTH_STENCIL;
    // The depth-stencil point sets both the depth and the stencil point, so
    // a depth-only surface goes on after the stencil point is emptied.
    if (stencil) {
        glNamedFramebufferTexture(framebuffer_, GL_DEPTH_STENCIL_ATTACHMENT, depth, 0);
    } else {
        glNamedFramebufferTexture(framebuffer_, GL_STENCIL_ATTACHMENT, 0, 0);
        glNamedFramebufferTexture(framebuffer_, GL_DEPTH_ATTACHMENT, depth, 0);
    }
}

void GLDevice::applyRenderStates()
{
    // When any state changed, every piece of fixed OpenGL state is rewritten from renderStates_,
    // viewport_ and scissor_ in one pass, rather than state by state.
    if (!statesDirty_) {
        return;
    }
    statesDirty_ = false;
    const auto& rs = renderStates_;
    glViewport(GLint(viewport_.X), GLint(viewport_.Y), GLsizei(viewport_.Width), GLsizei(viewport_.Height));
    glDepthRangef(viewport_.MinZ, viewport_.MaxZ);

    if (rs[D3DRS_SCISSORTESTENABLE]) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(scissor_.left, scissor_.top, std::max<LONG>(0, scissor_.right - scissor_.left),
                  std::max<LONG>(0, scissor_.bottom - scissor_.top));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }

    // Depth
    const bool depthTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE && depthStencil_;
    if (depthTest) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthFunc(compareFunction(rs[D3DRS_ZFUNC]));
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    const float slope = floatOf(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
    const float bias = floatOf(rs[D3DRS_DEPTHBIAS]);
    if (slope != 0.0f || bias != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_POLYGON_OFFSET_LINE);
        glEnable(GL_POLYGON_OFFSET_POINT);
        // The bias is in depth-range units, OpenGL's in steps of the buffer's precision.
        const bool sixteenBits =
            depthStencil_ && depthStencil_->storage().info().internalFormat == GL_DEPTH_COMPONENT16;
        // Example: DEPTHBIAS 0.0001 becomes about 1678 steps on a 24-bit buffer and about 6.55 on
        // a 16-bit one. Every format other than GL_DEPTH_COMPONENT16 is scaled as 24 bits.
        glPolygonOffset(slope, bias * (sixteenBits ? 65536.0f : 16777216.0f));
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
        glDisable(GL_POLYGON_OFFSET_POINT);
    }

    // Clockwise triangles are Direct3D's front faces; the vertex programs'
    // turn of y makes them counter-clockwise to OpenGL.
    glFrontFace(GL_CCW);
    // D3DCULL_CW culls Direct3D's clockwise triangles, which the turn of y makes OpenGL front
    // faces, hence GL_FRONT. D3DCULL_CCW culls GL_BACK, and NONE or any other value disables
    // culling.
    switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    case D3DCULL_CCW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    default:
        glDisable(GL_CULL_FACE);
        break;
    }
    // POINT and WIREFRAME draw points and lines; SOLID and any other value fill.
    glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                                     : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                               : GL_FILL);

    // Blending
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        GLenum source, dest, alphaSource, alphaDest;
        // Without separate alpha blending, the alpha channel reuses the colour factors and the
        // colour operation.
        blendPair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], source, dest);
        GLenum colourOp = blendEquation(rs[D3DRS_BLENDOP]);
        GLenum alphaOp = colourOp;
        alphaSource = source;
        alphaDest = dest;
        if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
            blendPair(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], alphaSource, alphaDest);
            alphaOp = blendEquation(rs[D3DRS_BLENDOPALPHA]);
        }
        glBlendFuncSeparate(source, dest, alphaSource, alphaDest);
        glBlendEquationSeparate(colourOp, alphaOp);
        // BLENDFACTOR is ARGB like a D3DCOLOR, reordered into glBlendColor's red, green, blue,
        // alpha.
        const DWORD f = rs[D3DRS_BLENDFACTOR];
        glBlendColor(((f >> 16) & 0xFF) / 255.0f, ((f >> 8) & 0xFF) / 255.0f, (f & 0xFF) / 255.0f,
                     ((f >> 24) & 0xFF) / 255.0f);
    } else {
        glDisable(GL_BLEND);
    }
    const D3DRENDERSTATETYPE writeMasks[] = {D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1,
                                             D3DRS_COLORWRITEENABLE2, D3DRS_COLORWRITEENABLE3};
    for (GLuint i = 0; i < kRenderTargets; ++i) {
        const DWORD mask = rs[writeMasks[i]];
        // Bits 0 to 3 of each mask enable red, green, blue and alpha. For example, 0x7 writes
        // colour but not alpha.
        glColorMaski(i, (mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    }

    // Stencil: the counter-clockwise set applies to back faces in two-sided mode.
    if (rs[D3DRS_STENCILENABLE] && depthStencil_) {
        glEnable(GL_STENCIL_TEST);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    // In one-sided mode the back faces take the same clockwise set as the front faces, so both
    // sides test alike. The reference is cut to 8 bits.
    const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
    const GLint reference = GLint(rs[D3DRS_STENCILREF] & 0xFF);
    const GLuint readMask = rs[D3DRS_STENCILMASK];
    glStencilFuncSeparate(GL_FRONT, compareFunction(rs[D3DRS_STENCILFUNC]), reference, readMask);
    glStencilOpSeparate(GL_FRONT, stencilOperation(rs[D3DRS_STENCILFAIL]), stencilOperation(rs[D3DRS_STENCILZFAIL]),
                        stencilOperation(rs[D3DRS_STENCILPASS]));
    glStencilFuncSeparate(GL_BACK, compareFunction(rs[twoSided ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]),
                          reference, readMask);
    glStencilOpSeparate(GL_BACK, stencilOperation(rs[twoSided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                        stencilOperation(rs[twoSided ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                        stencilOperation(rs[twoSided ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
    glStencilMask(rs[D3DRS_STENCILWRITEMASK]);

    // The point size is clamped to 1..64 pixels. It is used only when the vertex program does not
    // write its own size, which applyProgram switches on.
    glPointSize(std::clamp(floatOf(rs[D3DRS_POINTSIZE]), 1.0f, 64.0f));
    programDirty_ = true; // the alpha test and the pixel offset live in the programs
}

void GLDevice::applySamplers()
{
    // Every unit is reconfigured whenever any sampler or texture changed.
    if (!samplersDirty_) {
        return;
    }
    samplersDirty_ = false;
    for (GLuint unit = 0; unit < kSamplerUnits; ++unit) {
        TextureStorage* storage = storageOf(textures_[unit]);
        // A unit without usable storage gets texture 0 and keeps whatever sampler object it had
        // bound.
        if (!storage || storage->name() == 0) {
            glBindTextureUnit(unit, 0);
            continue;
        }
        glBindTextureUnit(unit, storage->name());
        const auto& ss = samplerStates_[unit];
        const GLuint sampler = samplers_[unit];
        glBindSampler(unit, sampler);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(addressMode(ss[D3DSAMP_ADDRESSU])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(addressMode(ss[D3DSAMP_ADDRESSV])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(addressMode(ss[D3DSAMP_ADDRESSW])));
        // A texture with one level and no AUTOGENMIPMAP is filtered as if MIPFILTER were NONE, so
        // the min filter never asks for levels that do not exist.
        const bool mipmapped = storage->levelCount() > 1 || (storage->usage() & D3DUSAGE_AUTOGENMIPMAP);
        const DWORD mip = mipmapped ? ss[D3DSAMP_MIPFILTER] : D3DTEXF_NONE;
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(minificationFilter(ss[D3DSAMP_MINFILTER], mip)));
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                            ss[D3DSAMP_MAGFILTER] == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
        const bool anisotropic = ss[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC ||
                                 ss[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
        // Anisotropy applies when either filter asks for it, clamped to 1..16.
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY,
                            anisotropic ? float(std::clamp<DWORD>(ss[D3DSAMP_MAXANISOTROPY], 1, 16)) : 1.0f);
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, floatOf(ss[D3DSAMP_MIPMAPLODBIAS]));
        // MAXMIPLEVEL names the most detailed level used, so it becomes the minimum LOD. For
        // example, 2 skips levels 0 and 1.
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(ss[D3DSAMP_MAXMIPLEVEL]));
        const DWORD b = ss[D3DSAMP_BORDERCOLOR];
        // The border colour is ARGB, reordered to RGBA like the clear colour.
        const float border[4] = {((b >> 16) & 0xFF) / 255.0f, ((b >> 8) & 0xFF) / 255.0f, (b & 0xFF) / 255.0f,
                                 ((b >> 24) & 0xFF) / 255.0f};
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    }
    glGetError(); // anisotropy may be missing; the rest is valid
}

void GLDevice::applyProgram()
{
    if (!programDirty_) {
        return;
    }
    programDirty_ = false;
    const ProgramStage* vertex = vertexShader_ ? &vertexShader_->stage() : nullptr;
    const ProgramStage* pixel = pixelShader_ ? &pixelShader_->stage() : nullptr;
    // A null shader installs program 0 for its stage; prepareDraw never reaches here without both
    // shaders.
    glUseProgramStages(pipeline_, GL_VERTEX_SHADER_BIT, vertex ? vertex->program() : 0);
    glUseProgramStages(pipeline_, GL_FRAGMENT_SHADER_BIT, pixel ? pixel->program() : 0);
    if (vertex) {
        if (vertex->blob().writesPointSize) {
            glEnable(GL_PROGRAM_POINT_SIZE);
        } else {
            glDisable(GL_PROGRAM_POINT_SIZE);
        }
        // Direct3D samples pixels at integer positions, OpenGL at half-integers:
        // half a pixel right and down, y still pointing up here.
        if (vertex->hookLocation() >= 0 && viewport_.Width > 0 && viewport_.Height > 0) {
            // Clip space spans 2 units over Width pixels, so half a pixel is 1/Width. For example,
            // an 800x600 viewport sends (0.00125, -0.001667); the y term is negative because y
            // points up here.
            glProgramUniform4f(vertex->program(), vertex->hookLocation(), 1.0f / float(viewport_.Width),
                               -1.0f / float(viewport_.Height), 0.0f, 0.0f);
        }
    }
    if (pixel && pixel->hookLocation() >= 0) {
        // The alpha test reaches the pixel program as a compare-function number and a 0..255
        // reference, and a disabled test is sent as ALWAYS. For example, ALPHAFUNC GREATER with
        // ALPHAREF 0x80 sends (5, 128).
        const DWORD func = renderStates_[D3DRS_ALPHATESTENABLE] ? renderStates_[D3DRS_ALPHAFUNC] : D3DCMP_ALWAYS;
        glProgramUniform4f(pixel->program(), pixel->hookLocation(), float(func),
                           float(renderStates_[D3DRS_ALPHAREF] & 0xFF), 0.0f, 0.0f);
    }
}

void GLDevice::applyVertexInput()
{
    if (!vertexInputDirty_) {
        return;
    }
    vertexInputDirty_ = false;
    // All 16 attribute locations are disabled first, so locations the current shader does not read
    // keep no formats left from an earlier pair.
    for (GLuint location = 0; location < 16; ++location) {
        glDisableVertexArrayAttrib(vertexArray_, location);
    }
    for (GLuint stream = 0; stream < D3DMAXSTREAMS; ++stream) {
        const Stream& s = streams_[stream];
        auto* buffer = static_cast<GLVertexBuffer*>(s.buffer);
        glVertexArrayVertexBuffer(vertexArray_, stream, buffer ? buffer->storage().name() : 0, GLintptr(s.offset),
                                  GLsizei(s.stride));
        // Stream 0 always advances per vertex. Later streams flagged INSTANCEDATA advance once per
        // instance (divisor 1).
        const bool perInstance = stream > 0 && (s.frequency & D3DSTREAMSOURCE_INSTANCEDATA);
        glVertexArrayBindingDivisor(vertexArray_, stream, perInstance ? 1 : 0);
    }
    glVertexArrayElementBuffer(vertexArray_, indices_ ? indices_->storage().name() : 0);
    if (!vertexShader_ || !declaration_) {
        return;
    }
    // Each shader input takes the first declaration element with the same usage and usage index.
    // Elements with Stream 0xFF are skipped, and inputs with no match stay disabled.
    for (const ShaderInput& input : vertexShader_->stage().blob().inputs) {
        for (const D3DVERTEXELEMENT9& e : declaration_->elements()) {
            if (e.Stream == 0xFF || e.Usage != input.usage || e.UsageIndex != input.usageIndex) {
                continue;
            }
            const AttributeFormat f = attributeFormat(e.Type);
            glEnableVertexArrayAttrib(vertexArray_, input.location);
            glVertexArrayAttribFormat(vertexArray_, input.location, f.size, f.type, f.normalised, e.Offset);
            glVertexArrayAttribBinding(vertexArray_, input.location, e.Stream);
            break;
        }
    }
}

void GLDevice::uploadConstants(RegisterFile& file, GLuint)
{
    // The whole register file goes up in one call whenever any register in it changed.
    if (!file.dirty) {
        return;
    }
    file.dirty = false;
    glNamedBufferSubData(file.buffer, 0, GLsizeiptr(sizeof(file.words)), file.words.data());
}

bool GLDevice::prepareDraw()
{
    // Without both shaders the callers report D3DERR_INVALIDCALL.
    if (!vertexShader_ || !pixelShader_) {
        return false; // no fixed-function pipeline here
    }
    makeCurrent();
    bindFramebuffer();
    // Render states are applied before applyProgram because they raise programDirty_. Mip-maps are
    // renewed before applySamplers binds the textures.
    applyRenderStates();
    // Render targets drawn into since their last use renew their mip-maps,
    // also when their binding did not change.
    for (IDirect3DBaseTexture9* texture : textures_) {
        if (TextureStorage* storage = storageOf(texture)) {
            storage->prepareForSampling();
        }
    }
    applySamplers();
    applyProgram();
    applyVertexInput();
    uploadConstants(vertexConstants_, kVertexConstantBinding);
    uploadConstants(pixelConstants_, kPixelConstantBinding);
    // Targets are marked rendered here, before the caller issues the draw itself.
    for (GLSurface* target : renderTargets_) {
        if (target) {
            target->storage().markRendered();
        }
    }
    return true;
}

UINT GLDevice::instanceCount() const
{
    const UINT setting = streams_[0].frequency;
    if (setting & D3DSTREAMSOURCE_INDEXEDDATA) {
        // The low 30 bits hold the count, with 0 read as 1. For example, INDEXEDDATA | 5 gives 5
        // instances, and a setting without INDEXEDDATA gives 1.
        return std::max(setting & 0x3FFFFFFFu, 1u);
    }
    return 1;
}

UINT GLDevice::vertexExtent(UINT stream) const
{
    // Example: a FLOAT3 at offset 0 and a FLOAT2 at offset 12 on one stream give 20. With no
    // declaration, or no element on the stream, the extent is 0, which uploadVertices treats as
    // nothing to send.
    UINT extent = 0;
    if (declaration_) {
        for (const D3DVERTEXELEMENT9& e : declaration_->elements()) {
            if (e.Stream == stream) {
                extent = std::max<UINT>(extent, e.Offset + elementBytes(e.Type));
            }
        }
    }
    return extent;
}

bool GLDevice::verticesChanged() const
{
    return std::any_of(streams_.begin(), streams_.end(), [](const Stream& s) {
        return s.buffer && static_cast<GLVertexBuffer*>(s.buffer)->storage().hasChanges();
    });
}

// Per-vertex streams are read at vertices firstVertex..lastVertex,
// per-instance streams at every instance.
void GLDevice::uploadVertices(uint64_t firstVertex, uint64_t lastVertex)
{
    // instanceCount is at least 1, so this never wraps below zero.
    const uint64_t lastInstance = instanceCount() - 1;
    for (UINT stream = 0; stream < D3DMAXSTREAMS; ++stream) {
        const Stream& s = streams_[stream];
        if (!s.buffer) {
            continue;
        }
        BufferStorage& storage = static_cast<GLVertexBuffer*>(s.buffer)->storage();
        const UINT extent = vertexExtent(stream);
        if (!storage.hasChanges() || extent == 0) {
            continue;
        }
        const bool perInstance = stream > 0 && (s.frequency & D3DSTREAMSOURCE_INSTANCEDATA);
        const uint64_t first = perInstance ? 0 : firstVertex;
        const uint64_t last = perInstance ? lastInstance : lastVertex;
        // Example: offset 0, stride 32, vertices 2 to 5 and extent 24 send bytes 64 to 184. The
        // last vertex contributes only its extent, not a whole stride.
        storage.upload(s.offset + first * s.stride, s.offset + last * s.stride + extent);
    }
}

// The vertices come from the indices themselves rather than from the
// caller's vertex range, so a range given too small cannot leave stale data.
void GLDevice::uploadIndexedDraw(INT baseVertexIndex, UINT startIndex, UINT indexCount, UINT indexSize)
{
    // DrawIndexedPrimitive has already checked that indices_ is set and that the index range fits
    // the buffer.
    BufferStorage& indices = indices_->storage();
    const uint64_t begin = uint64_t(startIndex) * indexSize;
    indices.upload(begin, begin + uint64_t(indexCount) * indexSize);
    // When no vertex buffer has pending changes, the scan of the indices is skipped.
    if (!verticesChanged()) {
        return;
    }
    uint32_t lowest = UINT32_MAX;
    uint32_t highest = 0;
    const uint8_t* data = indices.data() + begin;
    // Index sizes other than 4 are read as 16-bit.
    for (UINT i = 0; i < indexCount; ++i) {
        uint32_t index = 0;
        if (indexSize == 4) {
            std::memcpy(&index, data + 4 * size_t(i), 4);
        } else {
            uint16_t narrow = 0;
            std::memcpy(&narrow, data + 2 * size_t(i), 2);
            index = narrow;
        }
        lowest = std::min(lowest, index);
        highest = std::max(highest, index);
    }
    // Example: baseVertexIndex -10 with indices 5 to 20 uploads vertices 0 to 10. If even the
    // highest index plus the base is negative, no vertex is read.
    const int64_t last = int64_t(baseVertexIndex) + highest;
    if (indexCount == 0 || last < 0) {
        return;
    }
    uploadVertices(uint64_t(std::max<int64_t>(0, int64_t(baseVertexIndex) + lowest)), uint64_t(last));
}

HRESULT GLDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    return drawArrays(type, startVertex, primitiveCount);
}

HRESULT GLDevice::drawArrays(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    Primitive primitive{};
    // Arguments are checked before the loss state, so an invalid count fails even on a lost
    // device.
    if (!primitiveOf(type, primitiveCount, primitive)) {
        return D3DERR_INVALIDCALL;
    }
    if (loss_ != Loss::None) {
        return D3D_OK;
    }
    if (!prepareDraw()) {
        return D3DERR_INVALIDCALL;
    }
    // Example: startVertex 100 with a list of 10 triangles uploads and draws vertices 100 to 129.
    uploadVertices(startVertex, uint64_t(startVertex) + primitive.vertices - 1);
    glDrawArraysInstanced(primitive.mode, GLint(startVertex), GLsizei(primitive.vertices), GLsizei(instanceCount()));
    return D3D_OK;
}

HRESULT GLDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT, UINT, UINT startIndex,
                                       UINT primitiveCount)
{
    Primitive primitive{};
    if (!primitiveOf(type, primitiveCount, primitive) || !indices_) {
        return D3DERR_INVALIDCALL;
    }
    const bool wide = indices_->format() == D3DFMT_INDEX32;
    const size_t indexSize = wide ? 4 : 2;
    // Example: 16-bit indices, startIndex 10 and a list of 4 triangles need (10 + 12) * 2 = 44
    // bytes in the index buffer.
    if ((static_cast<size_t>(startIndex) + primitive.vertices) * indexSize > indices_->storage().size()) {
        return D3DERR_INVALIDCALL;
    }
    if (loss_ != Loss::None) {
        return D3D_OK;
    }
    if (!prepareDraw()) {
        return D3DERR_INVALIDCALL;
    }
    uploadIndexedDraw(baseVertexIndex, startIndex, primitive.vertices, UINT(indexSize));
    // The element buffer offset is startIndex * indexSize, and OpenGL adds baseVertexIndex to
    // every index it reads.
    glDrawElementsInstancedBaseVertex(primitive.mode, GLsizei(primitive.vertices),
                                      wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                      reinterpret_cast<const void*>(startIndex * indexSize), GLsizei(instanceCount()),
                                      baseVertexIndex);
    return D3D_OK;
}

HRESULT GLDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                  UINT vertexStride)
{
    Primitive primitive{};
    // Strides are limited to 1..1024 bytes, so the scratch size stays at most about 50 million
    // vertices times 1024.
    if (!vertexData || vertexStride == 0 || vertexStride > 1024 || !primitiveOf(type, primitiveCount, primitive)) {
        return D3DERR_INVALIDCALL;
    }
    if (loss_ != Loss::None) {
        return D3D_OK;
    }
    makeCurrent();
    const size_t bytes = static_cast<size_t>(primitive.vertices) * vertexStride;
    const GLuint buffer = scratchBuffer(bytes);
    glInvalidateBufferData(buffer);
    glNamedBufferSubData(buffer, 0, GLsizeiptr(bytes), vertexData);
    // Drawing from user memory leaves stream 0 unset, as Direct3D does.
    rebind<IDirect3DVertexBuffer9>(streams_[0].buffer, nullptr);
    // Offset, stride and frequency return to their defaults. The raised vertexInputDirty_ makes
    // applyVertexInput rebind stream 0 as empty.
    streams_[0] = Stream{};
    vertexInputDirty_ = true;
    if (!prepareDraw()) {
        return D3DERR_INVALIDCALL;
    }
    uploadVertices(0, primitive.vertices - 1); // the other streams
    // Binding 0 is pointed at the scratch buffer only after prepareDraw, which would otherwise
    // overwrite it. It is emptied after this single non-instanced draw so later draws cannot read
    // the scratch data.
    glVertexArrayVertexBuffer(vertexArray_, 0, buffer, 0, GLsizei(vertexStride));
    glDrawArrays(primitive.mode, 0, GLsizei(primitive.vertices));
    glVertexArrayVertexBuffer(vertexArray_, 0, 0, 0, 0);
    return D3D_OK;
}

} // namespace d3d9gl
