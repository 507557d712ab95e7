/*
 * Builds camera projection and view matrices in the row-vector layout, keeps the global
 * projection, view and world stacks, and turns their tops into the matrices and camera and light
 * vectors that shaders bind. resetTransforms starts a frame; callers then set stack tops and call
 * computeDerivedMatrices, which reads those tops and derivedMatrices.worldLightDir.
 */
#include "veskrender/Camera.h"

#include <cmath>

using Tallix::cMatrix33;
using Tallix::cMatrix43;
using Tallix::cMatrix44;
using Tallix::cVector3;

MatrixStack projectionStack;
MatrixStack viewStack;
MatrixStack worldStack;
DerivedMatrices derivedMatrices;

cMatrix44 LumCamera::projectionMatrix(int width, int height) const
{
    // aspect is height over width: 800 by 600 gives 0.75.
    const float aspect = static_cast<float>(height) / static_cast<float>(width);
    if (perspective)
        return perspectiveMatrix(fieldOfView, aspect, nearPlane, farPlane);
    return zoomOrthoMatrix(zoom, aspect, nearPlane, farPlane);
}

cMatrix43 LumCamera::viewMatrix() const
{
    return lookAtMatrix(position, forward, up);
}

cMatrix44 LumCamera::viewProjectionMatrix(int width, int height) const
{
    return widenMatrix(viewMatrix()) * projectionMatrix(width, height);
}

cMatrix44 perspectiveMatrix(float fieldOfView, float aspect, float nearPlane, float farPlane)
{
    // Scales x by k·aspect and y by k, so the field of view spans the harmonic mean of width and
    // height; fieldOfView 1 and aspect 0.75 give k ≈ 2.09. Depth becomes q(1 − near/z): 0 at near,
    // 1 at far.
    const float k = 2.0f / (std::tan(fieldOfView / 2.0f) * (1.0f + aspect));
    const float q = farPlane / (farPlane - nearPlane);
    return {k * aspect, 0.0f, 0.0f, 0.0f,
            0.0f, k, 0.0f, 0.0f,
            0.0f, 0.0f, q, 1.0f,
            0.0f, 0.0f, -nearPlane * q, 0.0f};
}

cMatrix44 zoomOrthoMatrix(float zoom, float aspect, float nearPlane, float farPlane)
{
    // Scales x by zoom·(1 + aspect)/2 and y by that over aspect: zoom 0.01 and aspect 0.75 give
    // 0.00875 and about 0.0117. Depth is (z − near)/(far − near).
    const float s = zoom * (1.0f + aspect) / 2.0f;
    const float r = 1.0f / (farPlane - nearPlane);
    return {s, 0.0f, 0.0f, 0.0f,
            0.0f, s / aspect, 0.0f, 0.0f,
            0.0f, 0.0f, r, 0.0f,
            0.0f, 0.0f, -nearPlane * r, 1.0f};
}

cMatrix44 screenOrthoMatrix(float width, float height, float depth)
{
    // x' = 2x/width − 1 and y' = 1 − 2y/height, so x 400 of width 800 lands at 0; z' = 0.5 +
    // 0.5z/depth.
    return {2.0f / width, 0.0f, 0.0f, 0.0f,
            0.0f, -2.0f / height, 0.0f, 0.0f,
            0.0f, 0.0f, 0.5f / depth, 0.0f,
            -1.0f, 1.0f, 0.5f, 1.0f};
}

cMatrix43 lookAtMatrix(const cVector3& position, const cVector3& forward, const cVector3& up)
{
    const cVector3 f = Tallix::normalise(forward);
    const cVector3 u = Tallix::normalise(up);
    // r and then t are rebuilt by cross products, so t is perpendicular to forward even when up is
    // not. The columns r, t, f rotate into view space, and the last row moves the eye to the
    // origin.
    const cVector3 r = Tallix::normalise(Tallix::cross(f, u));
    const cVector3 t = Tallix::normalise(Tallix::cross(r, f));
    return {r.x, t.x, f.x,
            r.y, t.y, f.y,
            r.z, t.z, f.z,
            -Tallix::dot(r, position), -Tallix::dot(t, position), -Tallix::dot(f, position)};
}

cMatrix44 widenMatrix(const cMatrix43& m)
{
    return {m[0].x, m[0].y, m[0].z, 0.0f,
            m[1].x, m[1].y, m[1].z, 0.0f,
            m[2].x, m[2].y, m[2].z, 0.0f,
            m[3].x, m[3].y, m[3].z, 1.0f};
}

MatrixStack::MatrixStack()
{
    reset();
}

void MatrixStack::setTop(const cMatrix44& matrix)
{
    matrices.back() = matrix;
    changed = true;
}

void MatrixStack::reset()
{
    // Every stack keeps at least this one matrix, so top() and setTop always have an entry.
    matrices.assign(1, cMatrix44::identity);
    changed = true;
}

namespace {

// Transposed upper 3x3; computeDerivedMatrices inverts it, giving the inverse transpose that keeps
// normals perpendicular under non-uniform scaling.
cMatrix33 transposedUpper33(const cMatrix44& m)
{
    return {m[0].x, m[1].x, m[2].x,
            m[0].y, m[1].y, m[2].y,
            m[0].z, m[1].z, m[2].z};
}

cVector3 column(const cMatrix44& m, int index)
{
    const auto component = [index](const Tallix::cVector4& row) {
        return index == 0 ? row.x : index == 1 ? row.y : row.z;
    };
    return {component(m[0]), component(m[1]), component(m[2])};
}

cVector3 xyz(const Tallix::cVector4& v) { return {v.x, v.y, v.z}; }

} // namespace

void computeDerivedMatrices()
{
    DerivedMatrices& d = derivedMatrices;
    d.trans = worldStack.top();
    d.view = viewStack.top();
    d.proj = projectionStack.top();
    d.trans.getInverse(d.transInverse);
    d.transViewProj = (d.trans * d.view) * d.proj;
    transposedUpper33(d.trans).getInverse(d.normalTrans);

    const cVector3 viewTranslation = xyz(d.view[3]);
    // The view's upper 3x3 columns are the camera's right, up and front axes, as lookAtMatrix lays
    // them out.
    d.worldCameraRight = column(d.view, 0);
    d.worldCameraUp = column(d.view, 1);
    d.worldCameraFront = column(d.view, 2);
    // Undoes the view translation row through the transposed rotation: for a row (−r·p, −t·p,
    // −f·p) with orthonormal r, t, f this yields p.
    d.worldCameraPos = {-Tallix::dot(viewTranslation, xyz(d.view[0])), -Tallix::dot(viewTranslation, xyz(d.view[1])),
                        -Tallix::dot(viewTranslation, xyz(d.view[2]))};

    // Camera axes and the light direction go into object space through normalTrans and are
    // renormalised; the position goes through the full inverse world matrix.
    d.objectCameraRight = Tallix::normalise(d.normalTrans * d.worldCameraRight);
    d.objectCameraUp = Tallix::normalise(d.normalTrans * d.worldCameraUp);
    d.objectCameraFront = Tallix::normalise(d.normalTrans * d.worldCameraFront);
    d.objectLightDir = Tallix::normalise(d.normalTrans * d.worldLightDir);
    d.objectCameraPos = d.worldCameraPos * d.transInverse;
}

void resetTransforms()
{
    projectionStack.reset();
    viewStack.reset();
    worldStack.reset();
    derivedMatrices.worldLightDir = {0.0f, 0.0f, 0.0f};
}
