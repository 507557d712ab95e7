/*
 * Stretches the chosen channels of a whole texture onto [min, max] in two passes over every
 * editable face and layer image. First, measurePixelRange widens one shared PixelRange over all
 * the images. Then a per-channel PixelNormalization is derived, the factors that undo it are
 * stored as number attributes, and applyPixelNormalization rewrites every image with it. Measuring
 * must finish before any image changes, because the factors come from the whole texture. Channels
 * that are not chosen, or whose factors are not finite, keep multiplier 1 and offset 0.
 */
#include "malvor/witness/image/normalize/NormalizeImageRangeWitness.h"

#include "malvor/witness/image/common/ImageWitnessAuthor.h"
#include "malvor/witness/image/pixel/PixelOperations.h"

#include "pixelgrove/image.h"
#include "scene/chunks/TexChunk.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

namespace {

// Indexed by channel 0..3; gives the attribute suffixes and the names used in messages.
const char* const channelNames[4] = {"red", "green", "blue", "alpha"};

// Calls visit for each face and layer whose editable image is not null.
template <class Visit>
void forEachEditableImage(TexChunk* texture, Visit&& visit) {
    for (int face = 0; face < texture->faceCount(); ++face)
        for (int layer = 0; layer < texture->layerCount(face); ++layer)
            if (Image* const image = texture->editableImage(face, layer))
                visit(image);
}

}  // namespace

NormalizeImageRangeWitness::NormalizeImageRangeWitness(Malvor& owner)
    : TextureWitness(owner, "The LUM file to normalize textures from") {
    for (Parameter* parameter : std::initializer_list<Parameter*>{&m_min, &m_max, &m_offset, &m_r, &m_g, &m_b, &m_a})
        addParameter(*parameter);
}

std::unique_ptr<Witness> NormalizeImageRangeWitness::create(const WitnessInfo& info) {
    return createWitness<NormalizeImageRangeWitness>(info);
}

WitnessInfo NormalizeImageRangeWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "NormalizeImageRange",
                       "Scales image data to fill the specified range, setting the _normalize_scale_* and "
                       "_normalize_offset_* chunk attributes to record the adjustment factors. Useful for getting "
                       "maximum precision out of limited bit-depth pixel types",
                       "image/normalize", imageWitnessAuthor, "NormalizeImageRange", false, false, create);
}

void NormalizeImageRangeWitness::invoke(Malvor& owner, const lumVariable& lum, const Float& min, const Float& max,
                                        const Bool& offset, const Bool& r, const Bool& g, const Bool& b,
                                        const Bool& a) {
    invokeWith<NormalizeImageRangeWitness>(owner, lum, min, max, offset, r, g, b, a);
}

void NormalizeImageRangeWitness::normalizeTexture(TexChunk* texture) {
    printVerbose("measuring range of %s", texture->filename().c_str());
    PixelRange range;
    // The range starts inverted so the first measured value sets both ends; with no pixels it
    // stays inverted, which is why measured is checked.
    std::fill(range.lo, range.lo + 4, FLT_MAX);
    std::fill(range.hi, range.hi + 4, -FLT_MAX);
    bool measured = false;
    forEachEditableImage(texture, [&](Image* image) {
        measurePixelRange(image, range);
        // Only an image with a positive width and height counts, since an empty image leaves the
        // range untouched.
        measured = measured || (image->width > 0 && image->height > 0);
    });
    // A texture without pixels has no range to record.
    if (!measured)
        return;

    const bool affected[4] = {m_r.value, m_g.value, m_b.value, m_a.value};
    const float min = m_min.value;
    const float max = m_max.value;
    PixelNormalization normalization{{1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    for (int c = 0; c < 4; ++c) {
        if (!affected[c])
            continue;
        const float lo = range.lo[c];
        const float hi = range.hi[c];
        float scale = 0.0f;
        float offset = 0.0f;
        if (m_offset.value) {
            // Offset mode maps lo to min and hi to max, with pixels becoming v / scale + offset.
            // With lo = 0, hi = 1, min = -1 and max = 1: scale = 0.5 and offset = -1, so 0 becomes
            // -1 and 1 becomes 1.
            scale = (hi - lo) / (max - min);
            offset = scale != 0.0f ? min - lo / scale : 0.0f;
        } else {
            // Without offset the channel is only scaled about zero, by whichever ratio needs more
            // shrinking. Mapping lo = -0.2, hi = 0.5 onto -1..1 gives a = 0.5 and b = 0.2, so
            // scale = 0.5, hi becomes 1 and lo becomes -0.4.
            const float a = max != 0.0f ? hi / max : 0.0f;
            const float b = min != 0.0f ? lo / min : 0.0f;
            scale = std::max(a, b);
        }
        // A range of -inf, inf or NaN (a zero-width target) records nothing usable: leave the channel.
        if (!std::isfinite(scale) || !std::isfinite(offset)) {
            print("%s channel of %s can't be mapped onto %g .. %g", channelNames[c], texture->filename().c_str(), min,
                  max);
            continue;
        }
        texture->setNumberAttr(StringToken(std::string("_normalize_scale_") + channelNames[c]), scale, true);
        // The stored offset is -(scale × offset), so the original value is the pixel × scale + the
        // stored offset. In the offset example it is 0.5, and -1 × 0.5 + 0.5 = 0.
        if (m_offset.value)
            texture->setNumberAttr(StringToken(std::string("_normalize_offset_") + channelNames[c]), -(scale * offset),
                                   true);
        if (scale != 0.0f) {
            // The pixel multiplier is the inverse of the recorded scale, so the attributes undo
            // exactly what is applied.
            normalization.multiplier[c] = 1.0f / scale;
            normalization.offset[c] = offset;
        } else {
            // A constant channel: every pixel takes the low end of the target
            // range (with offset) or stays at its value of 0 (without).
            normalization.multiplier[c] = 0.0f;
            normalization.offset[c] = m_offset.value ? min : lo;
        }
    }
    printVerbose("normalizing by (%#f, %#f, %#f, %#f), (%#f, %#f, %#f, %#f)", normalization.multiplier[0],
                 normalization.multiplier[1], normalization.multiplier[2], normalization.multiplier[3],
                 normalization.offset[0], normalization.offset[1], normalization.offset[2], normalization.offset[3]);
    forEachEditableImage(texture, [&](Image* image) { applyPixelNormalization(image, normalization); });
}
