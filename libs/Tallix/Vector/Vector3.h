/*
 * Defines the three-float vector used by the matrix and quaternion code: componentwise arithmetic,
 * dot and cross products, lengths, and two normalisations that differ on short vectors.
 */
#pragma once

#include "Tallix/Main/Scalar.h"

#include <cmath>

namespace Tallix {

// Three floats; default construction leaves them uninitialised.
struct cVector3 {
    float x, y, z;

    cVector3() = default;
    constexpr cVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr cVector3 zero() { return {0.0f, 0.0f, 0.0f}; }

    // Any index other than 0 or 1 reads z, so an out-of-range index stays within the object.
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr cVector3& operator+=(const cVector3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    constexpr cVector3& operator-=(const cVector3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    constexpr cVector3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr cVector3& operator/=(float s)
    {
        // Multiplies by the reciprocal, so s = 0 gives infinite components, or NaN where a
        // component is 0.
        const float inv = 1.0f / s;
        return *this *= inv;
    }

    // In place: this becomes this x b (zero when b is this very object).
    constexpr cVector3& cross(const cVector3& b)
    {
        // Temporaries hold all three results before any write, since cy and cz still need the old
        // x and y.
        const float cx = y * b.z - z * b.y;
        const float cy = z * b.x - x * b.z;
        const float cz = x * b.y - y * b.x;
        x = cx;
        y = cy;
        z = cz;
        return *this;
    }

    constexpr float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(lengthSquared()); }
    float inverseLength() const
    {
        const float len = length();
        // A factor of 0 below 0.00001 avoids a huge reciprocal; (3, 4, 0) has length 5 and gives
        // 0.2.
        return len < 0.00001f ? 0.0f : 1.0f / len;
    }

    // Divides by the length unless it is exactly 0, so a tiny vector still becomes a unit one.
    cVector3& normaliseSelf()
    {
        const float len = length();
        // (0, 0, 1e-7) still becomes (0, 0, 1) here, where normalise gives zero.
        if (len != 0.0f)
            *this /= len;
        return *this;
    }

    constexpr void setUnset() { x = y = z = unsetValue; }
};

constexpr cVector3 operator+(const cVector3& a, const cVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr cVector3 operator-(const cVector3& a, const cVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr cVector3 operator-(const cVector3& a) { return {-a.x, -a.y, -a.z}; }
constexpr cVector3 operator*(const cVector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr cVector3 operator*(float s, const cVector3& a) { return {a.x * s, a.y * s, a.z * s}; }
constexpr cVector3 operator/(const cVector3& a, float s)
{
    const float inv = 1.0f / s;
    // One reciprocal and three multiplies, as in operator/=.
    return {a.x * inv, a.y * inv, a.z * inv};
}

constexpr float dot(const cVector3& a, const cVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// a is a copy, so the member cross can overwrite it while neither argument changes.
constexpr cVector3 cross(cVector3 a, const cVector3& b) { return a.cross(b); }

// The unit vector, or zero when the length is below 0.00001.
inline cVector3 normalise(const cVector3& v) { return v * v.inverseLength(); }

inline void swap(cVector3& a, cVector3& b)
{
    const cVector3 t = a;
    a = b;
    b = t;
}

} // namespace Tallix
