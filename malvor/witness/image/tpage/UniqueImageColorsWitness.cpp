/*
 * Counts the distinct colours in the float images of textures: processTexture adds every pixel of
 * every face and layer to a set ordered with a tolerance and stores the set's size as the result,
 * and invoke runs the command directly on one LUM file and returns that count.
 */
#include "malvor/witness/image/tpage/UniqueImageColorsWitness.h"

#include "malvor/witness/image/common/ImageRows.h"
#include "malvor/witness/image/common/ImageWitnessAuthor.h"

#include "scene/chunks/TexChunk.h"

#include <cmath>

// The first component differing by at least 1e-6 decides; e.g. (0.5, 0.2) against (0.5000001, 0.3)
// treats red as equal and is less on green.
bool NearColourLess::operator()(const Tallix::cVector4& a, const Tallix::cVector4& b) const {
    const float left[4] = {a.x, a.y, a.z, a.w};
    const float right[4] = {b.x, b.y, b.z, b.w};
    for (int c = 0; c < 4; ++c)
        if (std::fabs(left[c] - right[c]) >= 1e-6f)
            return left[c] < right[c];
    return false;
}

UniqueImageColorsWitness::UniqueImageColorsWitness(Malvor& owner)
    : TextureWitness(owner, "The LUM file to count colors from") {}

std::unique_ptr<Witness> UniqueImageColorsWitness::create(const WitnessInfo& info) {
    return createWitness<UniqueImageColorsWitness>(info);
}

WitnessInfo UniqueImageColorsWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "UniqueImageColors", "Measures the number of different unique colors found in an image",
                       "image", imageWitnessAuthor, "UniqueImageColors", false, false, create);
}

int UniqueImageColorsWitness::invoke(Malvor& owner, const lumVariable& lum) {
    UniqueImageColorsWitness witness(owner);
    witness.m_lum.assign(&lum);
    witness.execute(nullptr);
    return witness.m_result.value;
}

void UniqueImageColorsWitness::processTexture(TexChunk* texture) {
    for (int face = 0; face < texture->faceCount(); ++face) {
        for (int layer = 0; layer < texture->layerCount(face); ++layer) {
            const Image* const image = texture->floatImage(face, layer);
            if (!image || image->type() != IMAGE_FLOAT)
                continue;
            for (int y = 0; y < image->height; ++y) {
                const Tallix::cVector4* const row = FloatRows::row(*image, y);
                // The set is never cleared here, so the count covers every texture this witness
                // has processed so far.
                m_colours.insert(row, row + image->width);
            }
        }
    }
    m_result.value = int(m_colours.size());
}
