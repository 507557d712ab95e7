#pragma once
// The 8-bit RGBA pixel and the hue-saturation-value colour.
#include "Tallix/Vector/Vector4.h"

#include <cstdint>

// Four bytes r, g, b, a in memory order (r in the low byte of a 32-bit word).
struct IntColor {
    std::uint8_t r, g, b, a;

    // Each value clamped to 0..255.
    void set(int red, int green, int blue, int alpha);
    // Each component times 255, truncated toward zero and clamped; NaN gives 0.
    void setFromVector(const Tallix::cVector4& colour);
    // Each byte times 0.003921569 in single precision.
    Tallix::cVector4 toVector() const;

    bool operator==(const IntColor&) const = default;
};
static_assert(sizeof(IntColor) == 4);

// Hue (a fraction of a turn), saturation and value, each nominally 0..1.
struct HSVColor {
    float h, s, v;

    void toRGB(float& r, float& g, float& b) const;
    void fromRGB(float r, float g, float b);
};

// Float component to byte: trunc(component x 255) clamped to 0..255, NaN 0.
int byteFromFloat(float component);
