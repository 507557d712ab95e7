/*
 * Real-root finding and stability tests for cPolynomial. The quadratic, cubic and quartic solvers
 * work in closed form on monic coefficients, and the quartic reduces to a resolvent cubic.
 * realRootsIn recurses on the derivative so each piece it bisects is monotone, and realRoots sizes
 * its interval with rootBound. countRealRoots builds a Sturm chain from divide calls, and the
 * stability tests run repeated Routh reductions.
 */
#include "Tallix/Main/Polynomial.h"

#include "Tallix/Main/Memory.h"
#include "Tallix/Main/Scalar.h"
#include "Tallix/Vector/VectorN.h"

#include <cmath>
#include <vector>

namespace Tallix {

namespace {

constexpr float third = 0.33333334f;
constexpr float nearZero = 0.000001f;

// std::pow has a domain error for a negative base with a fractional exponent, so the sign is taken
// out and put back.
float cubeRoot(float v) { return v < 0.0f ? -std::pow(-v, third) : std::pow(v, third); }

// Lower coefficients of the monic form: c[i] / c[n] unless c[n] is exactly 1.
float monicCoefficient(const cPolynomial& p, int i)
{
    const float lead = p[p.degree()];
    return lead == 1.0f ? p[i] : p[i] / lead;
}

// One Routh-Hurwitz reduction after another on x^n + a[n-1] x^(n-1) + ... + a[0].
bool routhReduce(int n, float* a)
{
    cVectorN<float> b(n);
    if (n <= 0 || b.capacity() < n)
        return false;
    for (;;) {
        const float lead = a[n - 1];
        // A non-positive leading coefficient at any stage fails the test; reaching degree 1 with
        // it positive passes.
        if (lead <= 0.0f)
            return false;
        if (n == 1)
            return true;
        b[0] = lead * a[0];
        for (int i = 1; i <= n - 2; ++i)
            b[i] = (n - i) % 2 == 0 ? lead * a[i] - a[i - 1] : lead * a[i];
        b[n - 1] = lead * lead;
        int m = n - 1;
        while (m > 0 && b[m] == 0.0f)
            --m;
        if (m <= 0)
            return false;
        for (int i = 0; i < m; ++i)
            a[i] = b[i] / b[m];
        n = m;
    }
}

bool routhStable(const cPolynomial& p, bool mirrored)
{
    const int n = p.degree();
    if (n <= 0)
        return n == 0;
    cVectorN<float> a(n);
    if (a.capacity() < n)
        return false;
    for (int i = 0; i < n; ++i) {
        const float c = monicCoefficient(p, i);
        // Negating the terms with n - i odd gives the monic form of P(-x), so the mirrored test
        // checks P's roots reflected through zero.
        a[i] = mirrored && (n - i) % 2 == 1 ? -c : c;
    }
    return routhReduce(n, &a[0]);
}

// Sign changes of the Sturm chain at x (9e30 and -9e30 stand for the infinities).
int signChanges(const std::vector<cPolynomial>& chain, float x)
{
    int changes = 0;
    float previous = 0.0f;
    for (size_t i = 0; i < chain.size(); ++i) {
        const cPolynomial& s = chain[i];
        float v = 0.0f;
        if (s.degree() >= 0) {
            const float lead = s[s.degree()];
            // At the infinities only the leading term's sign matters, flipped at -infinity for odd
            // degree.
            if (x == farAway)
                v = lead;
            else if (x == -farAway)
                v = s.degree() % 2 == 1 ? -lead : lead;
            else
                v = s.evaluate(x);
        }
        if (std::fabs(v) < 0.0001f)
            v = 0.0f;
        // Values under 0.0001 count as zero, and an entry after a zero counts as a change just as
        // a strict sign flip does.
        if (i > 0 && (previous * v < 0.0f || previous == 0.0f))
            ++changes;
        previous = v;
    }
    return changes;
}

} // namespace

bool cPolynomial::solveQuadratic(int& count, float* roots) const
{
    if (degree() != 2)
        return false;
    const float b = monicCoefficient(*this, 1);
    const float c = monicCoefficient(*this, 0);
    float d = b * b - 4.0f * c;
    // Snapping a tiny discriminant to zero makes a double root come out as two equal roots instead
    // of none.
    if (std::fabs(d) <= nearZero)
        d = 0.0f;
    if (d < 0.0f) {
        count = 0;
        return true;
    }
    const float root = std::sqrt(d);
    // roots[0] <= roots[1]: x^2 - 3x + 2 gives d = 1 and roots 1 and 2.
    roots[0] = (-b - root) / 2.0f;
    roots[1] = (root - b) / 2.0f;
    count = 2;
    return true;
}

bool cPolynomial::solveCubic(int& count, float* roots) const
{
    if (degree() != 3)
        return false;
    const float a = monicCoefficient(*this, 2);
    const float b = monicCoefficient(*this, 1);
    const float c = monicCoefficient(*this, 0);
    // x = t - a/3 turns the monic cubic into t^3 + p t + q; 0.037037037 is 1/27.
    const float p = (3.0f * b - a * a) * third;
    const float q = (2.0f * a * a * a - 9.0f * a * b + 27.0f * c) * 0.037037037f;
    float d = (p * p * p) / 27.0f + q * q / 4.0f;
    if (std::fabs(d) <= nearZero)
        d = 0.0f;
    const float shift = a / 3.0f;
    if (d > 0.0f) {
        const float root = std::sqrt(d);
        // d > 0: one real root, the sum of two real cube roots.
        roots[0] = cubeRoot(root - q / 2.0f) + cubeRoot(-q / 2.0f - root) - shift;
        count = 1;
        return true;
    }
    if (d < 0.0f) {
        const float m = std::sqrt(-p / 3.0f);
        // d < 0: three real roots by the trigonometric form. For x^3 - x, p = -1, q = 0, m = 0.577
        // and phi = pi/6, giving roots 1, -1 and 0.
        const float phi = std::atan2(std::sqrt(-d), -q / 2.0f) / 3.0f;
        const float cosPhi = std::cos(phi);
        const float sinPhi = std::sin(phi);
        roots[0] = 2.0f * m * cosPhi - shift;
        roots[1] = -shift - m * (cosPhi + 1.7320508f * sinPhi);
        roots[2] = -shift - m * (cosPhi - 1.7320508f * sinPhi);
        count = 3;
        return true;
    }
    // d = 0: a repeated root, listed twice; p = q = 0 gives a triple root at -a/3.
    const float u = -cubeRoot(q / 2.0f);
    roots[0] = 2.0f * u - shift;
    roots[1] = -u - shift;
    roots[2] = -u - shift;
    count = 3;
    return true;
}

bool cPolynomial::solveQuartic(int& count, float* roots) const
{
    if (degree() != 4)
        return false;
    const float a = monicCoefficient(*this, 3);
    const float b = monicCoefficient(*this, 2);
    const float c = monicCoefficient(*this, 1);
    const float d = monicCoefficient(*this, 0);
    count = 0;

    cPolynomial resolvent(3);
    if (resolvent.degree() != 3)
        return true;
    resolvent[3] = 1.0f;
    resolvent[2] = -b;
    resolvent[1] = a * c - 4.0f * d;
    resolvent[0] = 4.0f * b * d - a * a * d - c * c;
    int cubicCount = 0;
    float cubicRoots[3];
    resolvent.solveCubic(cubicCount, cubicRoots);
    const float y = cubicRoots[0];

    const float quarterA = a / 4.0f;
    const float r2 = a * a / 4.0f - b + y;
    if (std::fabs(r2) > nearZero) {
        // r2 below zero (beyond nearZero) gives no real roots here, reported as count 0.
        if (r2 < 0.0f)
            return true;
        const float r = std::sqrt(r2);
        const float l = 3.0f * a * a / 4.0f - r2 - 2.0f * b;
        const float e = (4.0f * a * b - 8.0f * c - a * a * a) / (4.0f * r);
        float p = l + e;
        float q = l - e;
        if (std::fabs(p) <= nearZero)
            p = 0.0f;
        if (std::fabs(q) <= nearZero)
            q = 0.0f;
        // Each quadratic factor adds its two roots only when its discriminant is non-negative, so
        // count ends at 0, 2 or 4 and may repeat a value.
        if (p >= 0.0f) {
            roots[count++] = -quarterA + (r + std::sqrt(p)) / 2.0f;
            roots[count++] = -quarterA + (r - std::sqrt(p)) / 2.0f;
        }
        if (q >= 0.0f) {
            roots[count++] = -quarterA + (std::sqrt(q) - r) / 2.0f;
            roots[count++] = -quarterA - (r + std::sqrt(q)) / 2.0f;
        }
        return true;
    }
    const float f = y * y - 4.0f * d;
    if (f < -nearZero)
        return true;
    const float l = 3.0f * a * a / 4.0f - 2.0f * b;
    const float g = 2.0f * std::sqrt(f > 0.0f ? f : 0.0f);
    if (l + g >= nearZero) {
        roots[count++] = -quarterA + std::sqrt(l + g) / 2.0f;
        roots[count++] = -quarterA - std::sqrt(l + g) / 2.0f;
    }
    if (l - g >= nearZero) {
        roots[count++] = -quarterA + std::sqrt(l - g) / 2.0f;
        roots[count++] = -quarterA - std::sqrt(l - g) / 2.0f;
    }
    return true;
}

bool cPolynomial::bisectRoot(float lo, float hi, float& out) const
{
    float fl = evaluate(lo);
    const float fh = evaluate(hi);
    if (std::fabs(fl) <= nearZero) {
        out = lo;
        return true;
    }
    if (std::fabs(fh) <= nearZero) {
        out = hi;
        return true;
    }
    if (fl * fh > 0.0f)
        return false;
    // Enough halvings to bring the interval below 0.000001; none for a narrower one.
    const float width = hi - lo;
    int steps = 0;
    if (width > 0.0f) {
        // Width 1 gives ceil(13.8155 * 1.4427) = 20 halvings.
        const double n = std::ceil((std::log(width) + 13.815511f) * 1.442695f);
        steps = n > 0.0 ? static_cast<int>(n) : 0;
    }
    out = (lo + hi) / 2.0f;
    for (int i = 0; i < steps; ++i) {
        const float mid = (lo + hi) / 2.0f;
        out = mid;
        const float fm = evaluate(mid);
        if (std::fabs(fm) <= nearZero)
            return true;
        // fl tracks the sign at lo, so the half with the sign change is kept; when the steps run
        // out, the last midpoint is returned with true.
        if (fm * fl < 0.0f) {
            hi = mid;
        } else {
            lo = mid;
            fl = fm;
        }
    }
    return true;
}

void cPolynomial::realRootsIn(float lo, float hi, int& count, float* roots) const
{
    count = 0;
    if (degree() < 1)
        return;
    if (degree() == 1) {
        float root = 0.0f;
        if (bisectRoot(lo, hi, root))
            roots[count++] = root;
        return;
    }
    const cPolynomial slope = derivative();
    cVectorN<float> critical(degree() - 1);
    if (critical.capacity() < degree() - 1)
        return;
    int criticalCount = 0;
    // Roots of the derivative, found recursively in increasing order, split [lo, hi] into pieces
    // on which P is monotone, so each piece holds at most one root.
    slope.realRootsIn(lo, hi, criticalCount, &critical[0]);

    bool haveFound = false;
    float lastFound = 0.0f;
    for (int i = 0; i <= criticalCount; ++i) {
        const float a = i == 0 ? lo : critical[i - 1];
        const float b = i == criticalCount ? hi : critical[i];
        float root = 0.0f;
        if (!bisectRoot(a, b, root))
            continue;
        // A root on a critical point is found as the end of two neighbouring pieces; the
        // comparison with the last one drops the second copy.
        if (!haveFound || std::fabs(root - lastFound) > nearZero)
            roots[count++] = root;
        haveFound = true;
        lastFound = root;
    }
}

float cPolynomial::rootBound() const
{
    const int n = degree();
    if (n < 0)
        return 0.0f;
    const float lead = std::fabs((*this)[n]);
    const float constant = std::fabs((*this)[0]);
    // When the leading coefficient dominates, the result is 1 + max|c[i]| / |c[n]| over i < n;
    // otherwise the roles swap and it bounds the reciprocals. For x^2 - 3x + 2, base is 2 and the
    // result is (2 + 3) / 2 = 2.5.
    const bool direct = lead >= constant;
    const float base = direct ? lead : constant;
    float largest = direct ? constant : lead;
    for (int i = 0; i < n; ++i) {
        const float sum = base + std::fabs((*this)[i]);
        if (sum > largest)
            largest = sum;
    }
    return largest / base;
}

void cPolynomial::realRoots(int& count, float* roots) const
{
    count = 0;
    const int n = degree();
    if (n < 1)
        return;
    const float bound = rootBound();
    if (std::fabs((*this)[n]) >= std::fabs((*this)[0])) {
        realRootsIn(-bound, bound, count, roots);
        return;
    }
    cVectorN<float> reciprocal(n);
    if (reciprocal.capacity() < n)
        return;
    int found = 0;
    // Roots of the reversed polynomial are the reciprocals of P's nonzero roots; for x^2 - 3x + 2
    // they are 0.5 and 1, and walking backwards yields 1 then 2.
    reversed().realRootsIn(-bound, bound, found, &reciprocal[0]);
    for (int i = found - 1; i >= 0; --i)
        if (std::fabs(reciprocal[i]) >= 1e-8f)
            roots[count++] = 1.0f / reciprocal[i];
}

int cPolynomial::countRealRoots(float a, float b) const
{
    if (degree() < 0)
        return 0;
    if (degree() == 0)
        return (*this)[0] == 0.0f ? -1 : 0;
    std::vector<cPolynomial> chain;
    chain.reserve(static_cast<size_t>(degree()) + 1);
    chain.push_back(*this);
    chain.push_back(derivative());
    // Each new entry is the negated remainder of the two before it; the chain ends at a constant
    // or at an empty remainder from exact division.
    while (chain.back().degree() > 0) {
        const cPolynomial& previous = chain[chain.size() - 2];
        cPolynomial quotient, remainder;
        if (!previous.divide(chain.back(), quotient, remainder))
            break;
        chain.push_back(-remainder);
    }
    const int atA = signChanges(chain, a);
    const int atB = signChanges(chain, b);
    return atA >= atB ? atA - atB : 0;
}

bool cPolynomial::isStable() const { return routhStable(*this, false); }

bool cPolynomial::isAntiStable() const { return routhStable(*this, true); }

float depressedCubicRoot(float a, float b, float c)
{
    // Substituting x = e/2 (r - 1/r) with e = sqrt(4b / 3a) reduces the equation to a quadratic in
    // r^3. For a = 1, b = 3, c = 4: e = 2, g = 2, r = 1.618 and the root is 1.
    const float e = std::sqrt(b / a * 1.3333334f);
    const float g = 4.0f * c / (e * e * e * a);
    const float r = std::pow(g + std::sqrt(g * g + 1.0f), third);
    return (r - 1.0f / r) * e / 2.0f;
}

} // namespace Tallix
