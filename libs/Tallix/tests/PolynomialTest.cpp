/*
 * Tests cPolynomial arithmetic, division and trimming, and its root finders: closed-form
 * quadratic, cubic and quartic solvers, a general real-root search checked against numpy fixture
 * roots, root counting over intervals, bisection, and stability tests. The helpers build
 * polynomials from coefficient lists with the constant term first, and sort root arrays before
 * comparing them.
 */
#include "FixtureFile.h"
#include "Tallix/Main/Polynomial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

using namespace Tallix;

namespace {

// Coefficients constant term first.
cPolynomial poly(std::initializer_list<float> c)
{
    // Degree is one less than the number of coefficients.
    cPolynomial p(static_cast<int>(c.size()) - 1);
    int i = 0;
    for (const float v : c)
        p[i++] = v;
    return p;
}

void expectCoefficients(const cPolynomial& p, std::initializer_list<float> c, float tol = 1e-6f)
{
    // The degree must match exactly, so zero leading coefficients still count.
    ASSERT_EQ(p.degree(), static_cast<int>(c.size()) - 1);
    int i = 0;
    for (const float v : c)
        EXPECT_NEAR(p[i++], v, tol);
}

// Solvers return roots in their own order; the cubic below gives 3, 1, 2.
std::vector<float> sorted(const float* roots, int count)
{
    std::vector<float> v(roots, roots + count);
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST(TallixPolynomial, Arithmetic)
{
    const cPolynomial a = poly({1, 1});
    const cPolynomial b = poly({2, 3, 4});
    // A sum takes the larger degree; a - a keeps degree 1 with zero coefficients rather than
    // trimming.
    expectCoefficients(a + b, {3, 4, 4});
    expectCoefficients(b + a, {3, 4, 4});
    expectCoefficients(a - b, {-1, -2, -4});
    expectCoefficients(b - a, {1, 2, 4});
    expectCoefficients(a - a, {0, 0});
    // (1 + x)(2 + 3x + 4x²) = 2 + 5x + 7x² + 4x³.
    expectCoefficients(a * b, {2, 5, 7, 4});
    expectCoefficients(b * 2.0f, {4, 6, 8});
    expectCoefficients(0.5f * b, {1, 1.5f, 2});
    expectCoefficients(-b, {-2, -3, -4});
    expectCoefficients(poly({1, 2, 3}).reversed(), {3, 2, 1});
    expectCoefficients(b.derivative(), {3, 8});
    // The derivative of a constant is the empty polynomial, of degree -1.
    EXPECT_EQ(poly({5}).derivative().degree(), -1);
    // 2 + 3·2 + 4·4 = 24.
    EXPECT_FLOAT_EQ(b.evaluate(2), 24);

    cPolynomial copy(3);
    copy = b;
    // Self-assignment must leave the coefficients intact.
    copy = copy;
    expectCoefficients(copy, {2, 3, 4});
    // The default polynomial has degree -1, evaluates to 0, and makes any product with it empty.
    copy = cPolynomial();
    EXPECT_EQ(copy.degree(), -1);
    EXPECT_EQ(copy.evaluate(3), 0.0f);
    EXPECT_EQ((copy * b).degree(), -1);
}

TEST(TallixPolynomial, DivideAndTrim)
{
    cPolynomial q, r;
    // x² - 1 = (x - 1)(x + 1) with a remainder of degree 0 that equals 0.
    ASSERT_TRUE(poly({-1, 0, 1}).divide(poly({-1, 1}), q, r));
    expectCoefficients(q, {1, 1});
    expectCoefficients(r, {0});
    // A divisor of higher degree gives quotient 0, and the dividend is the remainder.
    ASSERT_TRUE(poly({0, 1}).divide(poly({0, 0, 1}), q, r));
    expectCoefficients(q, {0});
    expectCoefficients(r, {0, 1});
    // Dividing by a constant leaves an empty remainder.
    ASSERT_TRUE(poly({2, 4, 6}).divide(poly({2}), q, r));
    expectCoefficients(q, {1, 2, 3});
    EXPECT_EQ(r.degree(), -1);
    // x³ + 3x² + 5 = (x + 1)(x² + 2x - 2) + 7.
    ASSERT_TRUE(poly({5, 0, 3, 1}).divide(poly({1, 1}), q, r));
    expectCoefficients(q, {-2, 2, 1}, 1e-5f);
    expectCoefficients(r, {7}, 1e-5f);
    // Division by the empty polynomial fails.
    EXPECT_FALSE(poly({1, 2}).divide(cPolynomial(), q, r));

    cPolynomial t = poly({2, 4, 0.0005f});
    // The leading 0.0005 is under 0.001 and is dropped, then (2, 4) is divided by 4 to give (0.5,
    // 1); 2 coefficients are kept.
    EXPECT_EQ(t.trimAndNormalise(0.001f), 2);
    EXPECT_EQ(t.degree(), 1);
    EXPECT_FLOAT_EQ(t[0], 0.5f);
    EXPECT_FLOAT_EQ(t[1], 1.0f);
    cPolynomial tiny = poly({0.0001f, 0.0002f});
    // Both coefficients fall under the threshold, so none are kept.
    EXPECT_EQ(tiny.trimAndNormalise(0.001f), 0);
}

TEST(TallixPolynomialRoots, ClosedForms)
{
    int count = -1;
    float roots[4];
    // (x - 1)² reports its double root twice.
    ASSERT_TRUE(poly({1, -2, 1}).solveQuadratic(count, roots));
    EXPECT_EQ(count, 2);
    EXPECT_FLOAT_EQ(roots[0], 1);
    EXPECT_FLOAT_EQ(roots[1], 1);
    // x² + 1 succeeds but finds no real roots; a degree-3 input is refused.
    ASSERT_TRUE(poly({1, 0, 1}).solveQuadratic(count, roots));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(poly({1, 0, 0, 1}).solveQuadratic(count, roots));
    ASSERT_TRUE(poly({6, -5, 1}).solveQuadratic(count, roots));
    EXPECT_FLOAT_EQ(roots[0], 2);
    EXPECT_FLOAT_EQ(roots[1], 3);

    // (x - 1)(x - 2)(x - 3) gives its roots in the order 3, 1, 2.
    ASSERT_TRUE(poly({-6, 11, -6, 1}).solveCubic(count, roots));
    ASSERT_EQ(count, 3);
    EXPECT_NEAR(roots[0], 3, 1e-4f);
    EXPECT_NEAR(roots[1], 1, 1e-4f);
    EXPECT_NEAR(roots[2], 2, 1e-4f);
    // x³ - 1 has one real root.
    ASSERT_TRUE(poly({-1, 0, 0, 1}).solveCubic(count, roots));
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(roots[0], 1, 1e-5f);
    ASSERT_TRUE(poly({-2, 0, 0, 2}).solveCubic(count, roots)); // made monic first
    EXPECT_NEAR(roots[0], 1, 1e-5f);
    EXPECT_FALSE(poly({1, 1}).solveCubic(count, roots));

    // x⁴ - 5x² + 4 = (x² - 1)(x² - 4).
    ASSERT_TRUE(poly({4, 0, -5, 0, 1}).solveQuartic(count, roots));
    ASSERT_EQ(count, 4);
    const std::vector<float> four = sorted(roots, count);
    const float expected[4] = {-2, -1, 1, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(four[i], expected[i], 1e-4f);
    // x⁴ + x² + 1 has no real roots.
    ASSERT_TRUE(poly({1, 0, 1, 0, 1}).solveQuartic(count, roots));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(poly({1, 0, 1}).solveQuartic(count, roots));
}

TEST(TallixPolynomialRoots, MatchNumpyRoots)
{
    const auto lines = readFixtureLines("roots.txt");
    // Each case takes three lines: degree, coefficients with the constant first, and the sorted
    // real roots.
    ASSERT_EQ(lines.size() % 3, 0u);
    int checked = 0;
    for (size_t l = 0; l < lines.size(); l += 3) {
        const int degree = static_cast<int>(lines[l][0]);
        cPolynomial p(degree);
        for (int i = 0; i <= degree; ++i)
            p[i] = static_cast<float>(lines[l + 1][i]);
        const std::vector<double>& expected = lines[l + 2];
        SCOPED_TRACE("case at line " + std::to_string(l));

        int count = -1;
        float roots[8];
        p.realRoots(count, roots);
        ASSERT_EQ(count, static_cast<int>(expected.size()));
        const std::vector<float> found = sorted(roots, count);
        // The tolerance is relative: 2e-3 × (1 + |root|).
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(found[i], expected[i], 2e-3 * (1 + std::fabs(expected[i])));
        // Over ±9e30 the count must equal the number of roots the search found.
        EXPECT_EQ(p.countRealRoots(-9e30f, 9e30f), count);

        bool solved = false;
        // Other degrees have no closed form and skip this check.
        if (degree == 2)
            solved = p.solveQuadratic(count, roots);
        else if (degree == 3)
            solved = p.solveCubic(count, roots);
        else if (degree == 4)
            solved = p.solveQuartic(count, roots);
        if (solved) {
            ASSERT_EQ(count, static_cast<int>(expected.size()));
            const std::vector<float> closed = sorted(roots, count);
            for (int i = 0; i < count; ++i)
                EXPECT_NEAR(closed[i], expected[i], 2e-3 * (1 + std::fabs(expected[i])));
        }
        ++checked;
    }
    // Fails if the fixture shrinks to a handful of cases.
    EXPECT_GT(checked, 15);
}

TEST(TallixPolynomialRoots, Bisection)
{
    const cPolynomial line = poly({-1, 1});
    float out = 0;
    // x - 1 changes sign on [0, 2]; [2, 3] has no sign change, and on [1, 3] the root at the end
    // point is returned exactly.
    ASSERT_TRUE(line.bisectRoot(0, 2, out));
    EXPECT_NEAR(out, 1, 1e-6f);
    EXPECT_FALSE(line.bisectRoot(2, 3, out));
    ASSERT_TRUE(line.bisectRoot(1, 3, out));
    EXPECT_EQ(out, 1);

    // An interval narrower than 0.000001 takes no halving step and answers its midpoint.
    const cPolynomial sharp = poly({-0.5f, 1000000});
    out = -77;
    ASSERT_TRUE(sharp.bisectRoot(0.0f, 0.0000008f, out));
    EXPECT_FLOAT_EQ(out, 0.0000004f);
}

TEST(TallixPolynomialRoots, RootsInIntervalsAndBounds)
{
    int count = 0;
    float roots[4];
    // x³ - x, with roots -1, 0 and 1, comes back in ascending order.
    poly({0, -1, 0, 1}).realRootsIn(-10, 10, count, roots);
    ASSERT_EQ(count, 3);
    EXPECT_NEAR(roots[0], -1, 1e-5f);
    EXPECT_NEAR(roots[1], 0, 1e-5f);
    EXPECT_NEAR(roots[2], 1, 1e-5f);

    // 1 - 10x has its root at 0.1, and 10 - x at 10.
    poly({1, -10}).realRoots(count, roots);
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(roots[0], 0.1f, 1e-6f);
    poly({10, -1}).realRoots(count, roots);
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(roots[0], 10, 1e-4f);
    EXPECT_FLOAT_EQ(poly({10, -1}).rootBound(), 2.0f);
    EXPECT_FLOAT_EQ(poly({1, -10}).rootBound(), 1.1f);

    // x² - 1 has two roots, x² + 1 none, the zero polynomial gives -1 and a non-zero constant 0;
    // [0, 5] holds only the root 1, and the cubic has 2 and 3 above 1.5.
    EXPECT_EQ(poly({-1, 0, 1}).countRealRoots(-9e30f, 9e30f), 2);
    EXPECT_EQ(poly({1, 0, 1}).countRealRoots(-9e30f, 9e30f), 0);
    EXPECT_EQ(poly({0}).countRealRoots(-9e30f, 9e30f), -1);
    EXPECT_EQ(poly({3}).countRealRoots(-9e30f, 9e30f), 0);
    EXPECT_EQ(poly({-1, 0, 1}).countRealRoots(0, 5), 1);
    EXPECT_EQ(poly({-6, 11, -6, 1}).countRealRoots(1.5f, 9e30f), 2);
}

TEST(TallixPolynomialRoots, Stability)
{
    struct Case {
        cPolynomial p;
        bool stable, antiStable;
    };
    // Stable needs every root to have a negative real part and anti-stable a positive one; x² + 3x
    // + 2 = (x + 1)(x + 2).
    const Case cases[] = {
        {poly({2, 3, 1}), true, false},
        {poly({2, -3, 1}), false, true},
        {poly({6, 11, 6, 1}), true, false},      // roots -1, -2, -3
        {poly({-6, 11, -6, 1}), false, true},    // roots 1, 2, 3
        {poly({2, 1, 1, 1}), false, false},      // a root pair with a positive real part
        {poly({4, 6, 2}), true, false},          // not monic
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.p.isStable(), c.stable);
        EXPECT_EQ(c.p.isAntiStable(), c.antiStable);
    }
    // Solves a x³ + b x = c for a real x: 1 + 3 = 4 at x = 1.
    EXPECT_NEAR(depressedCubicRoot(1, 3, 4), 1.0f, 1e-5f);
    const float x = depressedCubicRoot(2, 5, -7);
    EXPECT_NEAR(2 * x * x * x + 5 * x, -7, 1e-4f);
}
