#pragma once

#include "malvor/witness/image/common/TextureWitness.h"

// ConvertGreyToAlpha(lum, r=0, g=0, b=0): the grey level of each pixel
// becomes its alpha, and its colour becomes (r, g, b).
class ConvertGreyToAlphaWitness : public TextureWitness {
public:
    using Float = TypedVariable<float>;

    explicit ConvertGreyToAlphaWitness(Malvor& owner);
    const char* name() const override { return "ConvertGreyToAlpha"; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const Float& r, const Float& g, const Float& b);

protected:
    void processTexture(TexChunk* texture) override;

private:
    TypedParameter<Float> m_r{"r", "Value to set in red channel", Float(0.0f)};
    TypedParameter<Float> m_g{"g", "Value to set in green channel", Float(0.0f)};
    TypedParameter<Float> m_b{"b", "Value to set in blue channel", Float(0.0f)};
};
