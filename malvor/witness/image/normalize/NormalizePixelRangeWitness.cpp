/*
 * Rescales each pixel on its own: its chosen channels are divided by their largest magnitude so
 * they fall within -1..1. That magnitude is written to the axis channel as the factor that
 * restores them. normalizeTexture logs the texture and hands it to the inherited normalizeImages;
 * normalizeImage is the per-image override.
 */
#include "malvor/witness/image/normalize/NormalizePixelRangeWitness.h"

#include "malvor/witness/image/common/ImageRows.h"
#include "malvor/witness/image/common/ImageWitnessAuthor.h"

#include "scene/chunks/TexChunk.h"

#include <algorithm>
#include <cmath>

NormalizePixelRangeWitness::NormalizePixelRangeWitness(Malvor& owner)
    : AxisNormalizeWitness(owner, "Output channel for the correction factor (0=red, 1=green, etc)", 3, true) {}

std::unique_ptr<Witness> NormalizePixelRangeWitness::create(const WitnessInfo& info) {
    return createWitness<NormalizePixelRangeWitness>(info);
}

WitnessInfo NormalizePixelRangeWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "NormalizePixelRange",
                       "Scales individual pixel values to the range -1 to 1, storing a correction multiplier in the "
                       "specified output channel",
                       "image/normalize", imageWitnessAuthor, "NormalizePixelRange", false, false, create);
}

void NormalizePixelRangeWitness::invoke(Malvor& owner, const lumVariable& lum, const Int& axis, const Bool& r,
                                        const Bool& g, const Bool& b, const Bool& a) {
    invokeWith<NormalizePixelRangeWitness>(owner, lum, axis, r, g, b, a);
}

void NormalizePixelRangeWitness::normalizeTexture(TexChunk* texture) {
    printVerbose("normalizing pixels of %s", texture->filename().c_str());
    normalizeImages(texture);
}

void NormalizePixelRangeWitness::normalizeImage(const Image& image, int axis, const bool affected[4]) {
    for (int y = 0; y < image.height; ++y) {
        Tallix::cVector4* const row = FloatRows::row(image, y);
        for (int x = 0; x < image.width; ++x) {
            Tallix::cVector4& pixel = row[x];
            float largest = 0.0f;
            for (int c = 0; c < 4; ++c)
                if (affected[c])
                    largest = std::max(largest, std::fabs(pixel[c]));
            // An all-zero pixel gets factor 0 and a stored magnitude of 0 instead of a division by
            // zero. For example, chosen r, g, b of (0.5, -2, 1) give largest = 2 and d = 0.5, so
            // they become (0.25, -1, 0.5) with 2 stored.
            const float d = largest != 0.0f ? 1.0f / largest : 0.0f;
            for (int c = 0; c < 4; ++c)
                if (affected[c])
                    pixel[c] *= d;
            // Set after the scaling, so if the axis is also a chosen channel its scaled value is
            // overwritten.
            pixel[axis] = largest;
        }
    }
}
