/*
 * Implements ReplaceImageColor. For each visible texture it builds one ReplaceColorOp from the
 * eight parameters and applies it to every face and layer. A palettised face is edited through its
 * palette instead of its pixels.
 */
#include "malvor/witness/image/convert/ReplaceImageColorWitness.h"

#include "malvor/witness/image/common/ImageWitnessAuthor.h"
#include "malvor/witness/image/convert/ColorOperations.h"

#include "pixelgrove/pal_image.h"
#include "scene/chunks/TexChunk.h"

ReplaceImageColorWitness::ReplaceImageColorWitness(Malvor& owner)
    : TextureWitness(owner, "The LUM file to edit images from") {
    for (Parameter* parameter : {&m_sr, &m_sg, &m_sb, &m_sa, &m_dr, &m_dg, &m_db, &m_da})
        addParameter(*parameter);
}

std::unique_ptr<Witness> ReplaceImageColorWitness::create(const WitnessInfo& info) {
    return createWitness<ReplaceImageColorWitness>(info);
}

WitnessInfo ReplaceImageColorWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "ReplaceImageColor", "Replaces all instances of one color with another color",
                       "image/adjust", imageWitnessAuthor, "ReplaceImageColor", false, false, create);
}

void ReplaceImageColorWitness::invoke(Malvor& owner, const lumVariable& lum, const Float& sr, const Float& sg,
                                      const Float& sb, const Float& sa, const Float& dr, const Float& dg,
                                      const Float& db, const Float& da) {
    invokeWith<ReplaceImageColorWitness>(owner, lum, sr, sg, sb, sa, dr, dg, db, da);
}

void ReplaceImageColorWitness::editTexture(TexChunk* texture) {
    printVerbose("editing %s", texture->filename().c_str());
    // Built per texture from the current parameter values, with the source colour first and the
    // destination second.
    const ReplaceColorOp operation{{m_sr.value, m_sg.value, m_sb.value, m_sa.value},
                                   {m_dr.value, m_dg.value, m_db.value, m_da.value}};
    for (int face = 0; face < texture->faceCount(); ++face) {
        for (int layer = 0; layer < texture->layerCount(face); ++layer) {
            Image* const image = texture->image(face, layer);
            if (!image) {
                progress('.');
                continue;
            }
            // The layers of a palettised face share layer 0's palette.
            if (PalImage* const palettised = image->asPalImage()) {
                Palette& palette = *palettised->palette();
                // Palette entries are matched with isNear, the same tolerance FLOAT pixels get,
                // rather than the byte equality used for INT images.
                for (Tallix::cVector4& entry : palette.colours)
                    if (entry.isNear(operation.from))
                        entry = operation.to;
                break;
            }
            // Other layers go through the writable accessor, and apply chooses FLOAT or INT
            // handling from the image type.
            operation.apply(texture->editableImage(face, layer));
            progress('.');
        }
    }
}
