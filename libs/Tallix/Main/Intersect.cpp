/*
 * Provides closest-point, sphere and 2D segment tests built from dot products. The closest-point
 * helpers share lineParameter, and raySphereDistance builds on the segment version.
 * segmentsIntersect2D rejects by bounding intervals before solving for the crossing, and
 * rectCrossesSegment runs it against the rectangle's four edges.
 */
#include "Tallix/Main/Intersect.h"

#include <cmath>

namespace Tallix {

namespace {

float lineParameter(const cVector3& a, const cVector3& b, const cVector3& p)
{
    const cVector3 ab = b - a;
    // Projects p onto the line: a = (0,0,0), b = (2,0,0) and p = (1,5,0) give 2 / 4 = 0.5.
    return -dot(a - p, ab) / dot(ab, ab);
}

// lo <= value <= hi with the bounds' order given by the sign of f.
bool withinSigned(float value, float f)
{
    if (f > 0.0f)
        return value >= 0.0f && value <= f;
    return value >= f && value <= 0.0f;
}

// Rejects when the intervals [lo, hi] of segment 1 and of p3-p4 on one axis do not overlap.
bool rangesOverlap(float a1, float a2, float a3, float a4, float bAxis)
{
    const float lo = a1 < a2 ? a1 : a2;
    const float hi = a1 < a2 ? a2 : a1;
    if (bAxis > 0.0f)
        return !(hi < a4 || a3 < lo);
    return !(hi < a3 || a4 < lo);
}

} // namespace

float closestPointOnLine(const cVector3& a, const cVector3& b, const cVector3& p, cVector3& out)
{
    const float t = lineParameter(a, b, p);
    out = a + (b - a) * t;
    return t;
}

float closestPointOnLine(const cRay& ray, const cVector3& p, cVector3& out)
{
    const float t = -dot(ray.origin - p, ray.direction) / dot(ray.direction, ray.direction);
    out = ray.origin + ray.direction * t;
    return t;
}

float closestPointOnSegment(const cVector3& a, const cVector3& b, const cVector3& p, cVector3& out)
{
    const float t = lineParameter(a, b, p);
    if (t <= 0.0f)
        out = a;
    else if (t >= 1.0f)
        out = b;
    else
        out = a + (b - a) * t;
    return t;
}

float closestPointOnSegment(const cRay& ray, const cVector3& p, cVector3& out)
{
    return closestPointOnSegment(ray.origin, ray.origin + ray.direction, p, out);
}

bool lineHitsSphere(const cSphere& sphere, const cRay& ray)
{
    const cVector3 w = ray.origin - sphere.centre();
    const float beta = dot(w, ray.direction);
    // With a unit direction this is the discriminant of t^2 + 2 beta t + (|w|^2 - r^2); the strict
    // test treats a tangent line as a miss.
    return (2.0f * beta) * (2.0f * beta) - 4.0f * (dot(w, w) - sphere.radiusSquared()) > 0.0f;
}

float raySphereDistance(const cSphere& sphere, const cVector3& origin, const cVector3& direction)
{
    const float lengthSquared = direction.lengthSquared();
    // A near-zero direction has no usable length to divide by, so it counts as a miss.
    if (lengthSquared < 0.000001f)
        return farAway;
    const cVector3 centre = sphere.centre();
    cVector3 c;
    closestPointOnSegment(origin, origin + direction, centre, c);
    const float q = (centre - c).lengthSquared();
    const float r2 = sphere.radiusSquared();
    if (q >= r2)
        return farAway;
    // Steps back from the closest point by half the chord, then expresses the distance to the
    // entry point as a fraction of the direction's length.
    const cVector3 entry = c - normalise(direction) * std::sqrt(r2 - q);
    const float result = (entry - origin).length() / std::sqrt(lengthSquared);
    return r2 > (origin - centre).lengthSquared() ? -result : result;
}

bool segmentsIntersect2D(const cVector2& p1, const cVector2& p2, const cVector2& p3, const cVector2& p4)
{
    const cVector2 a{p2.x - p1.x, p2.y - p1.y};
    const cVector2 b{p3.x - p4.x, p3.y - p4.y};
    const cVector2 c{p1.x - p3.x, p1.y - p3.y};
    if (!rangesOverlap(p1.x, p2.x, p3.x, p4.x, b.x) || !rangesOverlap(p1.y, p2.y, p3.y, p4.y, b.y))
        return false;
    // e / f and g / f are the crossing's parameters along the two segments, and withinSigned keeps
    // each in [0, 1] whatever the sign of f. Example: (0,0)-(2,0) against (1,-1)-(1,1) gives f =
    // 4, e = 2 and g = 2, so both are 0.5.
    const float f = a.y * b.x - a.x * b.y;
    const float e = b.y * c.x - b.x * c.y;
    if (!withinSigned(e, f))
        return false;
    const float g = a.x * c.y - a.y * c.x;
    if (!withinSigned(g, f))
        return false;
    // Parallel or collinear segments leave f at 0 and are refused.
    return f != 0.0f;
}

bool rectCrossesSegment(const cVector4& rect, const cVector2& p, const cVector2& q)
{
    const float minX = rect.x, minY = rect.y, maxX = rect.z, maxY = rect.w;
    // Top, bottom, left and right edges.
    const cVector2 edges[4][2] = {{{minX, maxY}, {maxX, maxY}},
                                  {{minX, minY}, {maxX, minY}},
                                  {{minX, minY}, {minX, maxY}},
                                  {{maxX, minY}, {maxX, maxY}}};
    for (const auto& edge : edges)
        if (segmentsIntersect2D(p, q, edge[0], edge[1]))
            return true;
    return false;
}

} // namespace Tallix
