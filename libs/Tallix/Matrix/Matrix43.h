#pragma once

#include "Tallix/Matrix/Matrix33.h"

namespace Tallix {

// Affine transform: rows 0 to 2 the linear part R, row 3 the translation t; p' = p * R + t.
struct cMatrix43 {
    cVector3 m[4];

    static const cMatrix43 identity;

    cMatrix43() = default;
    constexpr cMatrix43(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22,
                        float m30, float m31, float m32)
        : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}, {m30, m31, m32}}
    {
    }
    constexpr cMatrix43(const cVector3& r0, const cVector3& r1, const cVector3& r2, const cVector3& t) : m{r0, r1, r2, t} {}
    constexpr cMatrix43(const cMatrix33& r, const cVector3& t) : m{r.m[0], r.m[1], r.m[2], t} {}

    constexpr cVector3& operator[](int i) { return m[i]; }
    constexpr const cVector3& operator[](int i) const { return m[i]; }

    constexpr cVector3& translation() { return m[3]; }
    constexpr const cVector3& translation() const { return m[3]; }
    constexpr cMatrix33 linear() const { return {m[0], m[1], m[2]}; }

    void setIdentity();
    // R' = transpose of R, t' = -t * R'; exact only for orthonormal R.
    void getRigidInverse(cMatrix43& out) const;
};

inline constexpr cMatrix43 cMatrix43::identity{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};

constexpr cVector3 operator*(const cVector3& v, const cMatrix43& a)
{
    return {v.x * a.m[0].x + v.y * a.m[1].x + v.z * a.m[2].x + a.m[3].x,
            v.x * a.m[0].y + v.y * a.m[1].y + v.z * a.m[2].y + a.m[3].y,
            v.x * a.m[0].z + v.y * a.m[1].z + v.z * a.m[2].z + a.m[3].z};
}

// A applied first, then B.
constexpr cMatrix43 operator*(const cMatrix43& a, const cMatrix43& b)
{
    const cMatrix33 rb = b.linear();
    return {a.m[0] * rb, a.m[1] * rb, a.m[2] * rb, a.m[3] * rb + b.m[3]};
}

// Every row, the translation included, times M.
constexpr cMatrix43 operator*(const cMatrix43& a, const cMatrix33& b) { return {a.m[0] * b, a.m[1] * b, a.m[2] * b, a.m[3] * b}; }

// M applied to the linear part only; the translation is kept.
constexpr cMatrix43 operator*(const cMatrix33& a, const cMatrix43& b) { return {a * b.linear(), b.m[3]}; }

} // namespace Tallix
