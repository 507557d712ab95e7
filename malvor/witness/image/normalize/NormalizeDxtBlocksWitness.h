#pragma once

#include "malvor/witness/image/common/TextureWitness.h"

// NormalizeDxtBlocks(lum, axis=2, r=true, g=true, b=false, a=false): per 4x4
// block, fixes the axis channel to the block's (quantised) minimum and scales
// the chosen channels to match.
class NormalizeDxtBlocksWitness : public TextureWitness {
public:
    using Int = TypedVariable<int>;
    using Bool = TypedVariable<bool>;

    explicit NormalizeDxtBlocksWitness(Malvor& owner);
    const char* name() const override { return "NormalizeDxtBlocks"; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const Int& axis, const Bool& r, const Bool& g,
                       const Bool& b, const Bool& a);

    void normalizeTexture(TexChunk* texture);

protected:
    bool prepare() override;
    void processTexture(TexChunk* texture) override { normalizeTexture(texture); }

private:
    TypedParameter<Int> m_axis{"axis", "Which channel are we setting to unity? (0=red, 1=green, etc)", Int(2)};
    TypedParameter<Bool> m_r{"r", "Should we affect the red color channel?", Bool(true)};
    TypedParameter<Bool> m_g{"g", "Should we affect the green color channel?", Bool(true)};
    TypedParameter<Bool> m_b{"b", "Should we affect the blue color channel?", Bool(false)};
    TypedParameter<Bool> m_a{"a", "Should we affect the alpha channel?", Bool(false)};
};
