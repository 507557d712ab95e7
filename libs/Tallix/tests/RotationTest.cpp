/*
 * Checks the rotation builders of cMatrix33 and the cQuaternion operations against hand-worked
 * cases and against each other. Vectors multiply as rows on the left (v * m), so a matrix product
 * applies its left operand first. A local axis-angle helper builds the reference quaternions,
 * which are compared through fromQuaternion, fromMatrix, slerp, log and exp.
 */
#include "Tallix/Matrix/Matrix33.h"
#include "Tallix/Vector/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Tallix;

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// Compares each component with the same absolute tolerance, so every axis that misses is reported
// on its own.
void expectNear(const cVector3& a, const cVector3& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Compares row by row: a[i] is a cVector3 row, which lets the vector overload do the work.
void expectNear(const cMatrix33& a, const cMatrix33& b, float tol = 1e-5f)
{
    for (int i = 0; i < 3; ++i)
        expectNear(a[i], b[i], tol);
}

void expectNear(const cQuaternion& a, const cQuaternion& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

// Builds the unit quaternion (axis·sin(θ/2), cos(θ/2)) in x, y, z, w order. The axis is normalised
// first, so any length works. For example, axis (0,0,1) with angle 1.2 gives (0, 0, sin 0.6, cos
// 0.6).
cQuaternion axisAngle(const cVector3& axis, float angle)
{
    const cVector3 a = normalise(axis) * std::sin(angle / 2);
    return {a.x, a.y, a.z, std::cos(angle / 2)};
}

} // namespace

// With row vectors, a quarter turn about z takes +x to +y, about x takes +y to +z, and about y
// takes +z to +x. rotationAxis about +z must agree with rotationZ.
TEST(TallixRotation, PositiveAnglesTurnAxesTheLeftHandedWay)
{
    struct Case {
        cMatrix33 m;
        cVector3 from, to;
    };
    const Case cases[] = {
        {cMatrix33{}.rotationZ(pi / 2), {1, 0, 0}, {0, 1, 0}},
        {cMatrix33{}.rotationX(pi / 2), {0, 1, 0}, {0, 0, 1}},
        {cMatrix33{}.rotationY(pi / 2), {0, 0, 1}, {1, 0, 0}},
        {cMatrix33{}.rotationAxis({0, 0, 1}, pi / 2), {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases)
        expectNear(c.from * c.m, c.to);
}

TEST(TallixRotation, CombinedAndAxisBuilders)
{
    cMatrix33 m;
    // Zero angles must give the identity bit for bit, hence EXPECT_EQ rather than a tolerance.
    m.rotationXY(0, 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(m[i][j], cMatrix33::identity[i][j]);
    const float a = 0.4f, b = -1.3f;
    // rotationXY(a, b) must equal rotationX(a) followed by rotationY(b) in row-vector order.
    expectNear(m.rotationXY(a, b), cMatrix33{}.rotationX(a) * cMatrix33{}.rotationY(b));
    expectNear(cMatrix33{}.rotationAxis({1, 0, 0}, a), cMatrix33{}.rotationX(a));
    expectNear(cMatrix33{}.rotationAxis({0, 1, 0}, b), cMatrix33{}.rotationY(b));
}

TEST(TallixRotation, LookBuilders)
{
    cMatrix33 m;
    expectNear(m.lookAlong({0, 0, 1}, {0, 1, 0}), cMatrix33::identity);
    // Looking from a point to itself has no direction and falls back to the identity.
    expectNear(m.lookAt({1, 2, 3}, {1, 2, 3}), cMatrix33::identity);
    // +z maps to the view direction and +x to up x direction.
    const cVector3 dir = normalise({1, 0.5f, 2});
    m.lookAlong(dir * 3, {0, 1, 0});
    expectNear(cVector3{0, 0, 1} * m, dir);
    expectNear(cVector3{1, 0, 0} * m, normalise(cross({0, 1, 0}, dir)));
    // The direction is normalised, so a length of 3 gives the same matrix as the unit direction.
    expectNear(m.lookAlongMatrix(dir * 3, {0, 1, 0}), cMatrix33{}.lookAlong(dir, {0, 1, 0}));
    expectNear(m.lookAlongMatrix({0, 0, 0}, {0, 1, 0}), cMatrix33::identity);
    // A direction parallel to up has a zero cross product with it and also yields the identity.
    expectNear(m.lookAlongMatrix({0, 2, 0}, {0, 1, 0}), cMatrix33::identity);

    // ok starts true, so the check proves that lookAtChecked clears it.
    bool ok = true;
    m.lookAtChecked({0, 0, 0}, {0, 5, 0}, ok);
    EXPECT_FALSE(ok);
    // Looking straight up keeps the x and y rows of the identity and sets the z row to the view
    // direction (0,1,0).
    expectNear(m, {1, 0, 0, 0, 1, 0, 0, 1, 0});
    m.lookAtChecked({0, 0, 0}, {0, 0, 0}, ok);
    EXPECT_FALSE(ok);
    expectNear(m, cMatrix33::identity);
    // A target one unit along dir from the eye gives the same matrix as lookAlong(dir).
    m.lookAtChecked({1, 1, 1}, cVector3{1, 1, 1} + dir, ok);
    EXPECT_TRUE(ok);
    expectNear(m, cMatrix33{}.lookAlong(dir, {0, 1, 0}));
}

TEST(TallixQuaternion, MatchesAxisRotations)
{
    const cVector3 axis = normalise({1, -2, 0.5f});
    const cQuaternion q = axisAngle(axis, 1.1f);
    expectNear(cMatrix33{}.fromQuaternion(q), cMatrix33{}.rotationAxis(axis, 1.1f));
    expectNear(cMatrix33{}.fromQuaternion({0, 0, 0, 1}), cMatrix33::identity);

    // p * q rotates by q first, then by p.
    const cQuaternion p = axisAngle({0, 1, 1}, -0.7f);
    // The quaternion product p * q matches the matrix product M(q) * M(p), because the left matrix
    // acts first.
    expectNear(cMatrix33{}.fromQuaternion(p * q), cMatrix33{}.fromQuaternion(q) * cMatrix33{}.fromQuaternion(p));
}

TEST(TallixQuaternion, FromMatrixInvertsFromQuaternion)
{
    expectNear(cQuaternion{}.fromMatrix(cMatrix33::identity), {0, 0, 0, 1});
    // A half turn about x has w = cos(π/2), which is only near 0 in float, so the tolerance is
    // looser.
    expectNear(cQuaternion{}.fromMatrix(cMatrix33{}.rotationX(pi)), {1, 0, 0, 0}, 1e-4f);

    // All branches: trace positive, and largest diagonal on each axis.
    const cQuaternion cases[] = {
        axisAngle({1, 2, 3}, 0.5f), axisAngle({1, 0.1f, 0.2f}, 3.0f), axisAngle({0.1f, 1, 0.2f}, 2.9f),
        axisAngle({0.2f, 0.1f, 1}, -3.0f), axisAngle({-1, 1, 1}, 2.0f),
    };
    for (const cQuaternion& q : cases) {
        cQuaternion back;
        back.fromMatrix(cMatrix33{}.fromQuaternion(q));
        // q and -q encode the same rotation, so the recovered quaternion is flipped to the
        // hemisphere of q before comparing.
        const float sign = dot(back, q) < 0 ? -1.0f : 1.0f;
        expectNear(back * sign, q, 1e-4f);
    }
}

TEST(TallixQuaternion, SlerpFollowsTheArc)
{
    // Between two rotations about one axis, slerp turns by the interpolated angle.
    const cVector3 axis = normalise({0.3f, 1, -0.2f});
    const cQuaternion a = axisAngle(axis, 0.2f), b = axisAngle(axis, 1.8f);
    for (const float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        // The angle runs from 0.2 to 1.8, so t = 0.5 expects a turn of 1.0. slerpShortest flips -b
        // back and follows the same arc.
        expectNear(slerp(a, b, t), axisAngle(axis, 0.2f + t * 1.6f));
        expectNear(slerpShortest(a, -b, t), axisAngle(axis, 0.2f + t * 1.6f));
    }
    expectNear(slerp(a, a, 0.3f), a);
    // a and -a: the shortest arc stays at a; the plain slerp falls back to lerp through zero.
    for (const float t : {0.0f, 0.3f, 0.5f, 1.0f})
        expectNear(slerpShortest(a, -a, t), a);
    // For a and -a the dot product is -1, and the halfway blend of the two cancels to zero.
    expectNear(slerp(a, -a, 0.5f), {0, 0, 0, 0});
}

TEST(TallixQuaternion, LogAndExp)
{
    expectNear(log({0, 0, 0, 1}), {0, 0, 0, 0});
    // The real part 7 does not scale the result: a zero vector part gives the identity.
    expectNear(exp({0, 0, 0, 7}), {0, 0, 0, 1});
    const cQuaternion q = axisAngle({0, 0, 1}, 1.2f);
    // log gives the half angle times the axis: 1.2 / 2 = 0.6 along z, with w = 0.
    expectNear(log(q), {0, 0, 0.6f, 0});
    expectNear(exp(log(q)), q);
}
