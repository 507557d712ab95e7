#pragma once

#include "malvor/witness/image/common/TextureWitness.h"

#include "Tallix/Vector/Vector3.h"

// Forward, up and right of each cube-map face.
struct CubeFaceFrame {
    Tallix::cVector3 forward, up, right;
};
extern const CubeFaceFrame cubeFaceFrames[6];

// RenderLightToTexture(lum, power=1, r=g=b=a=0, dir=[]): adds a light's
// fall-off to every image: radial for flat textures, the cosine to "dir"
// for cube maps.
class RenderLightToTextureWitness : public TextureWitness {
public:
    using Float = TypedVariable<float>;

    explicit RenderLightToTextureWitness(Malvor& owner);
    const char* name() const override { return "RenderLightToTexture"; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const Float& power, const Float& r, const Float& g,
                       const Float& b, const Float& a, const floatListVariable& dir);

    void renderTexture(TexChunk* texture);

protected:
    void processTexture(TexChunk* texture) override { renderTexture(texture); }

private:
    TypedParameter<Float> m_power{"power", "Power falloff for the light", Float(1.0f)};
    TypedParameter<Float> m_r{"r", "Light red component", Float(0.0f)};
    TypedParameter<Float> m_g{"g", "Light green component", Float(0.0f)};
    TypedParameter<Float> m_b{"b", "Light blue component", Float(0.0f)};
    TypedParameter<Float> m_a{"a", "Light alpha component", Float(0.0f)};
    TypedParameter<floatListVariable> m_dir{
        "dir", "List of three floats holding a direction vector for a light to be rendered into a cubemap",
        floatListVariable()};
};
