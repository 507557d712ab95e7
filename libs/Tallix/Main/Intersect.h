#pragma once

#include "Tallix/Main/Shapes.h"
#include "Tallix/Vector/Vector2.h"
#include "Tallix/Vector/Vector4.h"

namespace Tallix {

// Closest point to p on the line through a and b; returns its parameter t (out = a + t (b - a)).
float closestPointOnLine(const cVector3& a, const cVector3& b, const cVector3& p, cVector3& out);
float closestPointOnLine(const cRay& ray, const cVector3& p, cVector3& out);
// As above, out clamped to the segment a-b; the returned t is not clamped.
float closestPointOnSegment(const cVector3& a, const cVector3& b, const cVector3& p, cVector3& out);
float closestPointOnSegment(const cRay& ray, const cVector3& p, cVector3& out);

// The whole line (behind the origin too); the direction must be of unit length.
bool lineHitsSphere(const cSphere& sphere, const cRay& ray);
// Parameter where the segment origin to origin + direction enters the sphere, negative when the
// origin is inside, 9e30 for a miss.
float raySphereDistance(const cSphere& sphere, const cVector3& origin, const cVector3& direction);

// In the (x, y) plane. Segments that only touch at an end point intersect; parallel ones never do.
bool segmentsIntersect2D(const cVector2& p1, const cVector2& p2, const cVector2& p3, const cVector2& p4);
// rect = (minX, minY, maxX, maxY); true when p-q crosses an edge (not when it lies wholly inside).
bool rectCrossesSegment(const cVector4& rect, const cVector2& p, const cVector2& q);

} // namespace Tallix
