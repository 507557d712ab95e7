#pragma once

#include "Tallix/Matrix/Matrix33.h"

namespace Tallix {

// x, y, z and the scalar w last. A rotation by angle about unit axis a is (a sin(angle/2), cos(angle/2)).
// The product p * q rotates by q first, then by p.
struct cQuaternion {
    float x, y, z, w;

    cQuaternion() = default;
    constexpr cQuaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    // The trace method; the inverse of cMatrix33::fromQuaternion for rotation matrices.
    cQuaternion& fromMatrix(const cMatrix33& m);
    // Divides all four components by the 4-length unless it is exactly 0.
    cQuaternion& normaliseSelf();
};

constexpr cQuaternion operator*(const cQuaternion& p, const cQuaternion& q)
{
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z,
            p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x, p.w * q.w - (p.x * q.x + p.y * q.y + p.z * q.z)};
}

constexpr cQuaternion operator+(const cQuaternion& a, const cQuaternion& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
constexpr cQuaternion operator-(const cQuaternion& a, const cQuaternion& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
constexpr cQuaternion operator-(const cQuaternion& a) { return {-a.x, -a.y, -a.z, -a.w}; }
constexpr cQuaternion operator*(const cQuaternion& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
constexpr cQuaternion operator*(float s, const cQuaternion& a) { return a * s; }

constexpr float dot(const cQuaternion& a, const cQuaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

cQuaternion log(const cQuaternion& q);
// Uses only the vector part; the input's w is ignored.
cQuaternion exp(const cQuaternion& q);
// Componentwise, not normalised.
constexpr cQuaternion lerp(const cQuaternion& a, const cQuaternion& b, float t) { return a + (b - a) * t; }
cQuaternion slerp(const cQuaternion& a, const cQuaternion& b, float t);
// As slerp, along the shorter arc (b negated when a . b < 0).
cQuaternion slerpShortest(const cQuaternion& a, const cQuaternion& b, float t);

} // namespace Tallix
