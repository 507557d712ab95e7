/*
 * Implements ImageColorMatrix. prepare checks the two list sizes and copies the lists into the
 * ColorMatrixOp once per call. transformTexture then applies that one operation to every face and
 * layer of each visible texture, printing a progress dot per layer.
 */
#include "malvor/witness/image/convert/ImageColorMatrixWitness.h"

#include "malvor/witness/image/common/ImageWitnessAuthor.h"

#include "scene/chunks/TexChunk.h"

ImageColorMatrixWitness::ImageColorMatrixWitness(Malvor& owner)
    : TextureWitness(owner, "The LUM file to adjust images from") {
    addParameter(m_matrix);
    addParameter(m_offset);
}

std::unique_ptr<Witness> ImageColorMatrixWitness::create(const WitnessInfo& info) {
    return createWitness<ImageColorMatrixWitness>(info);
}

WitnessInfo ImageColorMatrixWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "ImageColorMatrix", "Applies a 4x4 matrix to all the color values of an image",
                       "image/adjust", imageWitnessAuthor, "ImageColorMatrix", false, false, create);
}

void ImageColorMatrixWitness::invoke(Malvor& owner, const lumVariable& lum, const floatListVariable& matrix,
                                     const floatListVariable& offset) {
    invokeWith<ImageColorMatrixWitness>(owner, lum, matrix, offset);
}

bool ImageColorMatrixWitness::prepare() {
    // Wrong sizes stop the command before any texture is touched, so the copying below never reads
    // past either list.
    if (m_matrix.size() != 16) {
        error("Got %d matrix entries when expecting 16", m_matrix.size());
        return false;
    }
    if (m_offset.size() != 0 && m_offset.size() != 4) {
        error("Got %d offset entries when expecting 4", m_offset.size());
        return false;
    }
    for (int index = 0; index < 16; ++index)
        m_operation.matrix[index] = m_matrix.items[static_cast<size_t>(index)].value;
    // An empty offset list means zero offsets, and four entries are copied as given. For example,
    // an offset of [0,0,0,1] adds 1 to alpha.
    for (int index = 0; index < 4; ++index)
        m_operation.offset[index] = m_offset.size() ? m_offset.items[static_cast<size_t>(index)].value : 0.0f;
    return true;
}

void ImageColorMatrixWitness::transformTexture(TexChunk* texture) {
    printVerbose("transforming %s", texture->filename().c_str());
    for (int face = 0; face < texture->faceCount(); ++face) {
        for (int layer = 0; layer < texture->layerCount(face); ++layer) {
            // apply returns at once on a null image, so a missing layer still gets its progress
            // dot.
            m_operation.apply(texture->editableImage(face, layer));
            progress('.');
        }
    }
}
