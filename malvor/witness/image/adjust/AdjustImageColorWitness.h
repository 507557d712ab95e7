/*
 * Declares the AdjustImageColor texture command and the eight float parameters it reads while
 * editing each texture.
 */
#pragma once

#include "malvor/witness/image/common/TextureWitness.h"

// AdjustImageColor(lum, rscale..ascale=1, roffset..aoffset=0): each channel
// becomes value × scale + offset.
class AdjustImageColorWitness : public TextureWitness {
public:
    using Float = TypedVariable<float>;

    explicit AdjustImageColorWitness(Malvor& owner);
    const char* name() const override { return "AdjustImageColor"; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    // Runs the command with explicit values, in parameter order: lum, then the four scales, then
    // the four offsets.
    static void invoke(Malvor& owner, const lumVariable& lum, const Float& rscale, const Float& gscale,
                       const Float& bscale, const Float& ascale, const Float& roffset, const Float& goffset,
                       const Float& boffset, const Float& aoffset);

protected:
    // Edits every face and level of the given texture in place, using the current parameter
    // values.
    void processTexture(TexChunk* texture) override;

private:
    // The default scales of 1 and offsets of 0 leave every channel unchanged.
    TypedParameter<Float> m_rscale{"rscale", "Red channel scale", Float(1.0f)};
    TypedParameter<Float> m_gscale{"gscale", "Green channel scale", Float(1.0f)};
    TypedParameter<Float> m_bscale{"bscale", "Blue channel scale", Float(1.0f)};
    TypedParameter<Float> m_ascale{"ascale", "Alpha channel scale", Float(1.0f)};
    // Offsets are added after scaling, so they are in output units rather than input units.
    TypedParameter<Float> m_roffset{"roffset", "Red channel offset", Float(0.0f)};
    TypedParameter<Float> m_goffset{"goffset", "Green channel offset", Float(0.0f)};
    TypedParameter<Float> m_boffset{"boffset", "Blue channel offset", Float(0.0f)};
    TypedParameter<Float> m_aoffset{"aoffset", "Alpha channel offset", Float(0.0f)};
};
