/*
 * Plane construction and intersection: fromPoints turns three points into a unit-normal plane, and
 * intersectSegment interpolates between the signed distances of the segment's ends.
 * intersectPlanes solves the two plane equations in closed form, and intersectThreePlanes passes a
 * 3 x 3 system to solveFullPivot.
 */
#include "Tallix/Main/Plane.h"

#include "Tallix/Main/Shapes.h"
#include "Tallix/Matrix/MatrixMN.h"

#include <cmath>

namespace Tallix {

void cPlane::fromPoints(const cVector3& p0, const cVector3& p1, const cVector3& p2)
{
    cVector3 n = cross(p0 - p1, p0 - p2);
    const float len = n.length();
    // Nearly collinear points give a near-zero cross product with no usable direction, hence the
    // zero plane.
    if (len < 0.000001f) {
        *this = {0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    n.normaliseSelf();
    *this = {n, -dot(n, p0)};
}

bool cPlane::intersectSegment(const cVector3& p1, const cVector3& p2, float& t) const
{
    const float f = distance(p1);
    const float h = distance(p2);
    // Ends of the same sign do not cross; the second test keeps t from dividing by a tiny
    // difference.
    if (sign(f) == sign(h) || std::fabs(h - f) < 0.000001f)
        return false;
    // For f = 2 and h = -2, t = 2 / 4 = 0.5, the midpoint.
    t = f / (f - h);
    return true;
}

bool intersectPlanes(const cPlane& p1, const cPlane& p2, cRay& line)
{
    const cVector3 u = p1.normal();
    const cVector3 v = p2.normal();
    // Points of a plane satisfy n . p = -d.
    const float e = -p1.d;
    const float f = -p2.d;
    const float k = dot(u, v);
    const float uu = dot(u, u);
    const float vv = dot(v, v);
    const float det = uu * vv - k * k;
    if (std::fabs(det) < 0.000001f)
        return false;
    line.direction = cross(u, v);
    const float g = (vv * e - k * f) / det;
    const float h = (uu * f - k * e) / det;
    // g and h make u . origin = e and v . origin = f, so the origin lies on both planes.
    line.origin = u * g + v * h;
    return true;
}

bool intersectThreePlanes(const cPlane& p1, const cPlane& p2, const cPlane& p3, cVector3& point)
{
    cMatrixMN a(3, 3);
    cVectorN<float> b(3), work(3), x(3);
    cVectorN<int> rowPerm(3), colPerm(3);
    if (a.capacity() < 9 || b.capacity() < 3 || work.capacity() < 3 || x.capacity() < 3 || rowPerm.capacity() < 3 ||
        colPerm.capacity() < 3)
        return false;
    const cPlane* planes[3] = {&p1, &p2, &p3};
    for (int i = 0; i < 3; ++i) {
        a(i, 0) = planes[i]->a;
        a(i, 1) = planes[i]->b;
        a(i, 2) = planes[i]->c;
        b[i] = -planes[i]->d;
    }
    if (solveFullPivot(a, b, 0.0f, 0.0001f, rowPerm, colPerm, work, x) < 3)
        return false;
    point = {x[0], x[1], x[2]};
    return true;
}

} // namespace Tallix
