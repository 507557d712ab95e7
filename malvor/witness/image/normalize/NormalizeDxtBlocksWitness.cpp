/*
 * Flattens one channel of an image block by block for DXT-style compression. For each 4×4 block
 * (smaller at the right and bottom edges) it finds the lowest value of the axis channel and rounds
 * it to end-point precision. It then scales each pixel's chosen channels by the factor that moves
 * that pixel's axis value onto the rounded minimum. normalizeTexture logs the texture and hands it
 * to the inherited normalizeImages; normalizeImage is this class's per-image override.
 */
#include "malvor/witness/image/normalize/NormalizeDxtBlocksWitness.h"

#include "malvor/witness/image/common/ImageRows.h"
#include "malvor/witness/image/common/ImageWitnessAuthor.h"

#include "scene/chunks/TexChunk.h"

#include <algorithm>

namespace {

// The axis value as the DXT colour end points can hold it: 5 bits for red
// and blue, 6 for green; alpha is kept as it is.
float quantiseForDxt(float minimum, int axis) {
    // Alpha (axis 3) is returned unrounded.
    if (axis == 3)
        return minimum;
    const int levels = axis == 1 ? 63 : 31;
    // Rounds to the nearest step and never below one step, so a block's axis is never set to zero.
    // A minimum of 0.5 on red gives int(15.5 + 0.5) = 16, so 16/31 ≈ 0.516; a minimum of 0 gives
    // 1/31.
    const int k = std::clamp(int(minimum * levels + 0.5f), 1, levels);
    return float(k) / levels;
}

}  // namespace

NormalizeDxtBlocksWitness::NormalizeDxtBlocksWitness(Malvor& owner)
    : AxisNormalizeWitness(owner, "Which channel are we setting to unity? (0=red, 1=green, etc)", 2, false) {}

std::unique_ptr<Witness> NormalizeDxtBlocksWitness::create(const WitnessInfo& info) {
    return createWitness<NormalizeDxtBlocksWitness>(info);
}

WitnessInfo NormalizeDxtBlocksWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "NormalizeDxtBlocks",
                       "Per 4x4 DXT compression block, finds the minimum color value used on the specified channel, "
                       "and normalizes that 4x4 block so this channel is fixed to that one constant value, scaling "
                       "the other color channels correspondingly to preserve the overall vector direction. Useful "
                       "for normalmap compression",
                       "image/normalize", imageWitnessAuthor, "NormalizeDxtBlocks", false, false, create);
}

void NormalizeDxtBlocksWitness::invoke(Malvor& owner, const lumVariable& lum, const Int& axis, const Bool& r,
                                       const Bool& g, const Bool& b, const Bool& a) {
    invokeWith<NormalizeDxtBlocksWitness>(owner, lum, axis, r, g, b, a);
}

void NormalizeDxtBlocksWitness::normalizeTexture(TexChunk* texture) {
    printVerbose("normalizing DXT blocks of %s", texture->filename().c_str());
    normalizeImages(texture);
}

void NormalizeDxtBlocksWitness::normalizeImage(const Image& image, int axis, const bool affected[4]) {
    const int width = image.width;
    const int height = image.height;
    // y1 and x1 trim the last block when a side is not a multiple of 4; a height of 10 gives a
    // final block of rows 8..9.
    for (int y0 = 0; y0 < height; y0 += 4) {
        const int y1 = std::min(y0 + 4, height);
        for (int x0 = 0; x0 < width; x0 += 4) {
            const int x1 = std::min(x0 + 4, width);
            // Starting at 1 caps the minimum at 1, so axis values above 1 never raise it.
            float minimum = 1.0f;
            for (int y = y0; y < y1; ++y) {
                const Tallix::cVector4* const row = FloatRows::row(image, y);
                for (int x = x0; x < x1; ++x)
                    minimum = std::min(minimum, row[x][axis]);
            }
            const float q = quantiseForDxt(minimum, axis);
            for (int y = y0; y < y1; ++y) {
                Tallix::cVector4* const row = FloatRows::row(image, y);
                for (int x = x0; x < x1; ++x) {
                    Tallix::cVector4& pixel = row[x];
                    // A zero axis value gives factor 0, zeroing the chosen channels instead of
                    // dividing by zero. Otherwise, with q = 0.5 and an axis value of 0.8, f =
                    // 0.625 and a red of 0.4 becomes 0.25.
                    const float f = pixel[axis] != 0.0f ? q / pixel[axis] : 0.0f;
                    for (int c = 0; c < 4; ++c)
                        if (affected[c])
                            pixel[c] *= f;
                    // Written after the scaling loop, so the axis ends at exactly q whether or not
                    // it is among the chosen channels.
                    pixel[axis] = q;
                }
            }
        }
    }
}
