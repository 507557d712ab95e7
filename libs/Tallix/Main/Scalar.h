#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace Tallix {

// Marker for a component that is not yet computed, and the bound below which a value counts as set.
inline constexpr float unsetValue = std::bit_cast<float>(std::uint32_t{0x7E7FFFFF});
inline constexpr float unsetLimit = std::bit_cast<float>(std::uint32_t{0x7DFFFFFF});

// Miss distance and the bounds of an empty box.
inline constexpr float farAway = 9e30f;

inline constexpr bool isSet(float x) { return x < unsetLimit; }

inline constexpr float sign(float x) { return x < 0.0f ? -1.0f : 1.0f; }

inline constexpr float lerp(float a, float b, float t) { return a + (b - a) * t; }

template <typename T>
constexpr void clamp(T& x, T lo, T hi)
{
    if (x < lo)
        x = lo;
    else if (x > hi)
        x = hi;
}

inline void swap(float& a, float& b)
{
    const float t = a;
    a = b;
    b = t;
}

inline float decayFactor(float halfLife, float time) { return std::pow(0.5f, time / halfLife); }

} // namespace Tallix
