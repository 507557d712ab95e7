/*
 * Implements ConvertGreyToAlpha. Each pixel's alpha becomes the mean of its red, green and blue,
 * and its colour is replaced by the fixed r, g, b parameters. adjustTexture applies this to
 * palettes, float images and 8-bit images alike.
 */
#include "malvor/witness/image/adjust/ConvertGreyToAlphaWitness.h"

#include "malvor/witness/image/adjust/ColourAdjustment.h"
#include "malvor/witness/image/common/ImageWitnessAuthor.h"

#include "pixelgrove/colour.h"

ConvertGreyToAlphaWitness::ConvertGreyToAlphaWitness(Malvor& owner)
    : TextureWitness(owner, "The LUM file to convert textures from") {
    addParameter(m_r);
    addParameter(m_g);
    addParameter(m_b);
}

std::unique_ptr<Witness> ConvertGreyToAlphaWitness::create(const WitnessInfo& info) {
    return createWitness<ConvertGreyToAlphaWitness>(info);
}

WitnessInfo ConvertGreyToAlphaWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "ConvertGreyToAlpha", "Converts grey RGB data to an alpha channel", "image/adjust",
                       imageWitnessAuthor, "ConvertGreyToAlpha", false, false, create);
}

void ConvertGreyToAlphaWitness::invoke(Malvor& owner, const lumVariable& lum, const Float& r, const Float& g,
                                       const Float& b) {
    invokeWith<ConvertGreyToAlphaWitness>(owner, lum, r, g, b);
}

void ConvertGreyToAlphaWitness::processTexture(TexChunk* texture) {
    const float r = m_r.value, g = m_g.value, b = m_b.value;
    // The colour is converted to bytes once per texture rather than once per pixel.
    const std::uint8_t bytes[3] = {std::uint8_t(byteFromFloat(r)), std::uint8_t(byteFromFloat(g)),
                                   std::uint8_t(byteFromFloat(b))};
    const auto onFloat = [=](Tallix::cVector4& colour) {
        // The mean is taken from the old colour before it is replaced; 0.33333334 is 1/3 in single
        // precision.
        colour = {r, g, b, (colour.x + colour.y + colour.z) * 0.33333334f};
    };
    const auto onBytes = [&](IntColor& pixel) {
        // Integer division truncates, so (255, 255, 254) gives an alpha of 764 / 3 = 254.
        pixel = {bytes[0], bytes[1], bytes[2], std::uint8_t((pixel.r + pixel.g + pixel.b) / 3)};
    };
    adjustTexture(*this, texture, "converting", onFloat, onBytes);
}
