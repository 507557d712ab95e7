/*
 * Declares the ReplaceImageColor command. Its eight float parameters follow lum as source red,
 * green, blue and alpha, then destination red, green, blue and alpha. Both the constructor and
 * invoke rely on that order.
 */
#pragma once

#include "malvor/witness/image/common/TextureWitness.h"

// ReplaceImageColor(lum, sr, sg, sb, sa, dr, dg, db, da): every pixel (or
// palette entry) of the source colour becomes the destination colour.
class ReplaceImageColorWitness : public TextureWitness {
public:
    using Float = TypedVariable<float>;

    explicit ReplaceImageColorWitness(Malvor& owner);
    const char* name() const override { return "ReplaceImageColor"; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    // The arguments are assigned in the order listed after lum, so swapping two would swap the
    // components they set.
    static void invoke(Malvor& owner, const lumVariable& lum, const Float& sr, const Float& sg, const Float& sb,
                       const Float& sa, const Float& dr, const Float& dg, const Float& db, const Float& da);

    void editTexture(TexChunk* texture);

protected:
    void processTexture(TexChunk* texture) override { editTexture(texture); }

private:
    // None of the eight has a default. For INT images each source value is multiplied by 255 and
    // truncated, so 0.5 matches byte 127.
    TypedParameter<Float> m_sr{"sr", "Source red value"};
    TypedParameter<Float> m_sg{"sg", "Source green value"};
    TypedParameter<Float> m_sb{"sb", "Source blue value"};
    TypedParameter<Float> m_sa{"sa", "Source alpha value"};
    TypedParameter<Float> m_dr{"dr", "Destination red value"};
    TypedParameter<Float> m_dg{"dg", "Destination green value"};
    TypedParameter<Float> m_db{"db", "Destination blue value"};
    TypedParameter<Float> m_da{"da", "Destination alpha value"};
};
