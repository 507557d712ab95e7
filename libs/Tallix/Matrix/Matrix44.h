#pragma once

#include "Tallix/Matrix/Matrix33.h"
#include "Tallix/Vector/Vector4.h"

namespace Tallix {

// 4x4 matrix stored row by row; row 3 holds the translation of an affine matrix.
struct cMatrix44 {
    cVector4 m[4];

    static const cMatrix44 identity;

    cMatrix44() = default;
    constexpr cMatrix44(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
                        float m21, float m22, float m23, float m30, float m31, float m32, float m33)
        : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}}
    {
    }
    constexpr cMatrix44(const cVector4& r0, const cVector4& r1, const cVector4& r2, const cVector4& r3) : m{r0, r1, r2, r3} {}

    constexpr cVector4& operator[](int i) { return m[i]; }
    constexpr const cVector4& operator[](int i) const { return m[i]; }

    constexpr cVector4& translation() { return m[3]; }
    constexpr const cVector4& translation() const { return m[3]; }

    // Writes M into the upper-left 3x3 block; the other seven values stay.
    void setUpper33(const cMatrix33& a);
    // Upper-left block becomes M * block.
    void preRotate(const cMatrix33& a);
    // Row 3 becomes row 3 + v * (rows 0 to 2): v is applied before the matrix.
    void preTranslate(const cVector3& v);
    // Gauss-Jordan with partial pivoting; an exactly zero pivot makes the matrix the identity.
    void invertSelf();
    void getInverse(cMatrix44& out) const;
};

inline constexpr cMatrix44 cMatrix44::identity{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                               0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

// Row vector times all four columns.
constexpr cVector4 operator*(const cVector4& v, const cMatrix44& a)
{
    return {v.x * a.m[0].x + v.y * a.m[1].x + v.z * a.m[2].x + v.w * a.m[3].x,
            v.x * a.m[0].y + v.y * a.m[1].y + v.z * a.m[2].y + v.w * a.m[3].y,
            v.x * a.m[0].z + v.y * a.m[1].z + v.z * a.m[2].z + v.w * a.m[3].z,
            v.x * a.m[0].w + v.y * a.m[1].w + v.z * a.m[2].w + v.w * a.m[3].w};
}

// Column vector.
constexpr cVector4 operator*(const cMatrix44& a, const cVector4& v) { return {dot(a.m[0], v), dot(a.m[1], v), dot(a.m[2], v), dot(a.m[3], v)}; }

// (x, y, z, 1) as a row vector, columns 0 to 2 only; no division by w.
constexpr cVector3 operator*(const cVector3& v, const cMatrix44& a)
{
    return {v.x * a.m[0].x + v.y * a.m[1].x + v.z * a.m[2].x + a.m[3].x,
            v.x * a.m[0].y + v.y * a.m[1].y + v.z * a.m[2].y + a.m[3].y,
            v.x * a.m[0].z + v.y * a.m[1].z + v.z * a.m[2].z + a.m[3].z};
}

// (x, y, z, 1) as a column through the top three rows; w dropped.
constexpr cVector3 transformColumn(const cMatrix44& a, const cVector3& v)
{
    return {a.m[0].x * v.x + a.m[0].y * v.y + a.m[0].z * v.z + a.m[0].w,
            a.m[1].x * v.x + a.m[1].y * v.y + a.m[1].z * v.z + a.m[1].w,
            a.m[2].x * v.x + a.m[2].y * v.y + a.m[2].z * v.z + a.m[2].w};
}

// A applied first, then B.
constexpr cMatrix44 operator*(const cMatrix44& a, const cMatrix44& b) { return {a.m[0] * b, a.m[1] * b, a.m[2] * b, a.m[3] * b}; }

// A times M extended to 4x4: columns 0 to 2 of each row become (first three values) * M.
constexpr cMatrix44 operator*(const cMatrix44& a, const cMatrix33& b)
{
    cMatrix44 r = a;
    for (int i = 0; i < 4; ++i) {
        const cVector3 v = cVector3{a.m[i].x, a.m[i].y, a.m[i].z} * b;
        r.m[i] = {v, a.m[i].w};
    }
    return r;
}

// M extended to 4x4 times B: rows 0 to 2 become (row of M) * (rows 0 to 2 of B); row 3 stays.
constexpr cMatrix44 operator*(const cMatrix33& a, const cMatrix44& b)
{
    cMatrix44 r = b;
    for (int i = 0; i < 3; ++i)
        r.m[i] = b.m[0] * a.m[i].x + b.m[1] * a.m[i].y + b.m[2] * a.m[i].z;
    return r;
}

} // namespace Tallix
