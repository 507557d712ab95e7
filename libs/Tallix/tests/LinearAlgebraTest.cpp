/*
 * Tests the dense linear algebra: storage rules of cVectorN and cMatrixMN, full-pivot solving
 * checked against numpy fixtures and against hand cases for pivot order, rank and zero right-hand
 * sides, and conjugate gradient on random symmetric positive definite systems. Solver bundles the
 * scratch vectors that solveFullPivot needs, so each case only loads numbers and reads x.
 */
#include "FixtureFile.h"
#include "Tallix/Matrix/MatrixMN.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace Tallix;

namespace {

// Workspace for solveFullPivot on n x n systems.
struct Solver {
    explicit Solver(int n) : a(n, n), b(n), rowPerm(n), colPerm(n), work(n), x(n) {}

    // The matrix is flat and row-major with n × n entries, and the right-hand side has n entries;
    // both are narrowed from double to float.
    void load(const std::vector<double>& matrix, const std::vector<double>& rhs)
    {
        const int n = a.rows();
        for (int i = 0; i < n; ++i) {
            b[i] = static_cast<float>(rhs[i]);
            for (int j = 0; j < n; ++j)
                a(i, j) = static_cast<float>(matrix[i * n + j]);
        }
    }
    // Returns the number of pivots taken, which is n for a full-rank system.
    int solve(float rhsTolerance, float pivotTolerance)
    {
        return solveFullPivot(a, b, rhsTolerance, pivotTolerance, rowPerm, colPerm, work, x);
    }

    cMatrixMN a;
    cVectorN<float> b;
    cVectorN<int> rowPerm, colPerm;
    cVectorN<float> work, x;
};

} // namespace

TEST(TallixVectorN, StorageRules)
{
    cVectorN<float> none(0);
    EXPECT_EQ(none.size(), 0);
    EXPECT_EQ(none.capacity(), 0);
    cVectorN<int> negative(-3);
    // A negative size is kept as given, with no storage.
    EXPECT_EQ(negative.size(), -3);
    EXPECT_EQ(negative.capacity(), 0);

    cVectorN<float> v(4);
    v.fill(2.5f);
    // A request below the capacity keeps the data; growing to 40 takes fresh storage but keeps the
    // size at 4.
    v.reserve(3);
    EXPECT_EQ(v.capacity(), 4);
    EXPECT_EQ(v[3], 2.5f);
    v.reserve(40);
    EXPECT_EQ(v.capacity(), 40);
    EXPECT_EQ(v.size(), 4);

    cVectorN<float> a(3), b(3);
    a[0] = 1, a[1] = 2, a[2] = 3;
    b.copyFrom(a);
    // 1·1 + 2·2 + 3·3 = 14.
    EXPECT_EQ(dot(a, b), 14.0f);
    // out aliases y here: a[2] = 3 + 2 × 3 = 9.
    addScaled(a, 2.0f, b, a);
    EXPECT_EQ(a[2], 9.0f);

    cMatrixMN m(2, 3);
    // Capacity counts elements, rows × cols = 6; (1, 5) needs 5 and keeps the storage, while (4,
    // 4) needs 16.
    EXPECT_EQ(m.capacity(), 6);
    m.reserve(1, 5);
    EXPECT_EQ(m.capacity(), 6);
    m.reserve(4, 4);
    EXPECT_EQ(m.capacity(), 16);
    EXPECT_EQ(m.rows(), 2);
    // An element count past int is refused rather than wrapped.
    cMatrixMN huge(1 << 20, 1 << 20);
    // 2^20 × 2^20 = 2^40 elements, which is past the int range.
    EXPECT_EQ(huge.capacity(), 0);
}

TEST(TallixSolve, MatchesNumpyOnFullRankSystems)
{
    const auto lines = readFixtureLines("solve.txt");
    // Each system takes four lines (size, matrix, right-hand side, expected x), so 72 lines hold
    // 18 systems.
    ASSERT_EQ(lines.size(), 72u);
    for (size_t l = 0; l < lines.size(); l += 4) {
        const int n = static_cast<int>(lines[l][0]);
        Solver s(n);
        s.load(lines[l + 1], lines[l + 2]);
        ASSERT_EQ(s.solve(0.0f, 0.0001f), n);
        // The tolerance scales with the size of each expected value: 1e-4 × (1 + |x|).
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(s.x[i], lines[l + 3][i], 1e-4 * (1 + std::fabs(lines[l + 3][i]))) << "n " << n << " i " << i;
    }
}

TEST(TallixSolve, PivotOrderAndRank)
{
    // Identity with b = (1, 2, 3): rows are taken largest b first.
    Solver identity(3);
    // Rows are pivoted largest b first, so row 2, with b = 3, is taken first.
    identity.load({1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 2, 3});
    EXPECT_EQ(identity.solve(0.0f, 0.0001f), 3);
    EXPECT_EQ(identity.rowPerm[0], 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(identity.x[i], static_cast<float>(i + 1));

    // Two equal rows: rank 2, and the never-pivoted column gets 0.
    Solver twin(3);
    // Rows 0 and 1 are equal, so only two pivots are found; colPerm[2] names the column that was
    // never pivoted, and its x is 0.
    twin.load({1, 2, 3, 1, 2, 3, 0, 1, 4}, {1, 1, 1});
    EXPECT_EQ(twin.solve(0.0f, 0.0001f), 2);
    const int unpivoted = twin.colPerm[2];
    EXPECT_EQ(twin.x[unpivoted], 0.0f);
    // The basic solution satisfies the system.
    const float rows[2][3] = {{1, 2, 3}, {0, 1, 4}};
    for (const auto& row : rows)
        EXPECT_NEAR(row[0] * twin.x[0] + row[1] * twin.x[1] + row[2] * twin.x[2], 1.0f, 1e-5f);

    // Zero right-hand side: tolerance 0 goes on, a positive one stops at once leaving x alone.
    Solver zero(2);
    zero.load({2, 1, 1, 3}, {0, 0});
    zero.x[0] = zero.x[1] = 7.0f;
    // With tolerance 0, a zero right-hand side is still solved to x = 0; with 0.5 the solve
    // returns 0 pivots at once and leaves the 7s alone.
    EXPECT_EQ(zero.solve(0.0f, 0.0001f), 2);
    EXPECT_EQ(zero.x[0], 0.0f);
    Solver stop(2);
    stop.load({2, 1, 1, 3}, {0, 0});
    stop.x[0] = stop.x[1] = 7.0f;
    EXPECT_EQ(stop.solve(0.5f, 0.0001f), 0);
    EXPECT_EQ(stop.x[0], 7.0f);
    EXPECT_EQ(stop.x[1], 7.0f);
}

TEST(TallixConjugateGradient, ConvergesOnRandomSpdSystems)
{
    std::uint32_t seed = 99;
    const auto random = [&seed] {
        // A linear congruential step; the top 24 bits, divided by 2^24, give [0, 1), which is then
        // mapped to [-1, 1).
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 16777216.0 * 2.0 - 1.0;
    };
    for (const int n : {3, 6, 10}) {
        // A = M^T M + n I is symmetric positive definite.
        std::vector<double> m(n * n);
        for (double& v : m)
            v = random();
        cMatrixMN a(n, n);
        std::vector<double> ad(n * n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // Entry (i, j) of M^T M is the sum over k of m[k][i] · m[k][j], and n is added on
                // the diagonal.
                double sum = i == j ? n : 0.0;
                for (int k = 0; k < n; ++k)
                    sum += m[k * n + i] * m[k * n + j];
                a(i, j) = static_cast<float>(sum);
                // Holds the float-rounded matrix in double to check the residual.
                ad[i * n + j] = a(i, j);
            }
        cVectorN<float> b(n), r(n), q(n), d(n), x(n);
        for (int i = 0; i < n; ++i)
            b[i] = static_cast<float>(random() * 4);
        // Sentinel values show that the call writes both outputs.
        float excess = 123.0f;
        int iterations = -1;
        conjugateGradient(a, b, 1e-3f, 100, r, q, d, x, excess, iterations);
        // A non-positive excess means the residual met the tolerance; exact conjugate gradient
        // needs at most n steps, and 3n allows for rounding.
        EXPECT_LE(excess, 0.0f);
        EXPECT_GT(iterations, 0);
        EXPECT_LE(iterations, 3 * n);
        for (int i = 0; i < n; ++i) {
            double ax = 0.0;
            for (int j = 0; j < n; ++j)
                ax += ad[i * n + j] * x[j];
            EXPECT_NEAR(ax, b[i], 2e-3) << "n " << n;
        }
    }
}

TEST(TallixConjugateGradient, StopsEarly)
{
    cMatrixMN a(2, 2);
    a(0, 0) = 2, a(0, 1) = 0, a(1, 0) = 0, a(1, 1) = 3;
    cVectorN<float> b(2), r(2), q(2), d(2), x(2);
    b.fill(0.0f);
    x.fill(5.0f);
    float excess = 9.0f;
    int iterations = -1;
    conjugateGradient(a, b, 0.01f, 10, r, q, d, x, excess, iterations);
    // With b = 0 no iteration runs, x is reset to 0, and excess is -0.01, the tolerance below a
    // zero residual.
    EXPECT_EQ(iterations, 0);
    EXPECT_FLOAT_EQ(excess, -0.01f);
    EXPECT_EQ(x[0], 0.0f);

    b[0] = 1.0f;
    excess = 9.0f;
    // With a limit of 0 iterations and a non-zero b, excess keeps its old 9.
    conjugateGradient(a, b, 0.01f, 0, r, q, d, x, excess, iterations);
    EXPECT_EQ(excess, 9.0f);
    EXPECT_EQ(iterations, 0);
}
