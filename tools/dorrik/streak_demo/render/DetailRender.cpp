#include "render/DetailRender.h"

#include "app/DemoTweaks.h"
#include "render/BlurConstants.h"
#include "render/BlurPasses.h"
#include "render/DetailLookup.h"

#include "veskrender/Camera.h"
#include "veskrender/RenderStates.h"
#include "veskrender/Texture.h"
#include "veskrender/buffers/DrawPrim.h"
#include "veskrender/render/Renderer.h"
#include "veskrender/shader/ShaderInput.h"
#include "veskrender/shader/ShaderKey.h"
#include "veskrender/surface/OffscreenSurface.h"
#include "veskrender/surface/RenderTargets.h"
#include "veskrender/texture/VeskTexChunk.h"

#include "scene/base/StringToken.h"
#include "scene/chunks/TexChunk.h"

#include <d3d9.h>

#include <algorithm>
#include <bit>
#include <cstdint>

// The order of the texts matches BlurMode, so blurTypeChoices[mode] is that mode's text.
const char* const blurTypeChoices[5] = {
    "Lerp beween precalculated blur textures (cheap even on ps 1.1 hardware)",
    "Stupidly expensive realtime blur for comparison (16 passes of a 12-tap filter)",
    "Use mipbias to fade out the detail texture as speed increases",
    "No detail blurring (watch it strobe!)",
    nullptr,
};

namespace {

NumLumParameter viewNumber(const char* name)
{
    return NumLumParameter(StringToken(name), 0.0f, 1.0f, 0, false, StringToken(), std::string());
}

// Direct3D takes the mip LOD bias as a float's bits in a DWORD; 3.5, for one, is passed as
// 0x40600000.
int floatBits(float value)
{
    return static_cast<int>(std::bit_cast<uint32_t>(value));
}

} // namespace

DetailRender::DetailRender()
    : ShaderRender(RenderStateSet()),
      blurType(EnumLumParameter(StringToken("blur_type"), blurTypeChoices, StringToken(), std::string()), 1, {}, {}),
      blurDirection(viewNumber("blur_direction"), 2, {}, {}),
      blurAmount(viewNumber("blur_amount"), 2, {}, {})
{
    // Lists the renderer's view parameters; blurMode and the blur passes read these entries'
    // cachedValue.
    viewParameters.push_back(&blurType);
    viewParameters.push_back(&blurDirection);
    viewParameters.push_back(&blurAmount);
}

DetailRender::~DetailRender()
{
    delete blurSurface;
}

DetailRender::BlurMode DetailRender::blurMode() const
{
    // Lerp, MipBias and NoBlur match by text; the realtime text and any unknown value fall through
    // to Realtime, so the loop needs no entry for it.
    for (const BlurMode mode : {Lerp, MipBias, NoBlur})
        if (blurType.cachedValue == StringToken(blurTypeChoices[mode]))
            return mode;
    // Any other value blurs in real time.
    return Realtime;
}

Texture* DetailRender::blurredTexture() const
{
    return blurSurface;
}

bool DetailRender::beginFrame(const FrameView& view)
{
    ShaderRender::beginFrame(view);
    viewWidth = view.width;
    viewHeight = view.height;

    // A scene without the detail chain draws unblurred.
    auto* const chunk = dynamic_cast<VeskTexChunk*>(detailTexChunk(view.root));
    detailTexture = chunk ? chunk->texture() : nullptr;
    if (!detailTexture)
        return true;

    const BlurMode mode = blurMode();
    if (mode == MipBias) {
        // mipBias multiplies the fade tweak by the amount; with 175 and 0.02 the texture sinks 3.5
        // levels.
        const float bias = mipBias(DemoTweaks::fadeAmount, blurAmount.cachedValue);
        detailTexture->samplerStates.set(D3DSAMP_MIPMAPLODBIAS, floatBits(bias));
        return true;
    }
    // The bias lives on the texture's sampler states, so leaving MipBias must reset it or an
    // earlier frame's fade would remain.
    detailTexture->samplerStates.set(D3DSAMP_MIPMAPLODBIAS, 0);
    if (mode == NoBlur)
        return true;
    // Lerp and Realtime both build the copy; renderBlurredCopy asks blurMode again to choose the
    // passes.
    renderBlurredCopy(chunk);
    return true;
}

void DetailRender::renderBlurredCopy(TexChunk* chunk)
{
    // Level 0 gives the copy's size, so the blur runs at the texture's full resolution; without a
    // device texture the frame stays unblurred.
    IDirect3DTexture9* const source = detailTexture->getTexture(-1);
    D3DSURFACE_DESC level{};
    if (!source || source->GetLevelDesc(0, &level) != D3D_OK)
        return;
    textureWidth = static_cast<int>(level.Width);
    textureHeight = static_cast<int>(level.Height);

    // Mip levels are generated from what the passes draw into level 0, so the copy has mipmaps
    // like the original.
    blurSurface = new OffscreenSurface(textureWidth, textureHeight, D3DFMT_X8R8G8B8, D3DTEXF_ANISOTROPIC,
                                       D3DUSAGE_AUTOGENMIPMAP);
    if (!blurSurface->object()) {
        // This frame draws the unblurred texture.
        delete blurSurface;
        blurSurface = nullptr;
        return;
    }
    // Wrap addressing repeats the copy where scene coordinates leave the unit square.
    blurSurface->samplerStates.setAddress(D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);

    // Projection and view are saved because the unit-square pass replaces them, and they are put
    // back before the scene draws.
    const Tallix::cMatrix44 savedProjection = projectionStack.top();
    const Tallix::cMatrix44 savedView = viewStack.top();
    // Only the first render target is set, to the copy, and the passes draw with no depth buffer.
    IDirect3DSurface9* const targets[renderTargetCount] = {blurSurface->surface(), nullptr, nullptr, nullptr};
    setRenderTargetsAndDepth(targets, nullptr, ClearRequest(), false);
    // screenOrthoMatrix(1, 1, 1) makes the target's whole area the unit square the passes draw in.
    projectionStack.setTop(screenOrthoMatrix(1.0f, 1.0f, 1.0f));
    viewStack.setTop(Tallix::cMatrix44::identity);
    worldStack.setTop(Tallix::cMatrix44::identity);

    const float direction = blurDirection.cachedValue;
    const float amount = blurAmount.cachedValue;
    if (blurMode() == Lerp) {
        static const StringToken width("width");
        static const StringToken height("height");
        static const StringToken mode("mode");
        // Width, height and mode are read from the detail texture chunk's own attributes.
        renderLerpBlur(detailTexture, direction, amount, textureWidth, textureHeight, chunk->getNumberAttr(width),
                       chunk->getNumberAttr(height), chunk->getStringAttr(mode).text());
    } else {
        renderGaussBlur(detailTexture, direction, amount, static_cast<float>(textureWidth),
                        static_cast<float>(textureHeight));
    }

    // Restores the scene's target, then its projection and view, before any scene item draws.
    popRenderTargets();
    projectionStack.setTop(savedProjection);
    viewStack.setTop(savedView);
}

bool DetailRender::drawItem(RenderItem* item)
{
    Texture* const blurred = blurredTexture();
    // Without a copy (MipBias, NoBlur or a failed surface), items draw with the texture unchanged.
    if (blurred && detailTexture) {
        for (int i = 0; i < item->inputs.count; ++i) {
            // The inputs come from the frame's pool and belong to this item.
            auto* const input = const_cast<ShaderInput*>(item->inputs.inputs[i]);
            // Matching is by pointer, so only slots bound to this exact Texture are swapped.
            for (int t = 0; t < input->textureCount; ++t)
                if (input->textures[t] == detailTexture)
                    input->textures[t] = blurred;
        }
    }
    return ShaderRender::drawItem(item);
}

void DetailRender::endFrame()
{
    ShaderRender::endFrame();
    // The preview is drawn after the scene, so it sits on top.
    drawPreview();
}

void DetailRender::drawPreview()
{
    // The key is built once and holds only the alphatexture token.
    static const ShaderKey alphaTextureKey = [] {
        ShaderKey key;
        key.add(StringToken("alphatexture").id());
        return key;
    }();
    // Modes without a copy skip the preview.
    if (!blurSurface)
        return;
    // An ortho projection sized to the view lets the preview be placed in pixels.
    projectionStack.setTop(screenOrthoMatrix(static_cast<float>(viewWidth), static_cast<float>(viewHeight), 1.0f));
    viewStack.setTop(Tallix::cMatrix44::identity);
    worldStack.setTop(Tallix::cMatrix44::identity);

    // The size is capped at previewLimit: a 256 texture previews at 256, a 1024 one at 384.
    const float w = static_cast<float>(std::min(textureWidth, previewLimit));
    const float h = static_cast<float>(std::min(textureHeight, previewLimit));
    // Pass 0 writes a black frame, pass 1 the copy one pixel inside it.
    for (int pass = 0; pass < 2; ++pass) {
        RenderStateSet states;
        states.set(D3DRS_ZENABLE, 0);
        states.set(D3DRS_ZWRITEENABLE, 0);
        states.set(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        if (pass == 0)
            states.setBlend(D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_ADD);
        renderStateStack.setTopAndApply(states);

        ShaderInput input(blurSurface, nullptr, nullptr);
        ShaderInputList inputs;
        inputs.add(&input);
        drawPrimBegin(alphaTextureKey, inputs, DRAWPRIM_TRIANGLES);
        // For a width of 256, pass 0 covers 15 to 273 and pass 1 covers 16 to 272, leaving a
        // one-pixel black border.
        const float left = 15.0f + static_cast<float>(pass);
        const float top = left;
        const float right = w + 17.0f - static_cast<float>(pass);
        const float bottom = h + 17.0f - static_cast<float>(pass);
        // Each vertex holds x, y and z, then u and v spanning the copy's 0..1 range.
        const float a[5] = {left, top, 0.0f, 0.0f, 0.0f};
        const float b[5] = {right, top, 0.0f, 1.0f, 0.0f};
        const float c[5] = {right, bottom, 0.0f, 1.0f, 1.0f};
        const float d[5] = {left, bottom, 0.0f, 0.0f, 1.0f};
        drawQuad5(a, b, c, d);
        drawPrimFlush(true);
    }
    // Freed here, so blurredTexture returns null until the next beginFrame draws a new copy.
    delete blurSurface;
    blurSurface = nullptr;
}
