#pragma once

#include "Tallix/Vector/Vector3.h"

namespace Tallix {

struct cQuaternion;

// 3x3 matrix stored row by row; row i is the image of axis i under row vectors (p' = p * M).
struct cMatrix33 {
    cVector3 m[3];

    static const cMatrix33 identity;

    cMatrix33() = default;
    constexpr cMatrix33(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
        : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}}
    {
    }
    constexpr cMatrix33(const cVector3& r0, const cVector3& r1, const cVector3& r2) : m{r0, r1, r2} {}

    constexpr cVector3& operator[](int i) { return m[i]; }
    constexpr const cVector3& operator[](int i) const { return m[i]; }

    void setIdentity();
    void transposeSelf();
    // this = other * this
    void preMultiply(const cMatrix33& other);
    // Gauss-Jordan with partial pivoting; a pivot below 0.000001 makes the matrix the identity.
    void invertSelf();
    void getInverse(cMatrix33& out) const;

    // Rotation builders: each writes all nine values and returns the matrix. Angles in radians.
    cMatrix33& rotationX(float angle);
    cMatrix33& rotationY(float angle);
    cMatrix33& rotationZ(float angle);
    cMatrix33& rotationXY(float angleX, float angleY);
    cMatrix33& rotationAxis(const cVector3& axis, float angle);
    cMatrix33& fromQuaternion(const cQuaternion& q);
    cMatrix33& lookAlong(const cVector3& dir, const cVector3& up);
    cMatrix33& lookAt(const cVector3& from, const cVector3& to);
    cMatrix33& lookAtChecked(const cVector3& from, const cVector3& to, bool& ok);
    // lookAlong without its small-direction test; the identity when no frame exists.
    cMatrix33& lookAlongMatrix(const cVector3& dir, const cVector3& up);
};

inline constexpr cMatrix33 cMatrix33::identity{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

// Row vector times matrix.
constexpr cVector3 operator*(const cVector3& v, const cMatrix33& a)
{
    return {v.x * a.m[0].x + v.y * a.m[1].x + v.z * a.m[2].x, v.x * a.m[0].y + v.y * a.m[1].y + v.z * a.m[2].y,
            v.x * a.m[0].z + v.y * a.m[1].z + v.z * a.m[2].z};
}

constexpr cVector3& operator*=(cVector3& v, const cMatrix33& a)
{
    v = v * a;
    return v;
}

constexpr void multiply(const cVector3& v, const cMatrix33& a, cVector3& out) { out = v * a; }

// Column vector: x' = m00 x + m01 y + m02 z, and so on.
constexpr cVector3 operator*(const cMatrix33& a, const cVector3& v) { return {dot(a.m[0], v), dot(a.m[1], v), dot(a.m[2], v)}; }

// A applied first, then B.
constexpr cMatrix33 operator*(const cMatrix33& a, const cMatrix33& b) { return {a.m[0] * b, a.m[1] * b, a.m[2] * b}; }

} // namespace Tallix
