/*
 * Implements the in-place operations of cMatrix33: identity reset, transpose by swapping the three
 * mirrored off-diagonal pairs, premultiplication, and inversion through detail::gaussJordan, which
 * getInverse runs on a copy.
 */
#include "Tallix/Matrix/Matrix33.h"

#include "Tallix/Matrix/GaussJordan.h"

#include <cmath>

namespace Tallix {

void cMatrix33::setIdentity()
{
    if (this != &identity)
        *this = identity;
}

void cMatrix33::transposeSelf()
{
    swap(m[0].y, m[1].x);
    swap(m[0].z, m[2].x);
    swap(m[1].z, m[2].y);
}

void cMatrix33::preMultiply(const cMatrix33& other) { *this = other * *this; }

void cMatrix33::invertSelf()
{
    float a[3][3];
    float b[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[i][j] = m[i][j];
    const bool ok = detail::gaussJordan(a, b, [](float pivot) { return std::fabs(pivot) < 0.000001f; });
    if (!ok) {
        setIdentity();
        return;
    }
    for (int i = 0; i < 3; ++i)
        m[i] = {b[i][0], b[i][1], b[i][2]};
}

void cMatrix33::getInverse(cMatrix33& out) const
{
    // With out equal to this no copy is made, and the matrix is inverted in place.
    if (&out != this)
        out = *this;
    out.invertSelf();
}

} // namespace Tallix
