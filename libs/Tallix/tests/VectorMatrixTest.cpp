/*
 * Tests the scalar helpers, the vectors, and the 3x3, 4x3 and 4x4 matrices. Results are checked
 * against hand-worked values, and inverses also against expected values read from a fixture file.
 * Vectors multiply as rows on the left, and products apply the left operand first. A plain float
 * Gauss-Jordan reference checks which row getInverse takes as the pivot when two rows tie.
 */
#include "FixtureFile.h"
#include "Tallix/Matrix/Matrix43.h"
#include "Tallix/Matrix/Matrix44.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <utility>
#include <cstdint>

using namespace Tallix;

namespace {

void expectNear(const cVector3& a, const cVector3& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// N is the number of rows and columns compared, and M must support a[i][j].
template <typename M, int N>
void expectMatrixNear(const M& a, const M& b, float tol)
{
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            EXPECT_NEAR(a[i][j], b[i][j], tol) << "element " << i << "," << j;
}

} // namespace

TEST(TallixScalar, UnsetMarkerAndScalarRules)
{
    EXPECT_EQ(std::bit_cast<std::uint32_t>(unsetValue), 0x7E7FFFFFu);
    EXPECT_FLOAT_EQ(unsetValue, 8.5070587e37f);
    // isSet is false at the marker and at unsetLimit but true just below unsetLimit, so the limit
    // is the smallest unset value.
    EXPECT_FALSE(isSet(unsetValue));
    EXPECT_FALSE(isSet(unsetLimit));
    EXPECT_TRUE(isSet(std::nextafter(unsetLimit, 0.0f)));
    cVector3 v{1, 2, 3};
    v.setUnset();
    EXPECT_FALSE(isSet(v.x) || isSet(v.y) || isSet(v.z));

    // sign treats zero as positive.
    EXPECT_EQ(sign(0.0f), 1.0f);
    EXPECT_EQ(sign(-0.5f), -1.0f);
    EXPECT_FLOAT_EQ(lerp(2.0f, 4.0f, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(decayFactor(2.0f, 4.0f), 0.25f);
    // lo > hi: tested against lo first
    float below = -1.0f, above = 9.0f;
    clamp(below, 5.0f, 1.0f);
    clamp(above, 5.0f, 1.0f);
    EXPECT_EQ(below, 5.0f);
    EXPECT_EQ(above, 1.0f);
    int i = 12;
    clamp(i, 0, 10);
    EXPECT_EQ(i, 10);
}

TEST(TallixVector, NormalisationThresholds)
{
    struct Case {
        cVector3 in;
        cVector3 normalised;
        cVector3 normalisedSelf;
    };
    // A length of 1e-6 falls under normalise's threshold and gives zero, while normaliseSelf turns
    // it into (1,0,0) yet leaves the zero vector at zero. (0,3,4) has length 5.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{0.000001f, 0, 0}, {0, 0, 0}, {1, 0, 0}},
        {{0, 3, 4}, {0, 0.6f, 0.8f}, {0, 0.6f, 0.8f}},
    };
    for (const Case& c : cases) {
        expectNear(normalise(c.in), c.normalised);
        cVector3 self = c.in;
        expectNear(self.normaliseSelf(), c.normalisedSelf);
    }
    // A length of 9e-6 is also too short, so inverseLength returns 0 rather than a huge value.
    EXPECT_EQ(cVector3(0.000009f, 0, 0).inverseLength(), 0.0f);
    EXPECT_FLOAT_EQ(cVector3(0, 0, 2).inverseLength(), 0.5f);
}

TEST(TallixVector, ArithmeticAndCross)
{
    const cVector3 a{1, 2, 3}, b{4, 5, 6};
    expectNear(a + b, {5, 7, 9});
    expectNear(a - b, {-3, -3, -3});
    expectNear(-a, {-1, -2, -3});
    expectNear(2.0f * a, a * 2.0f);
    expectNear(a / 2.0f, {0.5f, 1, 1.5f});
    EXPECT_FLOAT_EQ(dot(a, b), 32.0f);
    expectNear(cross(a, b), {-3, 6, -3});
    cVector3 self = a;
    // Crossing a vector with itself in place must still give zero.
    self.cross(self);
    expectNear(self, {0, 0, 0});
    cVector3 s = a, t = b;
    swap(s, t);
    expectNear(s, b);
    expectNear(t, a);
}

TEST(TallixVector, Vector4IsNearIsStrict)
{
    const cVector4 a{1, 2, 3, 4};
    // A difference of 5e-7 counts as near and 1e-6 does not, on x as well as on w.
    EXPECT_TRUE(a.isNear({1.0000005f, 2, 3, 4}));
    EXPECT_FALSE(cVector4(0, 0, 0, 0).isNear({0.000001f, 0, 0, 0}));
    EXPECT_FALSE(cVector4(0, 0, 0, 0).isNear({0, 0, 0, 0.000001f}));
    // The length of (1,1,1,1) is √4 = 2.
    EXPECT_FLOAT_EQ(cVector4(1, 1, 1, 1).length(), 2.0f);
    cVector4 z{0, 0, 0, 0};
    z.normaliseSelf();
    EXPECT_TRUE(z.isNear({0, 0, 0, 0}));
    EXPECT_TRUE(lerp(a, cVector4{3, 2, 1, 0}, 0.5f).isNear({2, 2, 2, 2}));
}

TEST(TallixMatrix, VectorTransformsFollowRowConvention)
{
    const cMatrix33 m{1, 2, 3, 4, 5, 6, 7, 8, 10};
    const cVector3 v{1, 1, 2};
    // The row times the columns gives x = 1 + 4 + 14 = 19, y = 2 + 5 + 16 = 23 and z = 3 + 6 + 20
    // = 29. m * v dots the rows instead: 9, 21 and 35.
    expectNear(v * m, {19, 23, 29});
    expectNear(m * v, {9, 21, 35});
    cVector3 inPlace = v;
    inPlace *= m;
    expectNear(inPlace, v * m);

    const cMatrix43 t{cMatrix33::identity, {10, 20, 30}};
    // The identity rotation plus the translation row (10,20,30) gives (11,21,32).
    expectNear(v * t, {11, 21, 32});

    // v * M44 uses columns 0 to 2 only and never divides by w.
    const cMatrix44 p{1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 2, 3, 4, 9};
    // Row 3 acts as an implicit w = 1: x = 1 + 2 = 3, y = 1 + 3 = 4 and z = 2 + 4 = 6.
    expectNear(v * p, {3, 4, 6});
    // As a column vector with w = 1, each row dots with (1,1,2,1): 1 + 5 = 6, 1 + 6 = 7 and 2 + 7
    // = 9.
    expectNear(transformColumn(p, v), {6, 7, 9});
    const cVector4 row = cVector4{v, 1} * p;
    // The w column of the rows dotted with (1,1,2,1) gives 5 + 6 + 14 + 9 = 34.
    EXPECT_FLOAT_EQ(row.w, 5 + 6 + 14 + 9);
}

TEST(TallixMatrix, ProductsApplyLeftOperandFirst)
{
    cMatrix33 ra, rb;
    ra.rotationX(0.3f);
    rb.rotationZ(-1.1f);
    const cMatrix43 a{ra, {1, -2, 3}};
    const cMatrix43 b{rb, {0.5f, 4, -1}};
    const cVector3 p{0.25f, -3, 2};
    expectNear(p * (a * b), (p * a) * b);
    expectNear(p * (a * rb), (p * a) * rb);
    // Mixing a 3x3 with a 4x3 applies ra, then b's rotation, then b's translation.
    expectNear(p * (ra * b), ((p * ra) * rb) + b.translation());

    const cMatrix44 a4{1, 2, 0, 1, 0, 1, 3, 0, 2, 0, 1, 1, 1, 1, 1, 1};
    const cMatrix44 b4{0, 1, 2, 0, 1, 0, 0, 2, 3, 1, 0, 0, 0, 0, 1, 1};
    const cVector4 q{1, -1, 2, 0.5f};
    const cVector4 lhs = q * (a4 * b4);
    const cVector4 rhs = (q * a4) * b4;
    EXPECT_TRUE(lhs.isNear(rhs));

    // M33 * M44 and M44 * M33 act like the extended 4x4 matrix.
    const cMatrix44 ext{ra[0].x, ra[0].y, ra[0].z, 0, ra[1].x, ra[1].y, ra[1].z, 0, ra[2].x, ra[2].y, ra[2].z, 0, 0, 0, 0, 1};
    expectMatrixNear<cMatrix44, 4>(ra * a4, ext * a4, 1e-5f);
    expectMatrixNear<cMatrix44, 4>(a4 * ra, a4 * ext, 1e-5f);
}

TEST(TallixMatrix, Matrix44BlockOperations)
{
    const cMatrix44 base{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    cMatrix44 m = base;
    m.setUpper33(cMatrix33::identity);
    EXPECT_EQ(m[0].w, 4);
    EXPECT_EQ(m[1].w, 8);
    EXPECT_EQ(m[2].w, 12);
    EXPECT_TRUE(m[3].isNear(base[3]));
    EXPECT_EQ(m[0].x, 1);
    EXPECT_EQ(m[0].y, 0);

    cMatrix33 r;
    r.rotationY(0.7f);
    cMatrix44 rotated = base;
    rotated.preRotate(r);
    // preRotate must match r * base in the upper 3x3 only. It keeps column w of rows 0 to 2, and
    // all of row 3, from base.
    const cMatrix44 expected = r * base;
    expectMatrixNear<cMatrix44, 4>(rotated, {expected[0].x, expected[0].y, expected[0].z, base[0].w, expected[1].x,
                                             expected[1].y, expected[1].z, base[1].w, expected[2].x, expected[2].y,
                                             expected[2].z, base[2].w, base[3].x, base[3].y, base[3].z, base[3].w},
                                   1e-4f);

    // The translation is applied before the matrix.
    cMatrix44 affine = cMatrix44::identity;
    affine.setUpper33(r);
    affine.translation() = {1, 2, 3, 1};
    cMatrix44 moved = affine;
    const cVector3 v{0.5f, -1, 2};
    moved.preTranslate(v);
    const cVector3 p{3, 1, -2};
    expectNear(p * moved, (p + v) * affine);
}

TEST(TallixMatrix, RigidInverseAndTranspose)
{
    cMatrix33 r;
    r.rotationAxis(normalise({1, 2, 3}), 0.8f);
    const cMatrix43 m{r, {4, -5, 6}};
    cMatrix43 inv;
    // r is a pure rotation, so the rigid inverse takes p * m back to p.
    m.getRigidInverse(inv);
    const cVector3 p{1, 2, 3};
    expectNear((p * m) * inv, p);

    cMatrix33 t{1, 2, 3, 4, 5, 6, 7, 8, 9};
    t.transposeSelf();
    expectMatrixNear<cMatrix33, 3>(t, {1, 4, 7, 2, 5, 8, 3, 6, 9}, 0.0f);
    cMatrix33 pre = t;
    pre.preMultiply(r);
    // preMultiply(r) must give exactly r * t, with no tolerance.
    expectMatrixNear<cMatrix33, 3>(pre, r * t, 0.0f);
}

TEST(TallixMatrix, InverseMatchesNumpy)
{
    const auto lines = readFixtureLines("inverse.txt");
    // The fixture holds 24 cases of three lines each: the size n, the input matrix, and its
    // expected inverse.
    ASSERT_EQ(lines.size(), 72u);
    int checked = 0;
    for (size_t l = 0; l + 2 < lines.size() + 1; l += 3) {
        // A leading 3 selects a 3x3 case, and any other value is read as a 4x4.
        const int n = static_cast<int>(lines[l][0]);
        const std::vector<double>& a = lines[l + 1];
        const std::vector<double>& expected = lines[l + 2];
        if (n == 3) {
            cMatrix33 m;
            for (int i = 0; i < 9; ++i)
                m[i / 3][i % 3] = static_cast<float>(a[i]);
            cMatrix33 inv;
            m.getInverse(inv);
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR(inv[i / 3][i % 3], expected[i], 2e-5 * (1 + std::fabs(expected[i])));
        } else {
            cMatrix44 m;
            for (int i = 0; i < 16; ++i)
                m[i / 4][i % 4] = static_cast<float>(a[i]);
            cMatrix44 inv;
            m.getInverse(inv);
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(inv[i / 4][i % 4], expected[i], 2e-5 * (1 + std::fabs(expected[i])));
        }
        ++checked;
    }
    EXPECT_EQ(checked, 24);
}

TEST(TallixMatrix, InverseSingularThresholds)
{
    // cMatrix33: a best pivot of 0.0000005 counts as singular.
    cMatrix33 tiny{0.0000005f, 0, 0, 0, 1, 0, 0, 0, 1};
    // A matrix counted as singular is replaced by the identity.
    tiny.invertSelf();
    expectMatrixNear<cMatrix33, 3>(tiny, cMatrix33::identity, 0.0f);
    cMatrix33 small{0.000002f, 0, 0, 0, 1, 0, 0, 0, 1};
    small.invertSelf();
    // A pivot of 2e-6 passes, and its inverse is 1 / 0.000002 = 500000.
    EXPECT_NEAR(small[0][0], 500000.0f, 1.0f);

    // cMatrix44: only an exact zero pivot is singular.
    cMatrix44 diag{1e-9f, 0, 0, 0, 0, 1e-9f, 0, 0, 0, 0, 1e-9f, 0, 0, 0, 0, 1e-9f};
    diag.invertSelf();
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(diag[i][i], 1e9f);
    cMatrix44 zeroColumn{1, 0, 2, 3, 4, 0, 5, 6, 7, 0, 8, 9, 1, 0, 1, 1};
    zeroColumn.invertSelf();
    // A zero column leaves no pivot at all, and the matrix becomes the identity.
    expectMatrixNear<cMatrix44, 4>(zeroColumn, cMatrix44::identity, 0.0f);
}

namespace {

// Plain float Gauss-Jordan where a tie in pivot magnitude goes to the upper or the lower row.
cMatrix33 referenceInverse(cMatrix33 a, bool preferUpper)
{
    cMatrix33 b = cMatrix33::identity;
    for (int k = 0; k < 3; ++k) {
        int p = k;
        for (int r = k + 1; r < 3; ++r) {
            const float candidate = std::fabs(a[r][k]), current = std::fabs(a[p][k]);
            // With preferUpper false, an equal magnitude moves the pivot to the lower row.
            // Otherwise only a strictly larger magnitude does.
            if (candidate > current || (!preferUpper && candidate == current))
                p = r;
        }
        // Rows are swapped in both a and b so that b keeps tracking the same row operations.
        std::swap(a[p], a[k]);
        std::swap(b[p], b[k]);
        const float inv = 1.0f / a[k][k];
        a[k] *= inv;
        b[k] *= inv;
        for (int i = 0; i < 3; ++i) {
            if (i == k)
                continue;
            const float f = a[i][k];
            a[i] -= a[k] * f;
            b[i] -= b[k] * f;
        }
    }
    return b;
}

// Compares bit patterns, so a single rounding difference, or 0 against -0, makes the matrices
// differ.
bool sameBits(const cMatrix33& a, const cMatrix33& b)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::bit_cast<std::uint32_t>(a[i][j]) != std::bit_cast<std::uint32_t>(b[i][j]))
                return false;
    return true;
}

} // namespace

TEST(TallixMatrix, InversePivotTieKeepsUpperRow)
{
    // Column 0 holds 2 and -2: the two choices differ only by rounding, so search a matrix where
    // they give different bits and check that the upper row was taken.
    std::uint32_t seed = 12345;
    const auto nextValue = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The values run from -3 up to 1999 / 317 − 3 ≈ 3.31.
        return static_cast<float>((seed >> 8) % 2000) / 317.0f - 3.0f;
    };
    int distinguishing = 0;
    for (int attempt = 0; attempt < 2000 && distinguishing < 5; ++attempt) {
        const cMatrix33 m{2, nextValue(), nextValue(), -2, nextValue(), nextValue(), 1, nextValue(), nextValue()};
        const cMatrix33 upper = referenceInverse(m, true);
        // When both tie choices round to the same bits, the matrix cannot show which choice was
        // taken, so it is skipped.
        if (sameBits(upper, referenceInverse(m, false)))
            continue;
        cMatrix33 inv;
        m.getInverse(inv);
        EXPECT_TRUE(sameBits(inv, upper));
        ++distinguishing;
    }
    // Five distinguishing matrices must turn up within 2000 attempts.
    EXPECT_EQ(distinguishing, 5);
}

TEST(TallixMatrix, IdentitySetters)
{
    cMatrix33 a{1, 2, 3, 4, 5, 6, 7, 8, 9};
    a.setIdentity();
    expectMatrixNear<cMatrix33, 3>(a, cMatrix33::identity, 0.0f);
    cMatrix43 b{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    b.setIdentity();
    // setIdentity on a 4x3 also zeroes the translation row.
    expectNear(b.translation(), {0, 0, 0});
    expectNear(b[1], {0, 1, 0});
}
