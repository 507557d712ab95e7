/*
 * A four-float value type used as a point, direction or RGBA colour, with indexed access, in-place
 * subtraction and scaling, length and normalisation, and an absolute-tolerance equality test, plus
 * free arithmetic, dot product, linear interpolation and swap. Everything works componentwise
 * except dot and length, which sum over all four components.
 */
#pragma once

#include "Tallix/Vector/Vector3.h"

#include <cmath>

namespace Tallix {

// Four floats; also an RGBA colour (r, g, b, a in this order).
struct cVector4 {
    float x, y, z, w;

    cVector4() = default;
    constexpr cVector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr cVector4(const cVector3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    // Indices 0, 1 and 2 pick x, y and z; every other value, whether negative or 4 and up, falls
    // through to w.
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    constexpr cVector4& operator-=(const cVector4& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
        return *this;
    }
    constexpr cVector4& operator/=(float s)
    {
        // One reciprocal then four multiplies stand in for four divides.
        const float inv = 1.0f / s;
        x *= inv;
        y *= inv;
        z *= inv;
        w *= inv;
        return *this;
    }

    float length() const { return std::sqrt(x * x + y * y + z * z + w * w); }

    cVector4& normaliseSelf()
    {
        const float len = length();
        // A zero vector is returned unchanged; otherwise, for example, (3, 0, 4, 0) has length 5
        // and becomes (0.6, 0, 0.8, 0).
        if (len != 0.0f)
            *this /= len;
        return *this;
    }

    // Strict absolute test of each component against 0.000001.
    bool isNear(const cVector4& o) const
    {
        return std::fabs(x - o.x) < 0.000001f && std::fabs(y - o.y) < 0.000001f && std::fabs(z - o.z) < 0.000001f &&
               std::fabs(w - o.w) < 0.000001f;
    }
};

constexpr cVector4 operator+(const cVector4& a, const cVector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
constexpr cVector4 operator-(const cVector4& a, const cVector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
constexpr cVector4 operator-(const cVector4& a) { return {-a.x, -a.y, -a.z, -a.w}; }
constexpr cVector4 operator*(const cVector4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
constexpr cVector4 operator*(float s, const cVector4& a) { return a * s; }

constexpr float dot(const cVector4& a, const cVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

constexpr cVector4 lerp(const cVector4& a, const cVector4& b, float t) { return a + (b - a) * t; }

inline void swap(cVector4& a, cVector4& b)
{
    const cVector4 t = a;
    a = b;
    b = t;
}

} // namespace Tallix
