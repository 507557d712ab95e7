#pragma once

#include "malvor/witness/image/common/ImageBounds.h"
#include "malvor/witness/image/common/TextureWitness.h"

class FloatImage;

// MakeCubeMap(lum, size, top=0.25, bottom=0.75): turns a cylindrical sky
// panorama into six size × size cube faces: four sides cut from quarters of
// the band between "top" and "bottom", and two caps from the bands above and
// below it.
class MakeCubeMapWitness : public TextureWitness {
public:
    explicit MakeCubeMapWitness(Malvor& owner);
    const char* name() const override { return "MakeCubeMap"; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const TypedVariable<int>& size,
                       const TypedVariable<float>& top, const TypedVariable<float>& bottom);

    void makeCubeFaces(TexChunk* texture);

protected:
    bool prepare() override;
    void processTexture(TexChunk* texture) override { makeCubeFaces(texture); }

private:
    TypedParameter<TypedVariable<int>> m_size{"size", "Desired output size"};
    TypedParameter<TypedVariable<float>> m_top{
        "top", "Percentage of the input texture to map onto the top of the cube", TypedVariable<float>(0.25f)};
    TypedParameter<TypedVariable<float>> m_bottom{
        "bottom", "Percentage of the input texture to map onto the bottom of the cube",
        TypedVariable<float>(0.75f)};
    CallImageBudget m_budget;
};

// The faces' contents, kept apart from the command for reuse and tests.
// Every sample is taken inside the source, whatever top and bottom are.
void fillCubeSide(const FloatImage& source, FloatImage& face, float startU, float top, float bottom);
void fillCubeCap(const FloatImage& source, FloatImage& face, bool topCap, float top, float bottom);
