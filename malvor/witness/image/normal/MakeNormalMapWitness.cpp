/*
 * Converts the alpha heights of a texture into a normal map. The filter name picks a gradient
 * kernel. Then a NormalMapKernel, built with the scale and the texture's clamp_u and clamp_v
 * flags, rewrites every non-empty float layer of every face in place, and the texture is marked
 * "_normalmap".
 */
#include "malvor/witness/image/normal/MakeNormalMapWitness.h"

#include "malvor/witness/image/common/ImageWitnessAuthor.h"
#include "malvor/witness/image/normal/NormalMapKernel.h"

#include "pixelgrove/template_image.h"
#include "scene/chunks/TexChunk.h"

MakeNormalMapWitness::MakeNormalMapWitness(Malvor& owner)
    : TextureWitness(owner, "The LUM file to convert textures from") {
    addParameter(m_scale);
    addParameter(m_filter);
}

std::unique_ptr<Witness> MakeNormalMapWitness::create(const WitnessInfo& info) {
    return createWitness<MakeNormalMapWitness>(info);
}

WitnessInfo MakeNormalMapWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "MakeNormalMap", "Converts alpha channel height data into an RGB channel normal map",
                       "image/generate", imageWitnessAuthor, "MakeNormalMap", false, false, create);
}

void MakeNormalMapWitness::invoke(Malvor& owner, const lumVariable& lum, const TypedVariable<float>& scale,
                                  const stringVariable& filter) {
    invokeWith<MakeNormalMapWitness>(owner, lum, scale, filter);
}

void MakeNormalMapWitness::normalMapTexture(TexChunk* texture) {
    printVerbose("normal mapping %s", texture->filename().c_str());
    const bool clampU = hasStringAttribute(texture, "clamp_u");
    const bool clampV = hasStringAttribute(texture, "clamp_v");
    // An unknown filter name stops before any layer or attribute changes.
    const GradientTap* const kernel = findGradientKernel(m_filter.value.c_str());
    if (!kernel) {
        error("Unknown filter type %s", m_filter.value.c_str());
        return;
    }
    for (int face = 0; face < texture->faceCount(); ++face) {
        for (int layer = 0; layer < texture->layerCount(face); ++layer) {
            if (Image* const image = texture->floatImage(face, layer)) {
                // Zero-sized and missing layers are skipped but still emit a progress dot.
                if (image->width > 0 && image->height > 0)
                    NormalMapKernel(kernel, m_scale.value, clampU, clampV).apply(static_cast<FloatImage&>(*image));
            }
            progress('.');
        }
    }
    setStringAttribute(texture, "_normalmap", "true");
}
