/*
 * Implements the AdjustImageColor command, which applies a per-channel multiply-add to every image
 * of each texture it is given. The constructor registers the eight scale and offset parameters,
 * makeInfo describes the command for registration, and invoke runs it directly with given values.
 * processTexture turns the parameter values into one PixelNormalization. It applies that either
 * once to a palettised face's shared palette or level by level to the pixels of other faces.
 */
#include "malvor/witness/image/adjust/AdjustImageColorWitness.h"

#include "malvor/witness/image/common/ImageWitnessAuthor.h"
#include "malvor/witness/image/pixel/PixelOperations.h"

#include "pixelgrove/pal_image.h"
#include "scene/chunks/TexChunk.h"

// Parameters are added in the order of the command's argument list: the four scales, then the four
// offsets.
AdjustImageColorWitness::AdjustImageColorWitness(Malvor& owner)
    : TextureWitness(owner, "The LUM file to adjust images from") {
    for (Parameter* parameter : std::initializer_list<Parameter*>{&m_rscale, &m_gscale, &m_bscale, &m_ascale,
                                                                  &m_roffset, &m_goffset, &m_boffset, &m_aoffset})
        addParameter(*parameter);
}

std::unique_ptr<Witness> AdjustImageColorWitness::create(const WitnessInfo& info) {
    return createWitness<AdjustImageColorWitness>(info);
}

WitnessInfo AdjustImageColorWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "AdjustImageColor", "Adjusts image colors, in RGB space", "image/adjust",
                       imageWitnessAuthor, "AdjustImageColor", false, false, create);
}

void AdjustImageColorWitness::invoke(Malvor& owner, const lumVariable& lum, const Float& rscale,
                                     const Float& gscale, const Float& bscale, const Float& ascale,
                                     const Float& roffset, const Float& goffset, const Float& boffset,
                                     const Float& aoffset) {
    invokeWith<AdjustImageColorWitness>(owner, lum, rscale, gscale, bscale, ascale, roffset, goffset, boffset,
                                        aoffset);
}

void AdjustImageColorWitness::processTexture(TexChunk* texture) {
    // Scales fill the multiplier slot and offsets the offset slot, each in red, green, blue, alpha
    // order.
    const PixelNormalization normalization{{m_rscale.value, m_gscale.value, m_bscale.value, m_ascale.value},
                                           {m_roffset.value, m_goffset.value, m_boffset.value, m_aoffset.value}};
    printVerbose("adjusting %s", texture->filename().c_str());
    for (int face = 0; face < texture->faceCount(); ++face) {
        for (int layer = 0; layer < texture->layerCount(face); ++layer) {
            Image* const image = texture->image(face, layer);
            if (image) {
                // The levels of a palettised face share one palette.
                if (PalImage* const palettised = image->asPalImage()) {
                    Palette& palette = *palettised->palette();
                    for (int entry = 0; entry < palette.getCount(); ++entry) {
                        Tallix::cVector4& colour = palette.colours[entry];
                        // No clamping is done. A red of 0.5 with rscale 2 and roffset -0.25
                        // becomes 0.75, and a red of 0.8 would become 1.35.
                        colour = {colour.x * normalization.multiplier[0] + normalization.offset[0],
                                  colour.y * normalization.multiplier[1] + normalization.offset[1],
                                  colour.z * normalization.multiplier[2] + normalization.offset[2],
                                  colour.w * normalization.multiplier[3] + normalization.offset[3]};
                    }
                    // Leaves the level loop for this face, so the remaining levels and this
                    // level's progress dot are skipped.
                    break;
                }
                applyPixelNormalization(texture->editableImage(face, layer), normalization);
            }
            progress('.');
        }
    }
}
