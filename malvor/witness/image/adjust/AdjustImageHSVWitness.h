/*
 * Declares the AdjustImageHSV texture command and its six float parameters.
 */
#pragma once

#include "malvor/witness/image/common/TextureWitness.h"

// AdjustImageHSV(lum, hscale..vscale=1, hoffset..voffset=0): hue, saturation
// and value each become value × scale + offset; hue wraps, the others clamp.
class AdjustImageHSVWitness : public TextureWitness {
public:
    using Float = TypedVariable<float>;

    explicit AdjustImageHSVWitness(Malvor& owner);
    const char* name() const override { return "AdjustImageHSV"; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    // Runs the command with explicit values: lum, then the three scales, then the three offsets.
    static void invoke(Malvor& owner, const lumVariable& lum, const Float& hscale, const Float& sscale,
                       const Float& vscale, const Float& hoffset, const Float& soffset, const Float& voffset);

protected:
    void processTexture(TexChunk* texture) override;

private:
    // Hue is multiplied by hscale before hoffset is added, and any non-finite result is treated as
    // hue 0.
    TypedParameter<Float> m_hscale{"hscale", "Hue scale", Float(1.0f)};
    // Saturation and value results are clamped to 0..1, so large scales saturate rather than
    // overflow.
    TypedParameter<Float> m_sscale{"sscale", "Saturation scale", Float(1.0f)};
    TypedParameter<Float> m_vscale{"vscale", "Value scale", Float(1.0f)};
    TypedParameter<Float> m_hoffset{"hoffset", "Hue offset", Float(0.0f)};
    TypedParameter<Float> m_soffset{"soffset", "Saturation offset", Float(0.0f)};
    TypedParameter<Float> m_voffset{"voffset", "Value offset", Float(0.0f)};
};
