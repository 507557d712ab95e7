#pragma once

#include "malvor/witness/image/normalize/AxisNormalizeWitness.h"

// NormalizeDxtBlocks(lum, axis=2, r=true, g=true, b=false, a=false): per 4x4
// block, fixes the axis channel to the block's (quantised) minimum and scales
// the chosen channels to match.
class NormalizeDxtBlocksWitness : public AxisNormalizeWitness {
public:
    explicit NormalizeDxtBlocksWitness(Malvor& owner);
    const char* name() const override { return "NormalizeDxtBlocks"; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const Int& axis, const Bool& r, const Bool& g,
                       const Bool& b, const Bool& a);

    void normalizeTexture(TexChunk* texture);

protected:
    void processTexture(TexChunk* texture) override { normalizeTexture(texture); }
    void normalizeImage(const Image& image, int axis, const bool affected[4]) override;
};
