/*
 * Converts between 8-bit RGBA pixels, float vectors and HSV. Float components become bytes by
 * truncating component × 255 and clamping, and bytes become floats by one multiplication. The HSV
 * pair works on floats and takes the hue as a fraction of a turn.
 */
#include "pixelgrove/colour.h"

#include <algorithm>
#include <cmath>

namespace {

// A byte of 255 times this comes back near 1.0.
constexpr float byteToFloat = 0.003921569f;

int clampByte(int value) { return std::clamp(value, 0, 255); }

} // namespace

// Truncates rather than rounds: 0.5 gives 127.5 and so 127. Anything at or below 0 gives 0, and
// anything at or above 1 gives 255.
int byteFromFloat(float component)
{
    if (std::isnan(component))
        return 0;
    // The product of a float and 255 is exact in double precision.
    const double product = double(component) * 255.0;
    if (product <= 0.0)
        return 0;
    if (product >= 255.0)
        return 255;
    return int(product);
}

void IntColor::set(int red, int green, int blue, int alpha)
{
    r = std::uint8_t(clampByte(red));
    g = std::uint8_t(clampByte(green));
    b = std::uint8_t(clampByte(blue));
    a = std::uint8_t(clampByte(alpha));
}

void IntColor::setFromVector(const Tallix::cVector4& colour)
{
    set(byteFromFloat(colour.x), byteFromFloat(colour.y), byteFromFloat(colour.z), byteFromFloat(colour.w));
}

Tallix::cVector4 IntColor::toVector() const
{
    return {float(r) * byteToFloat, float(g) * byteToFloat, float(b) * byteToFloat, float(a) * byteToFloat};
}

void HSVColor::toRGB(float& r, float& g, float& b) const
{
    // Zero saturation is grey: every channel is v and the hue is not read.
    if (s == 0.0f) {
        r = g = b = v;
        return;
    }
    // Adding whole turns until the hue is not negative, in one step.
    double turns = h;
    // For example, -0.25 minus floor(-0.25) is 0.75.
    if (turns < 0.0)
        turns -= std::floor(turns);
    const float hue = std::fmod(float(turns), 1.0f);
    // A NaN or infinite hue reaches here as NaN, fails both tests and gives black.
    if (!(hue >= 0.0f && hue < 1.0f)) {
        r = g = b = 0.0f;
        return;
    }
    // Six sectors per turn: hue 0.5 gives sector 3 and f 0, so r = p while g = q = v and b = v.
    const float scaled = hue * 6.0f;
    const int sector = int(scaled);
    const float f = scaled - float(sector);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (sector) {
    case 0: r = v, g = t, b = p; return;
    case 1: r = q, g = v, b = p; return;
    case 2: r = p, g = v, b = t; return;
    case 3: r = p, g = q, b = v; return;
    case 4: r = t, g = p, b = v; return;
    case 5: r = v, g = p, b = q; return;
    default: r = g = b = 0.0f; return;
    }
}

void HSVColor::fromRGB(float r, float g, float b)
{
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float d = max - min;
    v = max;
    s = max == 0.0f ? 0.0f : d / max;
    if (s == 0.0f) {
        h = 0.0f;
        return;
    }
    float hue;
    if (r == max)
        hue = (g - b) / d;
    else if (g == max)
        hue = (b - r) / d + 2.0f;
    else
        hue = (r - g) / d + 4.0f;
    // The sector offsets run 0..6, so dividing by six gives a fraction of a turn. For r 1, g 0, b
    // 0.5 the offset is -0.5, then about -0.083, and about 0.917 after wrapping.
    hue *= 0.16666667f;
    if (hue < 0.0f)
        hue += 1.0f;
    h = hue;
}
