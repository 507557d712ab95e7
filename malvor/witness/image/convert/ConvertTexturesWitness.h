#pragma once

#include "malvor/witness/image/common/TextureWitness.h"

// ConvertTextures(lum, type, format="", pal=0): every image of every visible
// texture to another image type and format; palettised types share one
// palette per texture built from layer 0 of its faces.
class ConvertTexturesWitness : public TextureWitness {
public:
    explicit ConvertTexturesWitness(Malvor& owner);
    const char* name() const override { return "ConvertTextures"; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const stringVariable& type,
                       const stringVariable& format, const TypedVariable<int>& paletteColours);

    void convertTexture(TexChunk* texture);

protected:
    bool prepare() override;
    void processTexture(TexChunk* texture) override { convertTexture(texture); }

private:
    TypedParameter<stringVariable> m_type{"type", "Pixelgrove IMAGETYPE string (PAL4, RGBA32, etc)"};
    TypedParameter<stringVariable> m_format{"format", "Pixelgrove format description, eg. R8G8B8",
                                            stringVariable("")};
    TypedParameter<TypedVariable<int>> m_pal{
        "pal", "Number of colors to use for palette generation (0 = default)", TypedVariable<int>(0)};
    int m_typeCode = 0;
};
