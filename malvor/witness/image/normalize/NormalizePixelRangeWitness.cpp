#include "malvor/witness/image/normalize/NormalizePixelRangeWitness.h"

#include "malvor/witness/image/common/ImageRows.h"
#include "malvor/witness/image/common/ImageWitnessAuthor.h"

#include "scene/chunks/TexChunk.h"

#include <algorithm>
#include <cmath>

NormalizePixelRangeWitness::NormalizePixelRangeWitness(Malvor& owner)
    : TextureWitness(owner, "The LUM file to normalize textures from") {
    for (Parameter* parameter : std::initializer_list<Parameter*>{&m_axis, &m_r, &m_g, &m_b, &m_a})
        addParameter(*parameter);
}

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

bool NormalizePixelRangeWitness::prepare() {
    if (m_axis.value >= 0 && m_axis.value <= 3)
        return true;
    error("axis %d is not a channel (0=red, 1=green, 2=blue, 3=alpha)", m_axis.value);
    return false;
}

void NormalizePixelRangeWitness::normalizeTexture(TexChunk* texture) {
    printVerbose("normalizing pixels of %s", texture->filename().c_str());
    const int axis = m_axis.value;
    const bool affected[4] = {m_r.value, m_g.value, m_b.value, m_a.value};
    for (int face = 0; face < texture->faceCount(); ++face) {
        for (int layer = 0; layer < texture->layerCount(face); ++layer) {
            const Image* const image = texture->floatImage(face, layer);
            if (!image || image->type() != IMAGE_FLOAT)
                continue;
            for (int y = 0; y < image->height; ++y) {
                Tallix::cVector4* const row = FloatRows::row(*image, y);
                for (int x = 0; x < image->width; ++x) {
                    Tallix::cVector4& pixel = row[x];
                    float largest = 0.0f;
                    for (int c = 0; c < 4; ++c)
                        if (affected[c])
                            largest = std::max(largest, std::fabs(pixel[c]));
                    const float d = largest != 0.0f ? 1.0f / largest : 0.0f;
                    for (int c = 0; c < 4; ++c)
                        if (affected[c])
                            pixel[c] *= d;
                    pixel[axis] = largest;
                }
            }
        }
    }
}
