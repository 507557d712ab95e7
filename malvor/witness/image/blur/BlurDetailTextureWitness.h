#pragma once

#include "malvor/witness/image/common/ImageBounds.h"
#include "malvor/witness/image/common/TextureWitness.h"

// BlurDetailTexture(lum, width, height, num, rblur=0, gblur=0, bblur=0,
// ablur=0): faces 1 to num of each visible one-face texture become FLOAT
// copies of face 0 blurred along the angles -(k - 1)·π/num and turned so the
// blur runs along their x axis.
class BlurDetailTextureWitness : public TextureWitness {
public:
    using Int = TypedVariable<int>;

    explicit BlurDetailTextureWitness(Malvor& owner);
    const char* name() const override { return "BlurDetailTexture"; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const Int& width, const Int& height, const Int& num,
                       const Int& rblur, const Int& gblur, const Int& bblur, const Int& ablur);

    void blurTexture(TexChunk* texture);

protected:
    bool prepare() override;
    void processTexture(TexChunk* texture) override { blurTexture(texture); }

private:
    TypedParameter<Int> m_width{"width", "Output texture width"};
    TypedParameter<Int> m_height{"height", "Output texture height"};
    TypedParameter<Int> m_num{"num", "Number of rotated versions to create"};
    TypedParameter<Int> m_rblur{"rblur", "Red channel blur amount", Int(0)};
    TypedParameter<Int> m_gblur{"gblur", "Green channel blur amount", Int(0)};
    TypedParameter<Int> m_bblur{"bblur", "Blue channel blur amount", Int(0)};
    TypedParameter<Int> m_ablur{"ablur", "Alpha channel blur amount", Int(0)};
    CallImageBudget m_budget;
};

// The angle of face k (1 to num): (k - 1) × -π / num in single precision.
float detailBlurAngle(int k, int num);
