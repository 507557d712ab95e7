#pragma once

#include "malvor/witness/image/common/TextureWitness.h"

// NormalizePixelRange(lum, axis=3, r=true, g=true, b=true, a=false): scales
// each pixel's chosen channels into -1 .. 1 and stores the factor that
// restores them in the axis channel.
class NormalizePixelRangeWitness : public TextureWitness {
public:
    using Int = TypedVariable<int>;
    using Bool = TypedVariable<bool>;

    explicit NormalizePixelRangeWitness(Malvor& owner);
    const char* name() const override { return "NormalizePixelRange"; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const Int& axis, const Bool& r, const Bool& g,
                       const Bool& b, const Bool& a);

    void normalizeTexture(TexChunk* texture);

protected:
    bool prepare() override;
    void processTexture(TexChunk* texture) override { normalizeTexture(texture); }

private:
    TypedParameter<Int> m_axis{"axis", "Output channel for the correction factor (0=red, 1=green, etc)", Int(3)};
    TypedParameter<Bool> m_r{"r", "Should we affect the red color channel?", Bool(true)};
    TypedParameter<Bool> m_g{"g", "Should we affect the green color channel?", Bool(true)};
    TypedParameter<Bool> m_b{"b", "Should we affect the blue color channel?", Bool(true)};
    TypedParameter<Bool> m_a{"a", "Should we affect the alpha channel?", Bool(false)};
};
