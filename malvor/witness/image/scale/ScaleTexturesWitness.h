#pragma once

#include "malvor/witness/image/common/TextureWitness.h"

// Rounds a size to a multiple of m (below 1 counts as 1), optionally to a
// power of two: direction < 0 down, > 0 up, 0 to the nearer (up on a tie).
void roundImageSize(int& size, bool pow2, int multiple, int direction);

// ScaleTextures(lum, scale_w, scale_h, width, height, pow2, multiple,
// direction, min_w, min_h, max_w, max_h, preserve_aspect, filter): resizes
// every image of every visible texture.
class ScaleTexturesWitness : public TextureWitness {
public:
    using Int = TypedVariable<int>;
    using Float = TypedVariable<float>;
    using Bool = TypedVariable<bool>;

    explicit ScaleTexturesWitness(Malvor& owner);
    const char* name() const override { return "ScaleTextures"; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, const Float& scaleW, const Float& scaleH,
                       const Int& width, const Int& height, const Bool& pow2, const Int& multiple,
                       const Int& direction, const Int& minW, const Int& minH, const Int& maxW, const Int& maxH,
                       const Bool& preserveAspect, const stringVariable& filter);

    void scaleTexture(TexChunk* texture);
    // The new size of a W x H image.
    void newSize(int width, int height, int& newWidth, int& newHeight) const;

protected:
    void processTexture(TexChunk* texture) override { scaleTexture(texture); }

private:
    TypedParameter<Float> m_scaleW{"scale_w", "Width size multiplier", Float(1.0f)};
    TypedParameter<Float> m_scaleH{"scale_h", "Height size multiplier (0 = same as scale_w)", Float(0.0f)};
    TypedParameter<Int> m_width{"width", "If non zero, force the width to exactly this value", Int(0)};
    TypedParameter<Int> m_height{"height", "If non zero, force the height to exactly this value", Int(0)};
    TypedParameter<Bool> m_pow2{"pow2", "Should we force the image to be a power of two in size?", Bool(false)};
    TypedParameter<Int> m_multiple{"multiple", "Image dimensions are forced to a multiple of this value", Int(1)};
    TypedParameter<Int> m_direction{
        "direction", "Which way should pow2 or mutliple adjustments change the size? 0=nearest, -1=smaller, 1=bigger",
        Int(0)};
    TypedParameter<Int> m_minW{"min_w", "Minimum width restriction", Int(1)};
    TypedParameter<Int> m_minH{"min_h", "Minimum height restriction", Int(1)};
    TypedParameter<Int> m_maxW{"max_w", "Maximum width restriction", Int(65535)};
    TypedParameter<Int> m_maxH{"max_h", "Maximum height restriction", Int(65535)};
    TypedParameter<Bool> m_preserveAspect{
        "preserve_aspect", "If set, min/max adjustments will try to preserve the original aspect ratio", Bool(false)};
    TypedParameter<stringVariable> m_filter{"filter", "What filter type to use (point, gauss, or box)",
                                            stringVariable("gauss")};
};
