#pragma once

#include "malvor/witness/image/normalize/AxisNormalizeWitness.h"

// NormalizePixelRange(lum, axis=3, r=true, g=true, b=true, a=false): scales
// each pixel's chosen channels into -1 .. 1 and stores the factor that
// restores them in the axis channel.
class NormalizePixelRangeWitness : public AxisNormalizeWitness {
public:
    explicit NormalizePixelRangeWitness(Malvor& owner);
    const char* name() const override { return "NormalizePixelRange"; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const Int& axis, const Bool& r, const Bool& g,
                       const Bool& b, const Bool& a);

    void normalizeTexture(TexChunk* texture);

protected:
    void processTexture(TexChunk* texture) override { normalizeTexture(texture); }
    void normalizeImage(const Image& image, int axis, const bool affected[4]) override;
};
