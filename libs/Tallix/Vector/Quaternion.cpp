/*
 * Implements matrix-to-quaternion conversion, normalisation, log, exp and spherical interpolation;
 * slerp and slerpShortest clamp the dot product into the domain of acos and then share slerpFrom.
 */
#include "Tallix/Vector/Quaternion.h"

#include <cmath>

namespace Tallix {

namespace {

constexpr int nextAxis(int i) { return i == 2 ? 0 : i + 1; }

cQuaternion slerpFrom(const cQuaternion& a, const cQuaternion& b, float d, float t)
{
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    // Near-parallel or opposite inputs make sin(theta) tiny, and dividing by it would blow up, so
    // lerp takes over.
    if (s < 0.00001f)
        return lerp(a, b, t);
    return a * (std::sin((1.0f - t) * theta) / s) + b * (std::sin(t * theta) / s);
}

} // namespace

cQuaternion& cQuaternion::fromMatrix(const cMatrix33& m)
{
    const float trace = m[0][0] + m[1][1] + m[2][2];
    // A positive trace keeps s above 1; the identity gives trace 3, s = 2, w = 1 and x, y, z 0.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        w = s * 0.5f;
        const float h = 0.5f / s;
        x = (m[1][2] - m[2][1]) * h;
        y = (m[2][0] - m[0][2]) * h;
        z = (m[0][1] - m[1][0]) * h;
        return *this;
    }
    // Otherwise the largest diagonal entry picks the component found first; j and k follow
    // cyclically, so i = 2 gives j = 0 and k = 1.
    int i = 0;
    if (m[1][1] > m[0][0])
        i = 1;
    if (m[2][2] > m[i][i])
        i = 2;
    const int j = nextAxis(i);
    const int k = nextAxis(j);
    const float s = std::sqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
    (*this)[i] = s * 0.5f;
    const float h = s != 0.0f ? 0.5f / s : 0.0f;
    w = (m[j][k] - m[k][j]) * h;
    (*this)[j] = (m[i][j] + m[j][i]) * h;
    (*this)[k] = (m[i][k] + m[k][i]) * h;
    return *this;
}

cQuaternion& cQuaternion::normaliseSelf()
{
    const float len = std::sqrt(dot(*this, *this));
    if (len != 0.0f)
        *this = *this * (1.0f / len);
    return *this;
}

cQuaternion log(const cQuaternion& q)
{
    // The identity (w = 1) gives theta 0 and so the zero quaternion; for a unit quaternion the
    // vector part is scaled to length theta.
    const float theta = std::acos(q.w);
    const float s = std::sin(theta);
    if (s > 0.0f) {
        const float f = theta / s;
        return {q.x * f, q.y * f, q.z * f, 0.0f};
    }
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

cQuaternion exp(const cQuaternion& q)
{
    // Inverts log: a vector part of length theta gets length sin(theta), and w becomes cos(theta);
    // zero gives (0, 0, 0, 1).
    const float theta = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (theta > 0.0f) {
        const float f = std::sin(theta) / theta;
        return {q.x * f, q.y * f, q.z * f, std::cos(theta)};
    }
    return {0.0f, 0.0f, 0.0f, std::cos(theta)};
}

cQuaternion slerp(const cQuaternion& a, const cQuaternion& b, float t)
{
    float d = dot(a, b);
    clamp(d, -1.0f, 1.0f);
    return slerpFrom(a, b, d, t);
}

cQuaternion slerpShortest(const cQuaternion& a, const cQuaternion& b, float t)
{
    float d = dot(a, b);
    clamp(d, -1.0f, 1.0f);
    // -b is the same rotation as b, so interpolating toward it with dot -d takes the shorter arc.
    if (d < 0.0f)
        return slerpFrom(a, -b, -d, t);
    return slerpFrom(a, b, d, t);
}

} // namespace Tallix
