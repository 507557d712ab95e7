#pragma once

#include "malvor/witness/image/common/TextureWitness.h"

class Image;

// The texture commands that rewrite the chosen channels of every float
// image around one axis channel: "lum", "axis", "r", "g", "b", "a".
class AxisNormalizeWitness : public TextureWitness {
public:
    using Int = TypedVariable<int>;
    using Bool = TypedVariable<bool>;

protected:
    // The defaults of "axis" and "b" differ between the commands.
    AxisNormalizeWitness(Malvor& owner, const char* axisDescription, int defaultAxis, bool defaultBlue);

    bool prepare() override;

    // Every float image of the texture's faces and layers.
    void normalizeImages(TexChunk* texture);
    virtual void normalizeImage(const Image& image, int axis, const bool affected[4]) = 0;

private:
    TypedParameter<Int> m_axis;
    TypedParameter<Bool> m_r{"r", "Should we affect the red color channel?", Bool(true)};
    TypedParameter<Bool> m_g{"g", "Should we affect the green color channel?", Bool(true)};
    TypedParameter<Bool> m_b;
    TypedParameter<Bool> m_a{"a", "Should we affect the alpha channel?", Bool(false)};
};
