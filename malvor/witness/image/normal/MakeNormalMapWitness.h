#pragma once

#include "malvor/witness/image/common/TextureWitness.h"

// MakeNormalMap(lum, scale=1.0, filter="2x2"): the alpha of every layer of
// every visible texture read as heights; red, green and blue become the unit
// surface normals. The texture is marked "_normalmap".
class MakeNormalMapWitness : public TextureWitness {
public:
    explicit MakeNormalMapWitness(Malvor& owner);
    const char* name() const override { return "MakeNormalMap"; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const TypedVariable<float>& scale,
                       const stringVariable& filter);

    void normalMapTexture(TexChunk* texture);

protected:
    void processTexture(TexChunk* texture) override { normalMapTexture(texture); }

private:
    TypedParameter<TypedVariable<float>> m_scale{"scale", "Alpha channel height scaling factor",
                                                 TypedVariable<float>(1.0f)};
    TypedParameter<stringVariable> m_filter{"filter", "Gradient detection filter: 2x2, 3x3, 5x5, 7x7, or 9x9",
                                            stringVariable("2x2")};
};
