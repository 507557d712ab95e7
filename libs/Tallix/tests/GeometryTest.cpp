/*
 * Unit tests for planes, axis-aligned and oriented boxes, closest points on lines and segments,
 * ray and line tests against spheres and boxes, and 2D segment crossing. Each case pins a boundary
 * rule, such as whether touching counts, whether t is clamped, or which value marks a miss. Misses
 * of the ray-distance functions come back as 9e30, so changes to tolerances or comparison signs
 * show up here.
 */
#include "Tallix/Main/Intersect.h"
#include "Tallix/Main/OrientedBox3.h"
#include "Tallix/Main/Plane.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tallix;

namespace {

// Compares each axis against its own absolute tolerance, 1e-5 by default, so a failure names the
// axis that is off.
void expectNear(const cVector3& a, const cVector3& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Half extents of 0.5 give a cube with edges of length 1, centred on the origin.
cOrientedBox3 unitCube() { return {{0, 0, 0}, cMatrix33::identity, {0.5f, 0.5f, 0.5f}}; }

} // namespace

TEST(TallixPlane, FromPointsAndDistance)
{
    cPlane p;
    // Going from x to y counter-clockwise seen from +z, the expected plane is z = 0 with normal
    // +z, compared exactly.
    p.fromPoints({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(p.a, 0);
    EXPECT_EQ(p.b, 0);
    EXPECT_EQ(p.c, 1);
    EXPECT_EQ(p.d, 0);
    // Collinear points are expected to give all four coefficients zero rather than any normal.
    p.fromPoints({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    EXPECT_TRUE(p.a == 0 && p.b == 0 && p.c == 0 && p.d == 0);

    // This is the plane z = 2, so a point at z = 3 lies 1 unit on the normal side; moving the
    // plane up by 1 puts that point on it.
    p.fromPoints({0, 0, 2}, {1, 0, 2}, {0, 1, 2});
    EXPECT_FLOAT_EQ(p.distance({5, 5, 3}), 1);
    p.translate({0, 0, 1});
    EXPECT_FLOAT_EQ(p.distance({5, 5, 3}), 0);
}

TEST(TallixPlane, IntersectSegment)
{
    // Coefficients are (a, b, c, d) of a x + b y + c z + d = 0, so this is y = 0 with normal +y.
    const cPlane ground{0, 1, 0, 0};
    struct Case {
        cVector3 p1, p2;
        bool hit;
        float t;
    };
    // From y = 1 to y = -3 the plane is crossed a quarter of the way along, so t = 1 / 4 = 0.25.
    const Case cases[] = {
        {{0, 1, 0}, {0, -3, 0}, true, 0.25f},
        {{0, 1, 0}, {0, 3, 0}, false, 0},
        {{0, 0, 0}, {0, 2, 0}, false, 0}, // 0 counts as positive
        {{0, 0, 0}, {0, -2, 0}, true, 0},
        {{0, -1, 0}, {0, -1, 0}, false, 0},
    };
    for (const Case& c : cases) {
        // t starts at -1 so that a hit which left t unwritten would fail the check.
        float t = -1;
        EXPECT_EQ(ground.intersectSegment(c.p1, c.p2, t), c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(t, c.t);
        }
    }
}

TEST(TallixPlane, IntersectPlanesGivesALineOnBoth)
{
    // d = -2 means x - 2 = 0, that is, x = 2.
    const cPlane x2{1, 0, 0, -2}; // x = 2
    const cPlane y3{0, 1, 0, -3}; // y = 3
    cRay line;
    ASSERT_TRUE(intersectPlanes(x2, y3, line));
    // With the planes in this order the expected direction is +z, not -z.
    expectNear(line.direction, {0, 0, 1});
    EXPECT_NEAR(x2.distance(line.origin), 0, 1e-6f);
    EXPECT_NEAR(y3.distance(line.origin), 0, 1e-6f);
    // The normal (0, 0.6, 0.8) is unit length; a point three direction-lengths along the line must
    // still lie on both planes.
    const cPlane slanted{0, 0.6f, 0.8f, 1.5f};
    ASSERT_TRUE(intersectPlanes(x2, slanted, line));
    EXPECT_NEAR(x2.distance(line.origin + line.direction * 3), 0, 1e-5f);
    EXPECT_NEAR(slanted.distance(line.origin + line.direction * 3), 0, 1e-5f);
    // x = 2 and x = -5 are parallel, so no line exists.
    EXPECT_FALSE(intersectPlanes(x2, {1, 0, 0, 5}, line));
}

TEST(TallixPlane, IntersectThreePlanes)
{
    cVector3 point{9, 9, 9};
    // The planes are x = 1, y = 2 and z = -3, which meet at (1, 2, -3).
    ASSERT_TRUE(intersectThreePlanes({1, 0, 0, -1}, {0, 1, 0, -2}, {0, 0, 1, 3}, point));
    expectNear(point, {1, 2, -3});
    // The point is reset to a marker so the failing call below can be shown to leave it unwritten.
    point = {9, 9, 9};
    EXPECT_FALSE(intersectThreePlanes({1, 0, 0, -1}, {1, 0, 0, -4}, {0, 0, 1, 3}, point));
    expectNear(point, {9, 9, 9});
}

TEST(TallixBox, GrowCentreAndSphere)
{
    cBox3 box;
    // An empty box holds min 9e30 and max -9e30, so the first grow sets both corners to that
    // point.
    box.setEmpty();
    EXPECT_EQ(box.min.x, 9e30f);
    EXPECT_EQ(box.max.x, -9e30f);
    box.grow({1, 2, 3});
    expectNear(box.min, {1, 2, 3});
    expectNear(box.max, {1, 2, 3});
    // Grow keeps the per-axis minimum and maximum: adding (-1, 5, 3) to (1, 2, 3) gives min (-1,
    // 2, 3), max (1, 5, 3) and centre (0, 3.5, 3).
    box.grow({-1, 5, 3});
    expectNear(box.min, {-1, 2, 3});
    expectNear(box.max, {1, 5, 3});
    expectNear(box.centre(), {0, 3.5f, 3});

    const cSphere s{1, 2, 3, 4};
    EXPECT_EQ(s.radius(), 4);
    EXPECT_EQ(s.radiusSquared(), 16);
}

TEST(TallixOrientedBox, CornersBoundsAndContains)
{
    cOrientedBox3 box;
    // The centre is the midpoint (1, 1, 3) and the half extents are half the size (4, 2, 2).
    box.fromBox({{-1, 0, 2}, {3, 2, 4}});
    expectNear(box.centre, {1, 1, 3});
    expectNear(box.halfExtents, {2, 1, 1});
    cBox3 bounds;
    box.bounds(bounds);
    expectNear(bounds.min, {-1, 0, 2});
    expectNear(bounds.max, {3, 2, 4});

    // Corners 0 to 3 take +y and 4 to 7 take -y; within each group (x, z) runs (-, -), (-, +), (+,
    // +), (+, -).
    const cVector3 expectedOffsets[8] = {{-2, 1, -1}, {-2, 1, 1},  {2, 1, 1},  {2, 1, -1},
                                         {-2, -1, -1}, {-2, -1, 1}, {2, -1, 1}, {2, -1, -1}};
    for (int i = 0; i < 8; ++i) {
        cVector3 offset, corner;
        box.cornerOffset(i, offset);
        box.corner(i, corner);
        expectNear(offset, expectedOffsets[i]);
        expectNear(corner, expectedOffsets[i] + box.centre);
    }
    cVector3 untouched{7, 7, 7};
    // Indices 8 and -1 are out of range and must leave the output untouched.
    box.corner(8, untouched);
    box.cornerOffset(-1, untouched);
    expectNear(untouched, {7, 7, 7});

    struct Case {
        cVector3 p;
        bool inside;
    };
    // Faces are inclusive: x = 3 is the box's maximum and counts as inside, while 3.001 does not.
    const Case cases[] = {{{1, 1, 3}, true}, {{3, 1, 3}, true}, {{3.001f, 1, 3}, false}, {{1, 2, 4}, true}, {{1, 1, 4.5f}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(box.contains(c.p), c.inside);

    // A rotated box: 45 degrees about z.
    cMatrix33 r;
    // Turned 45 degrees, the box with half extents 1 reaches about 1.414 along x; (1, 1, 0)
    // projects 1.414 onto one rotated axis, which is past 1.
    r.rotationZ(0.78539816f);
    const cOrientedBox3 turned{{0, 0, 0}, r, {1, 1, 1}};
    EXPECT_TRUE(turned.contains({1.4f, 0, 0}));
    EXPECT_FALSE(turned.contains({1, 1, 0}));
}

TEST(TallixOrientedBox, GrowToPointAndMerge)
{
    cOrientedBox3 box = unitCube();
    // Only the face that is needed moves: x goes from [-0.5, 0.5] to [-0.5, 2], so the centre is
    // 0.75 and the half extent 1.25.
    box.growToPoint({2, 0, 0});
    expectNear(box.centre, {0.75f, 0, 0});
    expectNear(box.halfExtents, {1.25f, 0.5f, 0.5f});
    // A point already inside leaves the box as it is.
    box.growToPoint({0, 0, 0});
    expectNear(box.halfExtents, {1.25f, 0.5f, 0.5f});
    // The y range becomes [-1.5, 0.5], giving centre -0.5 and half extent 1.
    box.growToPoint({0, -1.5f, 0});
    expectNear(box.centre, {0.75f, -0.5f, 0});
    expectNear(box.halfExtents, {1.25f, 1, 0.5f});

    cOrientedBox3 a = unitCube();
    const cOrientedBox3 b{{3, 0, 0}, cMatrix33::identity, {0.5f, 0.5f, 0.5f}};
    // The merged x range is [-0.5, 3.5], giving centre 1.5 and half extent 2.
    a.merge(b);
    expectNear(a.centre, {1.5f, 0, 0});
    expectNear(a.halfExtents, {2, 0.5f, 0.5f});
    for (int i = 0; i < 8; ++i) {
        cVector3 c;
        b.corner(i, c);
        // Each corner of b is nudged slightly toward a's centre, so a corner lying exactly on a's
        // face is not lost to rounding.
        EXPECT_TRUE(a.contains(c + (a.centre - c) * 1e-5f));
    }
}

TEST(TallixOrientedBox, OverlapTests)
{
    const cOrientedBox3 cube = unitCube();
    const cOrientedBox3 overlapping{{0.9f, 0.9f, 0.9f}, cMatrix33::identity, {0.5f, 0.5f, 0.5f}};
    const cOrientedBox3 far{{5, 0, 0}, cMatrix33::identity, {0.5f, 0.5f, 0.5f}};
    const cOrientedBox3 big{{0, 0, 0}, cMatrix33::identity, {3, 3, 3}};
    // True once any corner of the second box lies inside the first; here only the corner (0.4,
    // 0.4, 0.4) of the overlapping box does.
    EXPECT_TRUE(cornersInside(cube, overlapping));
    EXPECT_FALSE(cornersInside(cube, far));
    EXPECT_FALSE(cornersInside(cube, big)); // corners of the first inside the second are not tested
    EXPECT_TRUE(cornersInside(big, cube));

    struct Case {
        cSphere s;
        bool touches;
    };
    // A sphere at x = 1 with r 0.6 reaches x = 0.4, inside the face at 0.5; with r 0.4 it stops at
    // 0.6. The sphere (0, 0, 2, 1) stops 0.5 short of the top.
    const Case cases[] = {
        {{0, 0, 0, 0.1f}, true}, {{1, 0, 0, 0.6f}, true}, {{1, 0, 0, 0.4f}, false}, {{3, 0, 0, 3}, true}, {{0, 0, 2, 1}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(boxTouchesSphere(cube, c.s), c.touches);
}

TEST(TallixOrientedBox, RayBoxDistance)
{
    const cOrientedBox3 cube = unitCube();
    struct Case {
        cVector3 origin, direction;
        float distance;
    };
    // The direction is the whole segment and the result is a fraction of it: from x = -2 with
    // length 4, the face at -0.5 is 1.5 away, giving 0.375. A start inside gives 0 and a miss
    // gives 9e30.
    const Case cases[] = {
        {{0, 0, 0}, {5, 0, 0}, 0},             // from inside
        {{-2, 0, 0}, {4, 0, 0}, 0.375f},       // enters the -x face
        {{2, 0.2f, 0}, {-4, 0, 0}, 0.375f},    // enters the +x face
        {{-2, 0, 0}, {1, 0, 0}, 9e30f},        // stops short
        {{-2, 3, 0}, {4, 0, 0}, 9e30f},        // passes by
        {{0, -3, 0.2f}, {0, 10, 0}, 0.25f},    // the y faces
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(rayBoxDistance(cube, c.origin, c.direction), c.distance);
}

TEST(TallixLines, ClosestPoints)
{
    cVector3 out;
    // t is measured in direction lengths and is not clamped: dot((3, 1, 0), (2, 0, 0)) / 4 = 1.5,
    // which gives the point (3, 0, 0).
    EXPECT_FLOAT_EQ(closestPointOnLine({0, 0, 0}, {2, 0, 0}, {3, 1, 0}, out), 1.5f);
    expectNear(out, {3, 0, 0});
    // dot((-1, 1, 5), (0, 2, 0)) / 4 = 0.5, so the point is (1, 0, 0) + 0.5 × (0, 2, 0).
    EXPECT_FLOAT_EQ(closestPointOnLine(cRay{{1, 0, 0}, {0, 2, 0}}, {0, 1, 5}, out), 0.5f);
    expectNear(out, {1, 1, 0});

    struct Case {
        cVector3 p;
        float t;
        cVector3 point;
    };
    // The returned t is not clamped (-0.5, 2.5), but the point is clamped to the segment's ends.
    const Case cases[] = {{{-1, 1, 0}, -0.5f, {0, 0, 0}}, {{1, 1, 0}, 0.5f, {1, 0, 0}}, {{5, 1, 0}, 2.5f, {2, 0, 0}}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(closestPointOnSegment({0, 0, 0}, {2, 0, 0}, c.p, out), c.t);
        expectNear(out, c.point);
        EXPECT_FLOAT_EQ(closestPointOnSegment(cRay{{0, 0, 0}, {2, 0, 0}}, c.p, out), c.t);
        expectNear(out, c.point);
    }
}

TEST(TallixLines, Spheres)
{
    const cSphere s{0, 0, 0, 1};
    // The line extends both ways and a tangent line does not count.
    EXPECT_TRUE(lineHitsSphere(s, {{-5, 0.5f, 0}, {1, 0, 0}}));
    EXPECT_TRUE(lineHitsSphere(s, {{5, 0.5f, 0}, {1, 0, 0}})); // behind the origin counts
    EXPECT_FALSE(lineHitsSphere(s, {{-5, 1, 0}, {1, 0, 0}}));  // tangent

    struct Case {
        cVector3 origin, direction;
        float distance;
    };
    // Starting at x = -3 with length 4, the surface at -1 is 2 away, giving 0.5. A direction
    // 0.0001 long is treated as a miss.
    const Case cases[] = {
        {{-3, 0, 0}, {4, 0, 0}, 0.5f},
        {{-3, 0, 0}, {1, 0, 0}, 9e30f},    // stops short
        {{-3, 2, 0}, {6, 0, 0}, 9e30f},    // passes by
        {{-3, 0, 0}, {0, 0, 0.0001f}, 9e30f}, // too short a direction
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(raySphereDistance(s, c.origin, c.direction), c.distance);
    // An origin inside the sphere gives a negative distance.
    EXPECT_LT(raySphereDistance(s, {0.5f, 0, 0}, {2, 0, 0}), 0.0f);
}

TEST(TallixLines, Segments2D)
{
    struct Case {
        cVector2 p1, p2, p3, p4;
        bool crosses;
    };
    // A shared end point counts as crossing, but a collinear overlap does not; the last segment
    // stops at y = -0.1, short of y = 0.
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
        {{0, 0}, {2, 2}, {2, 0}, {0, 2}, true},
        {{0, 0}, {1, 0}, {1, 0}, {1, 1}, true},   // shared end point
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, false},  // collinear overlap
        {{0, 0}, {1, 1}, {2, 0}, {3, 5}, false},
        {{0, 0}, {2, 0}, {0, 1}, {2, 1}, false},  // parallel
        {{0, 0}, {4, 0}, {1, -1}, {1.5f, -0.1f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(segmentsIntersect2D(c.p1, c.p2, c.p3, c.p4), c.crosses);

    // This rectangle spans x 0 to 4 and y 0 to 2, and only segments that cross its outline count.
    const cVector4 rect{0, 0, 4, 2};
    EXPECT_TRUE(rectCrossesSegment(rect, {-1, 1}, {1, 1}));
    EXPECT_TRUE(rectCrossesSegment(rect, {2, 1}, {2, 5}));
    EXPECT_FALSE(rectCrossesSegment(rect, {1, 0.5f}, {3, 1.5f})); // wholly inside
    EXPECT_FALSE(rectCrossesSegment(rect, {-1, 3}, {5, 3}));
}
