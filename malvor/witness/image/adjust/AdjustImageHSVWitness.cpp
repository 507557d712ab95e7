/*
 * Implements AdjustImageHSV. processTexture converts each colour to HSV, applies a multiply-add to
 * hue, saturation and value, and converts it back. One adjust lambda does the work, and two thin
 * wrappers feed it float colours and 8-bit pixels. adjustTexture from ColourAdjustment.h applies
 * those wrappers across faces, levels and palettes.
 */
#include "malvor/witness/image/adjust/AdjustImageHSVWitness.h"

#include "malvor/witness/image/adjust/ColourAdjustment.h"
#include "malvor/witness/image/common/ImageWitnessAuthor.h"

#include "pixelgrove/colour.h"

#include <cmath>

namespace {

// Limited to 0..1; NaN becomes 0.
float unitClamp(float value) {
    // One test catches both negatives and NaN, because any comparison with NaN is false. For
    // example, -0.2 gives 0 and 1.3 gives 1.
    if (!(value > 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

}  // namespace

AdjustImageHSVWitness::AdjustImageHSVWitness(Malvor& owner)
    : TextureWitness(owner, "The LUM file to adjust images from") {
    for (Parameter* parameter :
         std::initializer_list<Parameter*>{&m_hscale, &m_sscale, &m_vscale, &m_hoffset, &m_soffset, &m_voffset})
        addParameter(*parameter);
}

std::unique_ptr<Witness> AdjustImageHSVWitness::create(const WitnessInfo& info) {
    return createWitness<AdjustImageHSVWitness>(info);
}

WitnessInfo AdjustImageHSVWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "AdjustImageHSV", "Adjusts image colors, in HSV space", "image/adjust",
                       imageWitnessAuthor, "AdjustImageHSV", false, false, create);
}

void AdjustImageHSVWitness::invoke(Malvor& owner, const lumVariable& lum, const Float& hscale, const Float& sscale,
                                   const Float& vscale, const Float& hoffset, const Float& soffset,
                                   const Float& voffset) {
    invokeWith<AdjustImageHSVWitness>(owner, lum, hscale, sscale, vscale, hoffset, soffset, voffset);
}

void AdjustImageHSVWitness::processTexture(TexChunk* texture) {
    // The values are copied into locals so the lambdas capture plain floats rather than the
    // parameter members.
    const float hscale = m_hscale.value, sscale = m_sscale.value, vscale = m_vscale.value;
    const float hoffset = m_hoffset.value, soffset = m_soffset.value, voffset = m_voffset.value;
    const auto adjust = [=](float& r, float& g, float& b) {
        HSVColor hsv;
        hsv.fromRGB(r, g, b);
        hsv.h = hsv.h * hscale + hoffset;
        // A hue that is not a number has no sector; it counts as red.
        if (!std::isfinite(hsv.h))
            hsv.h = 0.0f;
        // Clamping happens after the edit, so an soffset of 0.5 on a saturation of 0.8 gives 1.
        hsv.s = unitClamp(hsv.s * sscale + soffset);
        hsv.v = unitClamp(hsv.v * vscale + voffset);
        hsv.toRGB(r, g, b);
    };
    const auto onFloat = [&](Tallix::cVector4& colour) { adjust(colour.x, colour.y, colour.z); };
    const auto onBytes = [&](IntColor& pixel) {
        // The factor is 1/255, mapping bytes onto 0..1, so a byte of 255 gives about 1.0. The
        // alpha byte is never touched.
        float r = pixel.r * 0.003921569f, g = pixel.g * 0.003921569f, b = pixel.b * 0.003921569f;
        adjust(r, g, b);
        pixel.r = std::uint8_t(byteFromFloat(r));
        pixel.g = std::uint8_t(byteFromFloat(g));
        pixel.b = std::uint8_t(byteFromFloat(b));
    };
    adjustTexture(*this, texture, "adjusting", onFloat, onBytes);
}
