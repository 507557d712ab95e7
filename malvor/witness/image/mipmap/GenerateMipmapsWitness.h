#pragma once

#include "malvor/witness/image/common/TextureWitness.h"

class Image;

// GenerateMipmaps(lum, filter="box"): the chain of halved levels for every
// face of every visible texture, or for the slice stack of a "_volume"
// texture, made with the "point", "gauss" or "box" filter.
class GenerateMipmapsWitness : public TextureWitness {
public:
    explicit GenerateMipmapsWitness(Malvor& owner);
    const char* name() const override { return "GenerateMipmaps"; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const stringVariable& filter);

    void mipmapTexture(TexChunk* texture);
    // A new w × h image of the source's type filled by the filter, or null
    // (with a script error) for an unknown filter name.
    Image* downsample(const Image* source, int width, int height, bool clampU, bool clampV);

protected:
    void processTexture(TexChunk* texture) override { mipmapTexture(texture); }

private:
    void mipmapFaces(TexChunk* texture, bool clampU, bool clampV);
    void mipmapVolume(TexChunk* texture, bool clampU, bool clampV, bool clampW);

    TypedParameter<stringVariable> m_filter{"filter", "What filter type to use (point, gauss, or box)",
                                            stringVariable("box")};
};

// The per-pixel average of two images of one size and type (INT through
// bytes / 255, truncated back); null for other types or sizes.
Image* blendHalves(const Image* a, const Image* b);
