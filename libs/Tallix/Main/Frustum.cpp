/*
 * Builds a six-plane view volume from corner points and tests points, spheres and oriented boxes
 * against it. Each test writes the signed distance to every plane it visits into distances. The
 * sphere classification reads those values after touchesSphere, which returns true only once it
 * has written all six. cScaledFrustum adds four side planes pushed along the view direction.
 * setScale has to be called before build, since build creates those planes only while scaled is
 * set, and translate and rotate move them only then.
 */
#include "Tallix/Main/Frustum.h"

#include "Tallix/Main/OrientedBox3.h"

namespace Tallix {

namespace {

void translatePlanes(cPlane* planes, int n, const cVector3& v)
{
    for (int i = 0; i < n; ++i)
        planes[i].translate(v);
}

void rotatePlanes(cPlane* planes, int n, const cMatrix33& m)
{
    // Each normal is turned by m while its offset d is kept.
    for (int i = 0; i < n; ++i)
        planes[i] = {planes[i].normal() * m, planes[i].d};
}

void sidePlanes(cPlane* side, const cVector3 (&c)[4], const cVector3& eye, const cVector3& offX, const cVector3& offY)
{
    // Left, right, top and bottom in the planes order; offX moves the points of the left and right
    // planes and offY those of the top and bottom ones.
    side[0].fromPoints(c[0] + offX, c[2] + offX, eye);
    side[1].fromPoints(c[3] + offX, c[1] + offX, eye);
    side[2].fromPoints(c[2] + offY, c[3] + offY, eye);
    side[3].fromPoints(c[1] + offY, c[0] + offY, eye);
}

} // namespace

void cFrustum::fromCorners8(const cVector3 (&c)[8])
{
    planes[nearPlane].fromPoints(c[2], c[3], c[1]);
    planes[farPlane].fromPoints(c[7], c[6], c[4]);
    planes[leftPlane].fromPoints(c[4], c[6], c[2]);
    planes[rightPlane].fromPoints(c[3], c[7], c[5]);
    planes[topPlane].fromPoints(c[2], c[6], c[7]);
    planes[bottomPlane].fromPoints(c[1], c[5], c[4]);
}

void cFrustum::fromFarCorners(const cVector3 (&c)[4], const cVector3& eye, float nearDistance)
{
    planes[farPlane].fromPoints(c[3], c[2], c[0]);
    const cVector3 n = planes[farPlane].normal();
    // The near plane faces opposite the far plane and is built as in fromCorners, with the far
    // normal in place of dir.
    planes[nearPlane] = {-n, dot(n, eye) + nearDistance};
    sidePlanes(&planes[leftPlane], c, eye, cVector3::zero(), cVector3::zero());
}

void cFrustum::fromCorners(const cVector3 (&c)[4], const cVector3& eye, const cVector3& dir, float nearDistance,
                           float farDistance)
{
    sidePlanes(&planes[leftPlane], c, eye, cVector3::zero(), cVector3::zero());
    planes[nearPlane] = {-dir, dot(dir, eye) + nearDistance};
    planes[farPlane] = {dir, -dot(dir, eye) - farDistance};
}

void cFrustum::translate(const cVector3& v) { translatePlanes(planes, 6, v); }

void cFrustum::rotate(const cMatrix33& m) { rotatePlanes(planes, 6, m); }

bool cFrustum::containsPoint(const cVector3& p)
{
    for (int i = 0; i < 6; ++i) {
        distances[i] = planes[i].distance(p);
        if (distances[i] > 0.0f)
            return false;
    }
    return true;
}

bool cFrustum::touchesSphere(const cSphere& s)
{
    for (int i = 0; i < 6; ++i) {
        distances[i] = planes[i].distance(s.centre());
        if (distances[i] >= s.r)
            return false;
    }
    return true;
}

int cFrustum::classifyOutsideNearFar(const cSphere& s)
{
    if (!touchesSphere(s))
        return 0;
    // Near is tested before far, so a sphere crossing both answers 2.
    if (distances[nearPlane] > -s.r)
        return 2;
    if (distances[farPlane] > -s.r)
        return 3;
    return -1;
}

int cFrustum::classifySphere(const cSphere& s)
{
    const int early = classifyOutsideNearFar(s);
    if (early >= 0)
        return early;
    // A sphere that clears every side plane here also clears near and far, so it is wholly inside.
    for (int i = leftPlane; i <= bottomPlane; ++i)
        if (distances[i] > -s.r)
            return 4;
    return 1;
}

bool cFrustum::containsBox(const cOrientedBox3& box)
{
    for (int i = 0; i < 8; ++i) {
        cVector3 p;
        box.corner(i, p);
        // Stops at the first corner outside; distances then hold that corner's values.
        if (!containsPoint(p))
            return false;
    }
    return true;
}

void cScaledFrustum::build(const cVector3 (&c)[4], const cVector3& eye, const cVector3& dir, float nearDistance,
                           float farDistance)
{
    fromCorners(c, eye, dir, nearDistance, farDistance);
    if (!scaled)
        return;
    // With scaleX 0.5 the offset is dir times 1, moving the points of the left and right extra
    // planes one unit along the view direction.
    const cVector3 offX = dir * (1.0f / scaleX - 1.0f);
    const cVector3 offY = dir * (1.0f / scaleY - 1.0f);
    sidePlanes(extraPlanes, c, eye, offX, offY);
}

void cScaledFrustum::setScale(float sx, float sy)
{
    scaleX = sx;
    scaleY = sy;
    scaled = sx != 1.0f || sy != 1.0f;
}

void cScaledFrustum::translate(const cVector3& v)
{
    cFrustum::translate(v);
    if (scaled)
        translatePlanes(extraPlanes, 4, v);
}

void cScaledFrustum::rotate(const cMatrix33& m)
{
    cFrustum::rotate(m);
    if (scaled)
        rotatePlanes(extraPlanes, 4, m);
}

// The extra plane distances are computed here and are not kept in distances.
int cScaledFrustum::classifySphere(const cSphere& s)
{
    if (!scaled)
        return cFrustum::classifySphere(s);
    const int early = classifyOutsideNearFar(s);
    if (early >= 0)
        return early;
    bool inside = true;
    for (int i = leftPlane; i <= bottomPlane; ++i)
        if (distances[i] > -s.r)
            inside = false;
    if (inside)
        return 1;
    for (const cPlane& plane : extraPlanes)
        if (plane.distance(s.centre()) > -s.r)
            return 4;
    return 5;
}

bool touchesSphere(cFrustum& frustum, const cSphere& s) { return frustum.touchesSphere(s); }

int classifySphere(cFrustum& frustum, const cSphere& s) { return frustum.classifySphere(s); }

int classifySphere(cScaledFrustum& frustum, const cSphere& s) { return frustum.classifySphere(s); }

} // namespace Tallix
