/*
 * Represents a box by its centre, a matrix whose rows are its axes, and half extents, and offers
 * corner, containment, merging and ray tests. Corners come from a fixed sign table scaled by the
 * half extents and carried into world space by the axes. Containment projects the offset from the
 * centre onto each axis. merge and growToPoint reshape the box in place, so each works from values
 * read before it overwrites them.
 */
#include "Tallix/Main/OrientedBox3.h"

#include "Tallix/Main/Plane.h"
#include "Tallix/Vector/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace Tallix {

void cOrientedBox3::fromBox(const cBox3& box)
{
    centre = (box.min + box.max) * 0.5f;
    halfExtents = (box.max - box.min) * 0.5f;
    axes = cMatrix33::identity;
}

void cOrientedBox3::cornerOffset(int i, cVector3& out) const
{
    if (i < 0 || i > 7)
        return;
    const float ex = halfExtents.x, ey = halfExtents.y, ez = halfExtents.z;
    static constexpr signed char signs[8][3] = {{-1, 1, -1}, {-1, 1, 1},  {1, 1, 1},  {1, 1, -1},
                                                {-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}};
    out = {signs[i][0] * ex, signs[i][1] * ey, signs[i][2] * ez};
}

void cOrientedBox3::corner(int i, cVector3& out) const
{
    if (i < 0 || i > 7)
        return;
    cVector3 offset;
    cornerOffset(i, offset);
    // The offset is in box axes; multiplying by axes turns it into world space before the centre
    // is added.
    out = offset * axes + centre;
}

void cOrientedBox3::bounds(cBox3& out) const
{
    out.setEmpty();
    for (int i = -1; i <= 1; i += 2)
        for (int j = -1; j <= 1; j += 2)
            for (int k = -1; k <= 1; k += 2)
                out.grow(centre + axes[0] * (i * halfExtents.x) + axes[1] * (j * halfExtents.y) + axes[2] * (k * halfExtents.z));
}

bool cOrientedBox3::contains(const cVector3& p) const
{
    const cVector3 d = p - centre;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(dot(d, axes[i])) > halfExtents[i])
            return false;
    return true;
}

void cOrientedBox3::merge(const cOrientedBox3& other)
{
    // A copy, since centre and axes are overwritten before a's corners are read.
    const cOrientedBox3 a = *this;
    centre = (a.centre + other.centre) / 2.0f;
    cQuaternion qa, qb;
    qa.fromMatrix(a.axes);
    qb.fromMatrix(other.axes);
    // q and -q are the same rotation; flipping qb into the same half makes the normalised sum lie
    // between the two orientations.
    if (dot(qa, qb) < 0.0f)
        qb = -qb;
    cQuaternion q = qa + qb;
    q.normaliseSelf();
    axes.fromQuaternion(q);
    halfExtents = cVector3::zero();
    // Half extents are refit to all sixteen corners on the new axes around the midpoint of the two
    // centres.
    for (const cOrientedBox3* box : {&a, &other})
        for (int c = 0; c < 8; ++c) {
            cVector3 p;
            box->corner(c, p);
            const cVector3 d = p - centre;
            for (int i = 0; i < 3; ++i)
                halfExtents[i] = std::max(halfExtents[i], std::fabs(dot(d, axes[i])));
        }
}

void cOrientedBox3::growToPoint(const cVector3& p)
{
    const cVector3 d = p - centre;
    for (int i = 0; i < 3; ++i) {
        const float s = dot(d, axes[i]);
        if (std::fabs(s) <= halfExtents[i])
            continue;
        // Example: half extent 1 at centre 0 and a point at s = 3 give e = 2 and move the centre
        // by 1, so the span becomes [-1, 3].
        const float e = (halfExtents[i] + std::fabs(s)) / 2.0f;
        centre += axes[i] * (s - sign(s) * e);
        halfExtents[i] = e;
    }
}

bool cornersInside(const cOrientedBox3& a, const cOrientedBox3& b)
{
    for (int i = 0; i < 8; ++i) {
        cVector3 p;
        b.corner(i, p);
        if (a.contains(p))
            return true;
    }
    return false;
}

bool boxTouchesSphere(const cOrientedBox3& box, const cSphere& sphere)
{
    const cVector3 towards = box.centre - sphere.centre();
    if (towards.lengthSquared() <= sphere.radiusSquared())
        return true;
    // Otherwise tests the sphere's surface point nearest the box centre.
    return box.contains(sphere.centre() + normalise(towards) * sphere.r);
}

float rayBoxDistance(const cOrientedBox3& box, const cVector3& origin, const cVector3& direction)
{
    if (box.contains(origin))
        return 0.0f;
    const cVector3 s0 = origin - box.centre;
    const cVector3 s1 = s0 + direction;
    for (int i = 0; i < 3; ++i) {
        cVector3 n = box.axes[i];
        if (dot(n, direction) > 0.0f)
            n = -n;
        const cPlane face{n, -box.halfExtents[i]};
        float t = 0.0f;
        if (!face.intersectSegment(s0, s1, t) || t < 0.0f)
            continue;
        const cVector3 h = s0 + direction * t;
        const int j = (i + 1) % 3;
        const int k = (i + 2) % 3;
        // The hit must lie within the two other extents, with a 1e-6 margin for points on an edge.
        if (std::fabs(dot(h, box.axes[j])) <= box.halfExtents[j] + 0.000001f &&
            std::fabs(dot(h, box.axes[k])) <= box.halfExtents[k] + 0.000001f)
            return t > 1.0f ? farAway : t;
    }
    return farAway;
}

} // namespace Tallix
