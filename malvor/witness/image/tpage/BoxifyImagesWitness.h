#pragma once

#include "malvor/Witness.h"

class MatChunk;
class TexChunk;

// BoxifyImages(lum, boxr=1, boxg=1, boxb=0, cubemap=false, volume=false):
// finds rectangles outlined in the box colour on a texture sheet and turns
// them into texture boxes, cube-map faces or volume slices.
class BoxifyImagesWitness : public Witness {
public:
    using Float = TypedVariable<float>;
    using Bool = TypedVariable<bool>;

    explicit BoxifyImagesWitness(Malvor& owner);
    const char* name() const override { return "BoxifyImages"; }
    void execute(StatementList* block) override;

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const Float& boxr, const Float& boxg, const Float& boxb,
                       const Bool& cubemap, const Bool& volume);

    // The material is null when the boxes become faces of the texture.
    void boxify(MatChunk* material, TexChunk* texture);

private:
    TypedParameter<lumVariable> m_lum{"lum", "The LUM file to split materials from"};
    TypedParameter<Float> m_boxr{"boxr", "Red component of boxing colour", Float(1.0f)};
    TypedParameter<Float> m_boxg{"boxg", "Green component of boxing colour", Float(1.0f)};
    TypedParameter<Float> m_boxb{"boxb", "Blue component of boxing colour", Float(0.0f)};
    TypedParameter<Bool> m_cubemap{"cubemap",
                                   "Convert into a cubemap (multiple image faces, rather than multiple boxes pointing "
                                   "at different areas of the same image",
                                   Bool(false)};
    TypedParameter<Bool> m_volume{"volume",
                                  "Convert into a volume texture (multiple image faces, rather than multiple boxes "
                                  "pointing at different areas of the same image",
                                  Bool(false)};
};
