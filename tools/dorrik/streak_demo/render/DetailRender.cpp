#include "render/DetailRender.h"

#include "app/DemoTweaks.h"
#include "render/BlurConstants.h"
#include "render/BlurPasses.h"
#include "render/DetailLookup.h"

#include "veskrender/Camera.h"
#include "veskrender/RenderStates.h"
#include "veskrender/Texture.h"
#include "veskrender/render/Renderer.h"
#include "veskrender/texture/VeskTexChunk.h"

#include "scene/base/StringToken.h"
#include "scene/chunks/TexChunk.h"

#include <d3d9.h>

#include <algorithm>
#include <bit>
#include <cstdint>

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
    viewParameters.push_back(&blurType);
    viewParameters.push_back(&blurDirection);
    viewParameters.push_back(&blurAmount);
}

DetailRender::~DetailRender() = default;

DetailRender::BlurMode DetailRender::blurMode() const
{
    for (int mode = Realtime; mode <= NoBlur; ++mode)
        if (blurType.cachedValue == StringToken(blurTypeChoices[mode]))
            return static_cast<BlurMode>(mode);
    return Lerp;
}

Texture* DetailRender::blurredTexture() const
{
    return nullptr;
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
        const float bias = mipBias(DemoTweaks::fadeAmount, blurAmount.cachedValue);
        detailTexture->samplerStates.set(D3DSAMP_MIPMAPLODBIAS, floatBits(bias));
        return true;
    }
    detailTexture->samplerStates.set(D3DSAMP_MIPMAPLODBIAS, 0);
    if (mode == NoBlur)
        return true;
    renderBlurredCopy(chunk);
    return true;
}

void DetailRender::renderBlurredCopy(TexChunk*) {}

bool DetailRender::drawItem(RenderItem* item)
{
    Texture* const blurred = blurredTexture();
    if (blurred && detailTexture) {
        for (int i = 0; i < item->inputs.count; ++i) {
            // The inputs come from the frame's pool and belong to this item.
            auto* const input = const_cast<ShaderInput*>(item->inputs.inputs[i]);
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
    drawPreview();
}

void DetailRender::drawPreview() {}
