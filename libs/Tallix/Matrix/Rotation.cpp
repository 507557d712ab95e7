/*
 * Builds 3x3 rotation and orientation matrices for row vectors, each builder writing all nine
 * entries. The axis builders fill rows from cosines and sines, and fromQuaternion expands a
 * quaternion. The look builders put the unit direction in row 2 and derive rows 0 and 1 by cross
 * products.
 */
#include "Tallix/Matrix/Matrix33.h"
#include "Tallix/Vector/Quaternion.h"

#include <cmath>

namespace Tallix {

cMatrix33& cMatrix33::rotationX(float angle)
{
    // Row 1 is the image of y: at angle pi/2 it is (0, 0, 1), so y maps to z and z to -y.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *this = {1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c};
    return *this;
}

cMatrix33& cMatrix33::rotationY(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *this = {c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c};
    return *this;
}

cMatrix33& cMatrix33::rotationZ(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *this = {c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f};
    return *this;
}

cMatrix33& cMatrix33::rotationXY(float angleX, float angleY)
{
    // The result equals rotationX(angleX) * rotationY(angleY), with X applied first; a zero angle
    // uses exactly 1 and 0 instead of calling cos and sin.
    const float cx = angleX == 0.0f ? 1.0f : std::cos(angleX);
    const float sx = angleX == 0.0f ? 0.0f : std::sin(angleX);
    const float cy = angleY == 0.0f ? 1.0f : std::cos(angleY);
    const float sy = angleY == 0.0f ? 0.0f : std::sin(angleY);
    *this = {cy, 0.0f, -sy, sy * sx, cx, cy * sx, sy * cx, -sx, cy * cx};
    return *this;
}

cMatrix33& cMatrix33::rotationAxis(const cVector3& axis, float angle)
{
    // The axis is used as given, not normalised; for (0, 0, 1) the rows equal those of rotationZ.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    *this = {c + x * x * t,     x * y * t + z * s, x * z * t - y * s, x * y * t - z * s, c + y * y * t,
             y * z * t + x * s, x * z * t + y * s, y * z * t - x * s, c + z * z * t};
    return *this;
}

cMatrix33& cMatrix33::fromQuaternion(const cQuaternion& q)
{
    // q is not normalised here; the quaternion for angle a about z gives row 0 (cos a, sin a, 0),
    // as rotationZ does.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    *this = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w),        2.0f * (x * z - y * w),
             2.0f * (x * y - z * w),        1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w),
             2.0f * (x * z + y * w),        2.0f * (y * z - x * w),        1.0f - 2.0f * (x * x + y * y)};
    return *this;
}

cMatrix33& cMatrix33::lookAlong(const cVector3& dir, const cVector3& up)
{
    const float len = dir.length();
    if (len < 0.000001f) {
        setIdentity();
        return *this;
    }
    m[2] = dir / len;
    m[0] = up;
    // Row 0 becomes up x dir made unit; with up (0, 1, 0) and dir (0, 0, 1), rows 0 and 1 come out
    // as the x and y axes.
    m[0].cross(m[2]).normaliseSelf();
    m[1] = cross(m[2], m[0]);
    return *this;
}

cMatrix33& cMatrix33::lookAt(const cVector3& from, const cVector3& to) { return lookAlong(to - from, {0.0f, 1.0f, 0.0f}); }

cMatrix33& cMatrix33::lookAtChecked(const cVector3& from, const cVector3& to, bool& ok)
{
    const cVector3 d = to - from;
    const float len = d.length();
    if (len < 0.000001f) {
        ok = false;
        setIdentity();
        return *this;
    }
    const cVector3 f = d / len;
    m[2] = f;
    // Within about 0.8 degrees of vertical the horizontal side vector would nearly vanish, so rows
    // 0 and 1 fall back to the x and y axes.
    if (std::fabs(f.y) >= 0.9999f) {
        ok = false;
        m[0] = {1.0f, 0.0f, 0.0f};
        m[1] = {0.0f, 1.0f, 0.0f};
        return *this;
    }
    ok = true;
    // (f.z, 0, -f.x) is (0, 1, 0) x f, so the frame matches lookAt's: f = (0, 0, 1) gives row 0
    // (1, 0, 0) and row 1 (0, 1, 0).
    m[0] = cVector3{f.z, 0.0f, -f.x}.normaliseSelf();
    m[1] = cross(f, m[0]);
    return *this;
}

cMatrix33& cMatrix33::lookAlongMatrix(const cVector3& dir, const cVector3& up)
{
    const float length = dir.length();
    const cVector3 forward = dir * (1.0f / length);
    const cVector3 side = cross(up, forward);
    const float sideLength = side.length();
    // A zero direction or an up vector along it leaves no frame: the identity, as lookAlong gives.
    if (length == 0.0f || sideLength == 0.0f) {
        setIdentity();
        return *this;
    }
    m[2] = forward;
    m[0] = side * (1.0f / sideLength);
    m[1] = cross(m[2], m[0]);
    return *this;
}

} // namespace Tallix
