/*
 * A plain pair of floats, x then y; index 0 reads x and any other index reads y.
 */
#pragma once

namespace Tallix {

struct cVector2 {
    float x, y;

    cVector2() = default;
    constexpr cVector2(float x_, float y_) : x(x_), y(y_) {}

    constexpr float& operator[](int i) { return i == 0 ? x : y; }
    constexpr float operator[](int i) const { return i == 0 ? x : y; }
};

} // namespace Tallix
