/*
 * Base for commands that rewrite chosen channels of float images around an axis channel. The
 * constructor registers axis, r, g, b and a with per-command defaults, and prepare rejects an axis
 * outside 0 to 3. normalizeImages passes each float layer to the subclass's normalizeImage.
 */
#include "malvor/witness/image/normalize/AxisNormalizeWitness.h"

#include "pixelgrove/image.h"
#include "scene/chunks/TexChunk.h"

AxisNormalizeWitness::AxisNormalizeWitness(Malvor& owner, const char* axisDescription, int defaultAxis,
                                           bool defaultBlue)
    : TextureWitness(owner, "The LUM file to normalize textures from"),
      m_axis("axis", axisDescription, Int(defaultAxis)),
      m_b("b", "Should we affect the blue color channel?", Bool(defaultBlue)) {
    for (Parameter* parameter : std::initializer_list<Parameter*>{&m_axis, &m_r, &m_g, &m_b, &m_a})
        addParameter(*parameter);
}

bool AxisNormalizeWitness::prepare() {
    if (m_axis.value >= 0 && m_axis.value <= 3)
        return true;
    error("axis %d is not a channel (0=red, 1=green, 2=blue, 3=alpha)", m_axis.value);
    return false;
}

void AxisNormalizeWitness::normalizeImages(TexChunk* texture) {
    // Indexed 0 for red through 3 for alpha, matching the axis numbering.
    const bool affected[4] = {m_r.value, m_g.value, m_b.value, m_a.value};
    for (int face = 0; face < texture->faceCount(); ++face) {
        for (int layer = 0; layer < texture->layerCount(face); ++layer) {
            const Image* const image = texture->floatImage(face, layer);
            if (image && image->type() == IMAGE_FLOAT)
                normalizeImage(*image, m_axis.value, affected);
        }
    }
}
