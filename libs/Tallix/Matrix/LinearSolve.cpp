/*
 * Dense linear solvers on cMatrixMN. solveFullPivot runs Gaussian elimination with row and column
 * exchanges, then back substitution, overwriting a and b and returning the rank reached.
 * conjugateGradient iterates from x = 0, using caller-supplied vectors for the residual, direction
 * and product.
 */
#include "Tallix/Matrix/MatrixMN.h"

#include <cmath>
#include <utility>

namespace Tallix {

namespace {

// Index in k..n-1 of the largest |value(i)|; a later index wins only when strictly larger.
template <typename Value>
int largestFrom(int k, int n, Value value)
{
    int best = k;
    for (int i = k + 1; i < n; ++i)
        if (std::fabs(value(i)) > std::fabs(value(best)))
            best = i;
    return best;
}

// Picks the pivot (d, c) for step k; false when no usable pivot remains.
bool choosePivot(const cMatrixMN& a, const cVectorN<float>& b, int k, float rhsTolerance, float pivotTolerance, int& d, int& c)
{
    const int n = a.rows();
    // The pivot row has the largest remaining right-hand side and the pivot column the largest
    // entry in that row; if that entry is below pivotTolerance, the largest entry of the whole
    // lower-right block is taken instead.
    d = largestFrom(k, n, [&](int i) { return b[i]; });
    if (std::fabs(b[d]) < rhsTolerance)
        return false;
    c = largestFrom(k, n, [&](int j) { return a(d, j); });
    if (std::fabs(a(d, c)) >= pivotTolerance)
        return true;
    float best = -1.0f;
    for (int l = k; l < n; ++l)
        for (int j = k; j < n; ++j)
            if (std::fabs(a(l, j)) > best) {
                best = std::fabs(a(l, j));
                d = l;
                c = j;
            }
    return best >= pivotTolerance;
}

void eliminate(cMatrixMN& a, cVectorN<float>& b, int k)
{
    const int n = a.rows();
    // Negated multipliers are stored below the diagonal in column k and then reused to update the
    // rest of the block and b.
    const float negInv = -1.0f / a(k, k);
    for (int l = k + 1; l < n; ++l)
        a(l, k) = a(l, k) * negInv;
    for (int l = k + 1; l < n; ++l)
        for (int m = k + 1; m < n; ++m)
            a(m, l) += a(m, k) * a(k, l);
    for (int l = k + 1; l < n; ++l)
        b[l] += b[k] * a(l, k);
}

} // namespace

int solveFullPivot(cMatrixMN& a, cVectorN<float>& b, float rhsTolerance, float pivotTolerance, cVectorN<int>& rowPerm,
                   cVectorN<int>& colPerm, cVectorN<float>& work, cVectorN<float>& x)
{
    const int n = a.rows();
    if (n <= 0)
        return 0;
    for (int i = 0; i < n; ++i)
        rowPerm[i] = colPerm[i] = i;

    int k = 0;
    for (; k < n; ++k) {
        int d = k;
        int c = k;
        if (!choosePivot(a, b, k, rhsTolerance, pivotTolerance, d, c))
            break;
        if (d != k) {
            for (int j = 0; j < n; ++j)
                std::swap(a(k, j), a(d, j));
            std::swap(b[k], b[d]);
            std::swap(rowPerm[k], rowPerm[d]);
        }
        if (c != k) {
            for (int i = 0; i < n; ++i)
                std::swap(a(i, k), a(i, c));
            std::swap(colPerm[k], colPerm[c]);
        }
        eliminate(a, b, k);
    }

    int rank = k;
    // Elimination stops at the first step with no usable pivot; if b at the last pivoted row is
    // below rhsTolerance, the rank drops by one more.
    if (rank > 0 && std::fabs(b[rank - 1]) < rhsTolerance)
        --rank;
    if (rank == 0)
        return 0;

    for (int l = rank - 1; l >= 1; --l) {
        work[l] = b[l] / a(l, l);
        for (int j = 0; j < l; ++j)
            b[j] -= work[l] * a(j, l);
    }
    work[0] = b[0] / a(0, 0);
    // Unknowns past the rank are set to zero, and colPerm maps each solved position back to its
    // original unknown.
    for (int l = rank; l < n; ++l)
        work[l] = 0.0f;
    for (int m = 0; m < n; ++m)
        x[colPerm[m]] = work[m];
    return rank;
}

void conjugateGradient(const cMatrixMN& a, const cVectorN<float>& b, float tolerance, int maxIterations, cVectorN<float>& r,
                       cVectorN<float>& q, cVectorN<float>& d, cVectorN<float>& x, float& excess, int& iterations)
{
    r.setSize(b.size());
    q.setSize(b.size());
    d.setSize(b.size());
    x.fill(0.0f);
    d.copyFrom(b);
    r.copyFrom(b);
    iterations = 0;
    float rhoPrevious = 0.0f;
    for (;;) {
        const float rho = dot(r, r);
        // The iteration limit is checked before excess is updated, so on that exit excess keeps
        // the value from the previous pass, or the caller's value when maxIterations <= 0.
        if (iterations >= maxIterations)
            return;
        excess = std::sqrt(rho) - tolerance;
        if (excess <= 0.0f)
            return;
        if (iterations > 0)
            addScaled(r, rho / rhoPrevious, d, d);
        multiply(a, d, q);
        const float delta = dot(d, q);
        // A near-zero d . Aq would make the step length blow up, so the loop ends there.
        if (std::fabs(delta) <= 0.000001f)
            return;
        addScaled(x, rho / delta, d, x);
        addScaled(r, -rho / delta, q, r);
        ++iterations;
        rhoPrevious = rho;
    }
}

} // namespace Tallix
