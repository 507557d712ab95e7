#pragma once

namespace Tallix {

// One-variable polynomial with float coefficients, constant term first. Degree -1 is the empty
// polynomial. Leading zeros are kept until trimAndNormalise or divide lowers the degree.
class cPolynomial {
public:
    explicit cPolynomial(int degree = -1);
    cPolynomial(const cPolynomial& other);
    cPolynomial& operator=(const cPolynomial& other);
    ~cPolynomial();

    int degree() const { return order; }
    float& operator[](int i) { return coefficients[i]; }
    float operator[](int i) const { return coefficients[i]; }

    // Releases the coefficients; degree + 1 new ones, not initialised.
    void setDegree(int n);

    // Horner; 0 for the empty polynomial.
    float evaluate(float x) const;
    // The empty polynomial for degree <= 0.
    cPolynomial derivative() const;
    // x^n P(1/x)
    cPolynomial reversed() const;
    // P = divisor * quotient + remainder; the divisor needs degree >= 0 (false otherwise).
    bool divide(const cPolynomial& divisor, cPolynomial& quotient, cPolynomial& remainder) const;
    // Drops leading coefficients within tol and makes the rest monic; returns the count left.
    int trimAndNormalise(float tol);

    // Closed forms; false when the degree does not match. roots needs room for one per degree.
    bool solveQuadratic(int& count, float* roots) const;
    bool solveCubic(int& count, float* roots) const;
    bool solveQuartic(int& count, float* roots) const;
    // True with a root of [lo, hi] in out; false when the interval does not bracket one.
    bool bisectRoot(float lo, float hi, float& out) const;
    // Distinct real roots in [lo, hi], in increasing order of their intervals; degree >= 1.
    void realRootsIn(float lo, float hi, int& count, float* roots) const;
    float rootBound() const;
    // All real roots; degree >= 1.
    void realRoots(int& count, float* roots) const;
    // Distinct real roots in (a, b]; -9e30 and 9e30 stand for the infinities. -1 for the zero constant.
    int countRealRoots(float a, float b) const;
    bool isStable() const;
    bool isAntiStable() const;

private:
    int order = -1;
    float* coefficients = nullptr;
};

cPolynomial operator+(const cPolynomial& a, const cPolynomial& b);
cPolynomial operator-(const cPolynomial& a, const cPolynomial& b);
cPolynomial operator*(const cPolynomial& a, const cPolynomial& b);
cPolynomial operator*(const cPolynomial& p, float s);
cPolynomial operator*(float s, const cPolynomial& p);
cPolynomial operator-(const cPolynomial& p);

// The real root of a x^3 + b x = c, for b/a > 0.
float depressedCubicRoot(float a, float b, float c);

} // namespace Tallix
