#pragma once

#include "malvor/witness/image/common/TextureWitness.h"

// ColorMipmaps(lum): tints every mip level below the top with a colour of
// its own (bit 0 of the level keeps red, bit 1 green, bit 2 blue).
class ColorMipmapsWitness : public TextureWitness {
public:
    explicit ColorMipmapsWitness(Malvor& owner);
    const char* name() const override { return "ColorMipmaps"; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum);

protected:
    void processTexture(TexChunk* texture) override;
};
