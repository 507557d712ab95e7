#pragma once

#include "Tallix/Vector/Vector3.h"

namespace Tallix {

struct cRay;

// Unit normal (a, b, c); the signed distance of p is n . p + d, positive on the normal's side.
struct cPlane {
    float a, b, c, d;

    cPlane() = default;
    constexpr cPlane(float a_, float b_, float c_, float d_) : a(a_), b(b_), c(c_), d(d_) {}
    constexpr cPlane(const cVector3& n, float d_) : a(n.x), b(n.y), c(n.z), d(d_) {}

    constexpr cVector3 normal() const { return {a, b, c}; }
    constexpr float distance(const cVector3& p) const { return a * p.x + b * p.y + c * p.z + d; }
    // Moves the plane by v.
    constexpr void translate(const cVector3& v) { d -= dot(normal(), v); }
    // Normal (p0 - p1) x (p0 - p2), normalised; (0, 0, 0, 0) for (nearly) collinear points.
    void fromPoints(const cVector3& p0, const cVector3& p1, const cVector3& p2);
    // Parameter t along p1-p2 where the segment crosses the plane; a distance of 0 counts as positive.
    bool intersectSegment(const cVector3& p1, const cVector3& p2, float& t) const;
};

// The line common to two planes: direction n1 x n2 (not normalised), origin on both planes.
// False for parallel planes.
bool intersectPlanes(const cPlane& p1, const cPlane& p2, cRay& line);
// The point common to three planes; false (point untouched) when their normals have rank below 3.
bool intersectThreePlanes(const cPlane& p1, const cPlane& p2, const cPlane& p3, cVector3& point);

} // namespace Tallix
