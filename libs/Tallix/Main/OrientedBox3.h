#pragma once

#include "Tallix/Main/Shapes.h"
#include "Tallix/Matrix/Matrix33.h"

namespace Tallix {

// Rows of axes are the box's unit axes; halfExtents (ex, ey, ez) along them.
struct cOrientedBox3 {
    cVector3 centre;
    cMatrix33 axes;
    cVector3 halfExtents;

    cOrientedBox3() = default;
    constexpr cOrientedBox3(const cVector3& c, const cMatrix33& a, const cVector3& h) : centre(c), axes(a), halfExtents(h) {}

    void fromBox(const cBox3& box);
    // Corner i (0 to 7) relative to the centre in box axes; other i leave out untouched.
    void cornerOffset(int i, cVector3& out) const;
    // Corner i in world space; other i leave out untouched.
    void corner(int i, cVector3& out) const;
    void bounds(cBox3& out) const;
    // Points on a face are inside.
    bool contains(const cVector3& p) const;
    // This becomes the box enclosing this and other.
    void merge(const cOrientedBox3& other);
    // The smallest box with the same axes holding this box's extent and p.
    void growToPoint(const cVector3& p);
};

// True as soon as one corner of b lies in a (corners of a inside b are not tested).
bool cornersInside(const cOrientedBox3& a, const cOrientedBox3& b);
bool boxTouchesSphere(const cOrientedBox3& box, const cSphere& sphere);
// Parameter (0 to 1) where the segment origin to origin + direction enters the box; 0 from
// inside, 9e30 for a miss.
float rayBoxDistance(const cOrientedBox3& box, const cVector3& origin, const cVector3& direction);

} // namespace Tallix
