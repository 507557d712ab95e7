/*
 * Resizes every editable face and layer image of a texture. newSize turns an image's size into a
 * target by applying the scale factors, rounding with roundImageSize, enforcing the limits with
 * optional aspect keeping, and applying fixed-size overrides. scaleTexture picks the resampler
 * named by the filter parameter and takes the clamp flags from the texture's clamp_u and clamp_v
 * attributes. For each image that needs it, it creates a same-type image of the new size,
 * resamples into it and sets it on the texture. An unknown filter or a failed creation stops the
 * texture, and images already replaced stay replaced.
 */
#include "malvor/witness/image/scale/ScaleTexturesWitness.h"

#include "malvor/witness/image/common/ImageBounds.h"
#include "malvor/witness/image/common/ImageWitnessAuthor.h"
#include "malvor/witness/image/pixel/PixelOperations.h"

#include "pixelgrove/image_factory.h"
#include "scene/chunks/TexChunk.h"

#include <algorithm>
#include <cstring>

namespace {

// Sizes are kept within what an image side can be.
constexpr long long largestSide = 65535;

int clampSide(double value) { return int(std::clamp(value, 1.0, double(largestSide))); }

// Returns the largest power of two ≤ value for values ≥ 1, so 100 gives 64; 0 and 1 give 1.
// Testing power <= value / 2 keeps the doubling from overflowing.
int largestPowerOfTwoNotAbove(int value) {
    int power = 1;
    while (power <= value / 2)
        power *= 2;
    return power;
}

// Returns the smallest power of two ≥ value, capped at 2^30; 100 gives 128.
int smallestPowerOfTwoNotBelow(int value) {
    int power = 1;
    while (power < value && power < (1 << 30))
        power *= 2;
    return power;
}

}  // namespace

// Finds the nearest multiples of multiple (at least 1) below and above size, optionally moving
// both to powers of two. direction then chooses: negative takes the lower, positive the upper, and
// zero the closer, with ties going up. For example, size 100 with multiple 8 and pow2: 96 and 104
// become 64 and 128, and since 36 > 28, direction 0 gives 128.
void roundImageSize(int& size, bool pow2, int multiple, int direction) {
    const long long m = std::max(multiple, 1);
    const long long v = size;
    long long down = v - v % m;
    long long up = (v + m - 1) - (v + m - 1) % m;
    if (pow2) {
        down = down < 1 ? 0 : largestPowerOfTwoNotAbove(int(std::min(down, largestSide * 2)));
        up = up <= 1 ? 1 : smallestPowerOfTwoNotBelow(int(std::min(up, largestSide * 2)));
    }
    // Both candidates are raised to at least multiple, and the result is capped at twice
    // largestSide.
    down = std::max(down, m);
    up = std::max(up, m);
    long long chosen = up;
    if (direction < 0)
        chosen = down;
    else if (direction == 0 && v - down < up - v)
        chosen = down;
    size = int(std::min(chosen, largestSide * 2));
}

ScaleTexturesWitness::ScaleTexturesWitness(Malvor& owner)
    : TextureWitness(owner, "The LUM file to scale textures from") {
    for (Parameter* parameter : std::initializer_list<Parameter*>{
             &m_scaleW, &m_scaleH, &m_width, &m_height, &m_pow2, &m_multiple, &m_direction, &m_minW, &m_minH, &m_maxW,
             &m_maxH, &m_preserveAspect, &m_filter})
        addParameter(*parameter);
}

std::unique_ptr<Witness> ScaleTexturesWitness::create(const WitnessInfo& info) {
    return createWitness<ScaleTexturesWitness>(info);
}

WitnessInfo ScaleTexturesWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "ScaleTextures", "Changes texture sizes", "image", imageWitnessAuthor, "ScaleTextures",
                       false, false, create);
}

void ScaleTexturesWitness::invoke(Malvor& owner, const lumVariable& lum, const Float& scaleW, const Float& scaleH,
                                  const Int& width, const Int& height, const Bool& pow2, const Int& multiple,
                                  const Int& direction, const Int& minW, const Int& minH, const Int& maxW,
                                  const Int& maxH, const Bool& preserveAspect, const stringVariable& filter) {
    invokeWith<ScaleTexturesWitness>(owner, lum, scaleW, scaleH, width, height, pow2, multiple, direction, minW, minH,
                                     maxW, maxH, preserveAspect, filter);
}

void ScaleTexturesWitness::newSize(int width, int height, int& newWidth, int& newHeight) const {
    // A zero height scale means the width scale is used for both sides.
    const float scaleH = m_scaleH.value != 0.0f ? m_scaleH.value : m_scaleW.value;
    // Sizes never drop below one pixel, nor grow past what an image can hold.
    int nw = clampSide(double(m_scaleW.value) * width);
    int nh = clampSide(double(scaleH) * height);
    roundImageSize(nw, m_pow2.value, m_multiple.value, m_direction.value);
    roundImageSize(nh, m_pow2.value, m_multiple.value, m_direction.value);
    // The aspect ratio is taken after rounding and before the limits, so a limit on one side can
    // carry over to the other.
    const double aspect = double(nh) / nw;
    const int minW = std::max(m_minW.value, 1), minH = std::max(m_minH.value, 1);
    const int maxW = std::max(m_maxW.value, minW), maxH = std::max(m_maxH.value, minH);

    const int w2 = std::max(std::min(nw, maxW), minW);
    // With preserveAspect, clamping the width recomputes the height: 128×64 with maxW 100 becomes
    // 100×50.
    if (w2 != nw) {
        nw = w2;
        if (m_preserveAspect.value)
            nh = clampSide(w2 * aspect);
    }
    const int h2 = std::max(std::min(nh, maxH), minH);
    if (h2 != nh) {
        nh = h2;
        if (m_preserveAspect.value)
            nw = clampSide(h2 / aspect);
    }
    // Keeps both sides within their limits even when an aspect recomputation pushed one of them
    // out.
    nw = std::clamp(nw, minW, maxW);
    nh = std::clamp(nh, minH, maxH);
    // A positive fixed size overrides everything above, including the limits and rounding.
    if (m_width.value > 0)
        nw = m_width.value;
    if (m_height.value > 0)
        nh = m_height.value;
    newWidth = nw;
    newHeight = nh;
}

void ScaleTexturesWitness::scaleTexture(TexChunk* texture) {
    printVerbose("%s", texture->filename().c_str());
    using Resample = void (*)(const Image*, const ResampleRequest&);
    Resample resample = nullptr;
    const std::string& filter = m_filter.value;
    if (filter == "point")
        resample = resamplePoint;
    else if (filter == "gauss")
        resample = resampleGauss;
    else if (filter == "box")
        resample = resampleBox;
    const bool clampU = hasStringAttribute(texture, "clamp_u");
    const bool clampV = hasStringAttribute(texture, "clamp_v");

    for (int face = 0; face < texture->faceCount(); ++face) {
        for (int layer = 0; layer < texture->layerCount(face); ++layer) {
            const Image* const image = texture->editableImage(face, layer);
            if (!image)
                continue;
            int nw = 0, nh = 0;
            newSize(image->width, image->height, nw, nh);
            // An image is skipped when its pixel count would not change, so no resampling or
            // filter check happens for it.
            if (static_cast<long long>(nw) * nh == static_cast<long long>(image->width) * image->height)
                continue;
            printVerbose("    %dx%d -> %dx%d", image->width, image->height, nw, nh);
            // The filter is checked only once an image actually needs scaling; an unknown name
            // stops the whole texture.
            if (!resample) {
                error("Unknown filter type %s", filter.c_str());
                return;
            }
            // fitsImageBounds is checked first, and either a refusal or a failed creation is
            // reported and stops the texture.
            Image* const scaled =
                fitsImageBounds(nw, nh) ? createImage(image->type(), nw, nh, nullptr, nullptr, 0) : nullptr;
            if (!scaled) {
                error("can't make a %dx%d image for %s", nw, nh, texture->filename().c_str());
                return;
            }
            const RefCount<Image> hold(scaled);
            resample(image, {scaled, clampU, clampV});
            texture->setImage(scaled, face, layer);
        }
    }
}
