#include "Tallix/Main/Frustum.h"
#include "Tallix/Main/OrientedBox3.h"

#include <gtest/gtest.h>

using namespace Tallix;

namespace {

// Eye at the origin looking along +z, corners one unit ahead: a 90-degree view.
const cVector3 nearCorners[4] = {{-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};

cFrustum standardFrustum()
{
    cFrustum f;
    f.fromCorners(nearCorners, {0, 0, 0}, {0, 0, 1}, 1, 10);
    return f;
}

} // namespace

TEST(TallixFrustum, FromCornersContainsPoints)
{
    cFrustum f = standardFrustum();
    struct Case {
        cVector3 p;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0, 5}, true}, {{0, 0, 0.5f}, false}, {{0, 0, 11}, false}, {{6, 0, 5}, false},
        {{0, 0, 1}, true},  // exactly on the near plane
        {{5, 5, 5}, true},  // on two side planes
        {{0, 0, 10}, true}, // on the far plane
        {{-5.1f, 0, 5}, false}, {{0, 5.1f, 5}, false}, {{0, -5.1f, 5}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.containsPoint(c.p), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST(TallixFrustum, AllConstructionsAgree)
{
    const cFrustum byCorners = standardFrustum();
    cVector3 eight[8];
    for (int i = 0; i < 8; ++i) {
        const float depth = i & 4 ? 10.0f : 1.0f;
        eight[i] = {(i & 1 ? 1.0f : -1.0f) * depth, (i & 2 ? 1.0f : -1.0f) * depth, depth};
    }
    cFrustum byEight;
    byEight.fromCorners8(eight);
    const cVector3 farCorners[4] = {eight[4], eight[5], eight[6], eight[7]};
    cFrustum byFar;
    byFar.fromFarCorners(farCorners, {0, 0, 0}, 1);
    for (int i = 0; i < 6; ++i)
        for (const cFrustum* f : {&byEight, &byFar}) {
            EXPECT_NEAR(f->planes[i].a, byCorners.planes[i].a, 1e-5f) << "plane " << i;
            EXPECT_NEAR(f->planes[i].b, byCorners.planes[i].b, 1e-5f) << "plane " << i;
            EXPECT_NEAR(f->planes[i].c, byCorners.planes[i].c, 1e-5f) << "plane " << i;
            EXPECT_NEAR(f->planes[i].d, byCorners.planes[i].d, 1e-5f) << "plane " << i;
        }
}

TEST(TallixFrustum, DistancesOfAnEarlyStopStay)
{
    cFrustum f = standardFrustum();
    ASSERT_TRUE(f.containsPoint({0, 0, 5}));
    float before[6];
    for (int i = 0; i < 6; ++i)
        before[i] = f.distances[i];
    EXPECT_FALSE(f.containsPoint({-8, 0, 5})); // outside plane 2 (left)
    EXPECT_NE(f.distances[2], before[2]);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(f.distances[i], before[i]);
}

TEST(TallixFrustum, SphereTests)
{
    cFrustum f = standardFrustum();
    struct Case {
        cSphere s;
        bool touches;
        int classification;
    };
    const Case cases[] = {
        {{0, 0, 5, 1}, true, 1},
        {{0, 0, 12, 2}, false, 0},      // distance exactly r outside the far plane
        {{0, 0, 0, 1}, false, 0},       // distance exactly r outside the near plane
        {{0, 0, 1, 0.5f}, true, 2},     // centre on the near plane
        {{0, 0, 1, 20}, true, 2},       // crosses near and far: near wins
        {{0, 0, 9.5f, 1}, true, 3},
        {{4.5f, 0, 5, 1}, true, 4},
        {{0, 0, 30, 1}, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(touchesSphere(f, c.s), c.touches);
        EXPECT_EQ(classifySphere(f, c.s), c.classification);
    }
}

TEST(TallixFrustum, ScaledFrustumSplitsSideCrossings)
{
    cScaledFrustum scaled;
    scaled.setScale(1, 1);
    EXPECT_EQ(scaled.scaled, 0);
    scaled.build(nearCorners, {0, 0, 0}, {0, 0, 1}, 1, 10);
    cFrustum plain = standardFrustum();
    const cSphere probes[] = {{0, 0, 5, 1}, {4.5f, 0, 5, 1}, {0, 0, 9.5f, 1}, {0, 0, 30, 1}, {5.5f, 0, 5, 1}};
    for (const cSphere& s : probes)
        EXPECT_EQ(classifySphere(scaled, s), plain.classifySphere(s));

    // Scale 2 widens the extra planes to twice the half-angle tangent: x = +-2z.
    scaled.setScale(2, 2);
    EXPECT_EQ(scaled.scaled, 1);
    scaled.build(nearCorners, {0, 0, 0}, {0, 0, 1}, 1, 10);
    EXPECT_NEAR(scaled.extraPlanes[0].distance({-10, 0, 5}), 0, 1e-5f);
    EXPECT_EQ(classifySphere(scaled, {0, 0, 5, 1}), 1);
    EXPECT_EQ(classifySphere(scaled, {4.5f, 0, 5, 1}), 5);  // crosses the side, inside the wide planes
    EXPECT_EQ(classifySphere(scaled, {4.5f, 0, 5, 3}), 4);  // crosses a wide plane too
    EXPECT_EQ(classifySphere(scaled, {0, 0, 1, 0.5f}), 2);

    // Moving and turning the frustum moves the extra planes along.
    cMatrix33 r;
    r.rotationY(1.5707964f);
    scaled.rotate(r);
    scaled.translate({100, 0, 0});
    const cVector3 moved = cVector3{4.5f, 0, 5} * r + cVector3{100, 0, 0};
    EXPECT_EQ(classifySphere(scaled, {moved, 1}), 5);
}

TEST(TallixFrustum, ContainsBoxAndMoves)
{
    cFrustum f = standardFrustum();
    const cOrientedBox3 inside{{0, 0, 5}, cMatrix33::identity, {1, 1, 1}};
    const cOrientedBox3 crossing{{0, 0, 1}, cMatrix33::identity, {0.5f, 0.5f, 0.5f}};
    EXPECT_TRUE(f.containsBox(inside));
    EXPECT_FALSE(f.containsBox(crossing));

    f.translate({0, 0, 20});
    EXPECT_TRUE(f.containsPoint({0, 0, 25}));
    EXPECT_FALSE(f.containsPoint({0, 0, 5}));
    cFrustum turned = standardFrustum();
    cMatrix33 r;
    r.rotationY(1.5707964f); // +z turns to +x
    turned.rotate(r);
    EXPECT_TRUE(turned.containsPoint({5, 0, 0}));
    EXPECT_FALSE(turned.containsPoint({0, 0, 5}));
}
