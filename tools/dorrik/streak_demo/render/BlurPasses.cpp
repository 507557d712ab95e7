/*
 * Draws the two detail blurs as full-target quads on Direct3D 9. renderLerpBlur mixes the
 * unblurred detail texture with two precalculated rotated layers, and renderGaussBlur draws one
 * quad per Gaussian pass. Both read DemoTweaks values and turn them into constants through
 * BlurConstants. They hand those constants to their shader as a NumberAttribTable keyed by
 * StringToken ids, and draw between drawPrimBegin and drawPrimFlush. Depth testing and writing are
 * off for both; only the Gaussian passes blend with what is already in the target.
 */
#include "render/BlurPasses.h"

#include "app/DemoTweaks.h"
#include "render/BlurConstants.h"

#include "veskrender/RenderStates.h"
#include "veskrender/Texture.h"
#include "veskrender/buffers/DrawPrim.h"
#include "veskrender/shader/ShaderInput.h"
#include "veskrender/shader/ShaderKey.h"

#include "scene/base/StringToken.h"
#include "scene/model/AttribTable.h"

#include <d3d9.h>

#include <algorithm>
#include <memory>
#include <string>


namespace {

// The key holds a single entry: the token id of the shader name.
ShaderKey keyOf(const char* shader)
{
    ShaderKey key;
    key.add(StringToken(shader).id());
    return key;
}

void applyOverwriteStates(bool accumulate)
{
    // Turning the depth test and write off means the quad covers the whole target. The blend ONE,
    // SRCALPHA with ADD gives source + destination x source alpha.
    RenderStateSet states;
    states.set(D3DRS_ZENABLE, 0);
    states.set(D3DRS_ZWRITEENABLE, 0);
    states.set(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    if (accumulate)
        states.setBlend(D3DBLEND_ONE, D3DBLEND_SRCALPHA, D3DBLENDOP_ADD);
    renderStateStack.setTopAndApply(states);
}

// The level-0 size of a frame, or 0 x 0 without one.
void frameSize(const Texture* texture, int frame, float& width, float& height)
{
    IDirect3DTexture9* const level = texture->getTexture(frame);
    D3DSURFACE_DESC desc{};
    // A missing frame and a failed level query both give 0 x 0, which renderLerpBlur treats as
    // having no size.
    if (!level || level->GetLevelDesc(0, &desc) != D3D_OK) {
        width = height = 0.0f;
        return;
    }
    width = static_cast<float>(desc.Width);
    height = static_cast<float>(desc.Height);
}

// A texture of one frame of another, with that texture's sampler states.
std::unique_ptr<Texture> frameOf(const Texture* texture, int frame)
{
    auto wrapper = std::make_unique<Texture>(texture->getBaseTexture(frame));
    // Copying the sampler states means the frame is sampled with the detail texture's settings.
    wrapper->samplerStates = texture->samplerStates;
    return wrapper;
}

struct LerpNames {
    StringToken rotLerp{"rot_lerp"};
    StringToken rotDotX{"rot_dot_x"};
    StringToken rotDotY{"rot_dot_y"};
    StringToken rotDotZ{"rot_dot_z"};
    StringToken rotAmount{"rot_amount"};
    StringToken baseAmount{"base_amount"};
};

struct GaussNames {
    // Builds uv1_x..uv6_x, uv1_y..uv6_y and gauss1..gauss6 for k = 0..5.
    GaussNames()
    {
        for (int k = 0; k < 6; ++k) {
            const std::string n = std::to_string(k + 1);
            uvX[k] = StringToken("uv" + n + "_x");
            uvY[k] = StringToken("uv" + n + "_y");
            gauss[k] = StringToken("gauss" + n);
        }
    }
    StringToken uvX[6];
    StringToken uvY[6];
    StringToken gauss[6];
    StringToken gauss0{"gauss0"};
    StringToken normalize{"gauss_normalize"};
    StringToken alpha{"alpha"};
};

// One full-target quad of "gauss_blur" with a pass's constants.
void drawGaussPass(Texture* detail, const GaussPass& constants, float hx, float hy)
{
    // These are statics, so the tokens and key are built only on the first pass drawn.
    static const GaussNames names;
    static const ShaderKey key = keyOf("gauss_blur");
    NumberAttribTable table;
    for (int k = 0; k < 6; ++k) {
        table.set(names.uvX[k].id(), constants.uvX[k]);
        table.set(names.uvY[k].id(), constants.uvY[k]);
        table.set(names.gauss[k].id(), constants.gauss[k]);
    }
    table.set(names.gauss0.id(), constants.gauss0);
    table.set(names.normalize.id(), constants.normalize);
    table.set(names.alpha.id(), constants.alpha);

    ShaderInput input(detail, nullptr, &table);
    ShaderInputList inputs;
    inputs.add(&input);
    drawPrimBegin(key, inputs, DRAWPRIM_TRIANGLES);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    float vertices[4][5];
    for (int i = 0; i < 4; ++i) {
        const float x = corners[i][0];
        const float y = corners[i][1];
        // Each vertex is a position followed by one texture coordinate shifted half a texel; for a
        // width of 256, hx = 0.5 / 256, about 0.00195.
        const float vertex[5] = {x, y, 0.0f, x + hx, y + hy};
        std::copy(vertex, vertex + 5, vertices[i]);
    }
    drawQuad5(vertices[0], vertices[1], vertices[2], vertices[3]);
    drawPrimFlush(true);
}

} // namespace

void renderLerpBlur(Texture* detail, float direction, float amount, int textureWidth, int textureHeight,
                    float layerWidth, float layerHeight, std::string_view mode)
{
    static const LerpNames names;
    static const ShaderKey key = keyOf("lerp_blur");

    // The frame count covers frame 0, the unblurred texture, plus the precalculated layers at
    // frames 1..N.
    const int frames = static_cast<int>(detail->frames.size());
    const LerpLayers layers = lerpLayers(direction, frames);
    // The blend R is lerp_amount x amount clamped to 0..1, then split into weights according to
    // the texture's mode.
    const LerpWeights weights = lerpWeights(lerpBlend(DemoTweaks::lerpAmount, amount), mode);

    NumberAttribTable constants;
    constants.set(names.rotLerp.id(), layers.rotLerp);
    constants.set(names.rotDotX.id(), weights.rotDotX);
    constants.set(names.rotDotY.id(), weights.rotDotY);
    constants.set(names.rotDotZ.id(), weights.rotDotZ);
    constants.set(names.rotAmount.id(), weights.rotAmount);
    constants.set(names.baseAmount.id(), weights.baseAmount);

    const int frameA = lerpFrame(layers.i0, frames);
    const int frameB = lerpFrame(layers.i1, frames);
    // The frame wrappers stay alive until the function returns, which is after the flush that
    // samples them.
    const std::unique_ptr<Texture> layerA = frameOf(detail, frameA);
    const std::unique_ptr<Texture> layerB = frameOf(detail, frameB);
    // A missing, zero or NaN layer size falls back to the layer's own size.
    if (!(layerWidth > 0.0f) || !(layerHeight > 0.0f)) {
        float w = 0.0f;
        float h = 0.0f;
        // Only a missing width or height takes frame A's size; when frame A has no texture, that
        // size is 0.
        frameSize(detail, frameA, w, h);
        layerWidth = layerWidth > 0.0f ? layerWidth : w;
        layerHeight = layerHeight > 0.0f ? layerHeight : h;
    }

    ShaderInput input(nullptr, &constants);
    // Slot 0 holds the unblurred detail, and slots 1 and 2 hold the two rotated layers.
    input.textures[0] = detail;
    input.textures[1] = layerA.get();
    input.textures[2] = layerB.get();
    input.textureCount = 3;
    ShaderInputList inputs;
    inputs.add(&input);

    // There is no blend here, so the quad replaces the target.
    applyOverwriteStates(false);
    drawPrimBegin(key, inputs, DRAWPRIM_TRIANGLES);

    CornerUV a[4];
    CornerUV b[4];
    rotatedCorners(layers.angle0, a);
    rotatedCorners(layers.angle1, b);
    const float hx = 0.5f / static_cast<float>(textureWidth);
    const float hy = 0.5f / static_cast<float>(textureHeight);
    // This is the layer's centre plus half a layer texel; a size of 0 leaves an offset of just
    // 0.5.
    const float ox = 0.5f + (layerWidth > 0.0f ? 0.5f / layerWidth : 0.0f);
    const float oy = 0.5f + (layerHeight > 0.0f ? 0.5f / layerHeight : 0.0f);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    float vertices[4][9];
    for (int i = 0; i < 4; ++i) {
        const float x = corners[i][0];
        const float y = corners[i][1];
        // Each vertex holds the position, the detail coordinate shifted half a texel, then the
        // layer A and layer B coordinates turned about the layer's centre. At angle 0, corner 0 of
        // layer A gets -0.354 + ox.
        const float vertex[9] = {x, y, 0.0f, x + hx, y + hy, a[i].u + ox, a[i].v + oy, b[i].u + ox, b[i].v + oy};
        std::copy(vertex, vertex + 9, vertices[i]);
    }
    drawQuad(vertices[0], vertices[1], vertices[2], vertices[3]);
    drawPrimFlush(true);
}

void renderGaussBlur(Texture* detail, float direction, float amount, float textureWidth, float textureHeight)
{
    // The accumulating blend is set once and holds for every pass.
    applyOverwriteStates(true);
    // step, curve and total are read once per call; only the pass count is read again on each
    // iteration.
    const float step = gaussStep(DemoTweaks::gaussAmount, amount, textureWidth, textureHeight);
    const float curve = DemoTweaks::gaussCurve;
    const float total = gaussTotalWeight(curve, DemoTweaks::gaussPasses);
    const float hx = 0.5f / textureWidth;
    const float hy = 0.5f / textureHeight;

    // Without a pass the copy is the texture itself, not last frame's copy.
    if (boundedGaussPasses(DemoTweaks::gaussPasses) <= 0) {
        // The centre-only pass still runs with the overwrite-and-accumulate states set above.
        drawGaussPass(detail, unblurredPass(), hx, hy);
        return;
    }
    // The count is read again after each pass, but never beyond the bound,
    // whatever range a tweak client sets.
    for (int pass = 0; pass < boundedGaussPasses(DemoTweaks::gaussPasses); ++pass)
        drawGaussPass(detail, gaussPass(pass, step, direction, curve, total), hx, hy);
}
