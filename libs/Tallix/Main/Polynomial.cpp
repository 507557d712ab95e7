/*
 * Storage and arithmetic for cPolynomial: coefficients live in one heap array of degree + 1
 * floats. Every change of degree goes through setDegree, which frees the old array and records
 * degree -1 when allocation fails. Copies, derivative, reversal and the operators build new
 * polynomials. divide does long division, and trimAndNormalise lowers the degree in place without
 * reallocating.
 */
#include "Tallix/Main/Polynomial.h"

#include "Tallix/Main/Memory.h"

#include <cmath>

namespace Tallix {

namespace {

float* allocateCoefficients(int degree)
{
    if (degree < 0)
        return nullptr;
    // The count is widened to long long so degree + 1 cannot overflow int.
    return static_cast<float*>(TALLIX_ALLOC_ARRAY(static_cast<long long>(degree) + 1, sizeof(float)));
}

} // namespace

cPolynomial::cPolynomial(int degree) { setDegree(degree); }

cPolynomial::cPolynomial(const cPolynomial& other) { *this = other; }

cPolynomial& cPolynomial::operator=(const cPolynomial& other)
{
    // Self-assignment must stop here, because setDegree would free the very coefficients about to
    // be copied.
    if (&other == this)
        return *this;
    setDegree(other.order);
    for (int i = 0; i <= order; ++i)
        coefficients[i] = other.coefficients[i];
    return *this;
}

cPolynomial::~cPolynomial() { TALLIX_FREE(coefficients); }

void cPolynomial::setDegree(int n)
{
    TALLIX_FREE(coefficients);
    coefficients = allocateCoefficients(n);
    order = coefficients ? n : -1;
}

float cPolynomial::evaluate(float x) const
{
    if (order < 0)
        return 0.0f;
    float r = coefficients[order];
    for (int i = order - 1; i >= 0; --i)
        r = r * x + coefficients[i];
    return r;
}

cPolynomial cPolynomial::derivative() const
{
    if (order <= 0)
        return cPolynomial();
    cPolynomial d(order - 1);
    for (int i = 0; i <= d.order; ++i)
        d.coefficients[i] = static_cast<float>(i + 1) * coefficients[i + 1];
    return d;
}

cPolynomial cPolynomial::reversed() const
{
    cPolynomial r(order);
    for (int i = 0; i <= r.order; ++i)
        r.coefficients[i] = coefficients[order - i];
    return r;
}

bool cPolynomial::divide(const cPolynomial& divisor, cPolynomial& quotient, cPolynomial& remainder) const
{
    const int n = order;
    const int m = divisor.order;
    if (m < 0)
        return false;
    if (n < m) {
        // Copied first because quotient or remainder may be *this, and setDegree on quotient would
        // otherwise free the source.
        const cPolynomial copy = *this;
        quotient.setDegree(0);
        if (quotient.order == 0)
            quotient.coefficients[0] = 0.0f;
        remainder = copy;
        return true;
    }
    cPolynomial w = *this;
    cPolynomial q(n - m);
    if (w.order != n || q.order != n - m)
        return false;
    const float lead = divisor.coefficients[m];
    // Long division from the top: each step fixes q[i] and subtracts divisor * q[i] x^i from the
    // lower terms; the top term, which would become zero, is never written. For x^2 - 1 by x - 1,
    // q = x + 1 and w[0] ends at 0.
    for (int i = n - m; i >= 0; --i) {
        q.coefficients[i] = w.coefficients[i + m] / lead;
        for (int k = m - 1; k >= 0; --k)
            w.coefficients[i + k] -= divisor.coefficients[k] * q.coefficients[i];
    }
    int r = m - 1;
    // The remainder's degree drops past near-zero leading terms but stops at 0; a constant divisor
    // (m = 0) leaves r = -1, an empty remainder.
    while (r > 0 && std::fabs(w.coefficients[r]) < 0.000001f)
        --r;
    if (r == 0 && std::fabs(w.coefficients[0]) < 0.000001f)
        w.coefficients[0] = 0.0f;
    cPolynomial rest(r);
    for (int i = 0; i <= rest.order; ++i)
        rest.coefficients[i] = w.coefficients[i];
    quotient = q;
    remainder = rest;
    return true;
}

int cPolynomial::trimAndNormalise(float tol)
{
    // Only order shrinks; the array keeps its size. For [2, 4, 0] with tol 0 the result is 0.5 + x
    // and the return is 2.
    while (order >= 0 && std::fabs(coefficients[order]) <= tol)
        --order;
    if (order < 0)
        return 0;
    const float lead = coefficients[order];
    for (int i = 0; i <= order; ++i)
        coefficients[i] /= lead;
    return order + 1;
}

namespace {

// Result of degree max(deg a, deg b): the shorter operand's terms combined, the rest copied
// (negated for the right operand of a difference).
cPolynomial combine(const cPolynomial& a, const cPolynomial& b, float bSign)
{
    const int da = a.degree();
    const int db = b.degree();
    cPolynomial r(da > db ? da : db);
    for (int i = 0; i <= r.degree(); ++i) {
        const float x = i <= da ? a[i] : 0.0f;
        const float y = i <= db ? b[i] * bSign : 0.0f;
        // Terms beyond an operand's degree are copied, so leading zeros survive: (x^2 + 1) - x^2
        // keeps degree 2.
        if (i > da)
            r[i] = y;
        else if (i > db)
            r[i] = x;
        else
            r[i] = x + y;
    }
    return r;
}

} // namespace

cPolynomial operator+(const cPolynomial& a, const cPolynomial& b) { return combine(a, b, 1.0f); }

cPolynomial operator-(const cPolynomial& a, const cPolynomial& b) { return combine(a, b, -1.0f); }

cPolynomial operator*(const cPolynomial& a, const cPolynomial& b)
{
    if (a.degree() < 0 || b.degree() < 0)
        return cPolynomial();
    cPolynomial r(a.degree() + b.degree());
    // setDegree leaves the coefficients uninitialised, so the sums start from zero; (1 + x)(1 - x)
    // gives 1 + 0x - x^2.
    for (int k = 0; k <= r.degree(); ++k)
        r[k] = 0.0f;
    for (int i = 0; i <= a.degree(); ++i)
        for (int j = 0; j <= b.degree(); ++j)
            r[i + j] += a[i] * b[j];
    return r;
}

cPolynomial operator*(const cPolynomial& p, float s)
{
    cPolynomial r = p;
    for (int i = 0; i <= r.degree(); ++i)
        r[i] *= s;
    return r;
}

cPolynomial operator*(float s, const cPolynomial& p) { return p * s; }

cPolynomial operator-(const cPolynomial& p)
{
    cPolynomial r = p;
    for (int i = 0; i <= r.degree(); ++i)
        r[i] = -r[i];
    return r;
}

} // namespace Tallix
