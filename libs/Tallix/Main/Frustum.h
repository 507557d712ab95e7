#pragma once

#include "Tallix/Main/Plane.h"
#include "Tallix/Main/Shapes.h"
#include "Tallix/Matrix/Matrix33.h"

namespace Tallix {

struct cOrientedBox3;

// Six planes with outward normals: a point is inside a plane when its signed distance is <= 0.
// Corner order of eight corners: bit 0 right (+x), bit 1 top (+y), bit 2 far.
class cFrustum {
public:
    enum { farPlane = 0, nearPlane = 1, leftPlane = 2, rightPlane = 3, topPlane = 4, bottomPlane = 5 };

    // Signed distances of the last point or sphere centre tested; a test that stops early leaves
    // the later ones from before.
    cPlane planes[6];
    float distances[6];

    void fromCorners8(const cVector3 (&c)[8]);
    // c: the four far corners (bottom-left, bottom-right, top-left, top-right).
    void fromFarCorners(const cVector3 (&c)[4], const cVector3& eye, float nearDistance);
    // c: four corners of one cross-section; dir a unit view direction. Inside when
    // near <= dir . (p - eye) <= far.
    void fromCorners(const cVector3 (&c)[4], const cVector3& eye, const cVector3& dir, float nearDistance, float farDistance);

    void translate(const cVector3& v);
    void rotate(const cMatrix33& m);

    bool containsPoint(const cVector3& p);
    // False when the sphere lies wholly outside a plane.
    bool touchesSphere(const cSphere& s);
    // 0 outside, 1 wholly inside, 2 crosses near, 3 crosses far, 4 crosses a side.
    int classifySphere(const cSphere& s);
    bool containsBox(const cOrientedBox3& box);

protected:
    // Steps shared with the scaled variant: -1 when not yet decided.
    int classifyOutsideNearFar(const cSphere& s);
};

// A frustum with four extra side planes whose field of view is scaled; classifySphere answers 5
// for a sphere crossing a side plane but inside all four extra ones.
class cScaledFrustum : public cFrustum {
public:
    int scaled = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    cPlane extraPlanes[4];

    void build(const cVector3 (&c)[4], const cVector3& eye, const cVector3& dir, float nearDistance, float farDistance);
    void setScale(float sx, float sy);
    void translate(const cVector3& v);
    void rotate(const cMatrix33& m);
    int classifySphere(const cSphere& s);
};

bool touchesSphere(cFrustum& frustum, const cSphere& s);
int classifySphere(cFrustum& frustum, const cSphere& s);
int classifySphere(cScaledFrustum& frustum, const cSphere& s);

} // namespace Tallix
