#pragma once

#include "Tallix/Vector/Vector4.h"

#include <vector>

class FloatImage;

// A per-channel tent along one direction: a centre weight and taps at 1, 2,
// ... steps on both sides, each channel's weights summing to 1. Amounts
// below 0 count as 0 (no blur).
class DetailBlurKernel {
public:
    DetailBlurKernel(int red, int green, int blue, int alpha);

    // The blurred colour at (x, y) with taps every (stepX, stepY) texels.
    Tallix::cVector4 sample(const FloatImage& image, float x, float y, float stepX, float stepY) const;

    const Tallix::cVector4& centre() const { return m_centre; }
    const std::vector<Tallix::cVector4>& taps() const { return m_taps; }

private:
    Tallix::cVector4 m_centre;
    std::vector<Tallix::cVector4> m_taps;
};

// Bilinear fetch with wrap-around addressing (periodic for power-of-two sizes).
Tallix::cVector4 sampleBilinearWrapped(const FloatImage& image, float x, float y);

// A new width × height FLOAT image: the source blurred along the direction
// `angle` and turned so that direction runs along the output's x axis,
// spanning √2 times the source about its centre. Null when it cannot be made.
FloatImage* makeBlurredRotation(const FloatImage& source, int width, int height, float angle,
                                const DetailBlurKernel& kernel);
