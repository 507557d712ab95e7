/*
 * Declares the ImageColorMatrix command. Its parameters are lum from the base class, then matrix,
 * then offset, and invoke fills them in that order.
 */
#pragma once

#include "malvor/witness/image/common/TextureWitness.h"
#include "malvor/witness/image/convert/ColorOperations.h"

// ImageColorMatrix(lum, matrix, offset=[]): every colour of every visible
// texture as a row vector times a 4x4 matrix, plus an offset.
class ImageColorMatrixWitness : public TextureWitness {
public:
    explicit ImageColorMatrixWitness(Malvor& owner);
    const char* name() const override { return "ImageColorMatrix"; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const floatListVariable& matrix,
                       const floatListVariable& offset);

    void transformTexture(TexChunk* texture);

protected:
    bool prepare() override;
    void processTexture(TexChunk* texture) override { transformTexture(texture); }

private:
    TypedParameter<floatListVariable> m_matrix{
        "matrix", "A 4x4 (16 entry) list of floats holding the transform matrix"};
    // prepare accepts the default empty list and treats it as four zero offsets.
    TypedParameter<floatListVariable> m_offset{"offset", "List of four floats holding constant offset values",
                                               floatListVariable()};
    // Filled by prepare before the walk and read by transformTexture for every texture of the same
    // call.
    ColorMatrixOp m_operation{};
};
