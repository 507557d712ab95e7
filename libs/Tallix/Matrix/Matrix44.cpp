/*
 * Implements the 4x4 in-place operations: setUpper33 and preRotate touch only the upper-left 3x3
 * block, and preTranslate folds into row 3 a translation applied first. Inversion runs
 * detail::gaussJordan on an array copy and reverts to the identity on failure.
 */
#include "Tallix/Matrix/Matrix44.h"

#include "Tallix/Matrix/GaussJordan.h"

namespace Tallix {

void cMatrix44::setUpper33(const cMatrix33& a)
{
    for (int i = 0; i < 3; ++i) {
        m[i].x = a.m[i].x;
        m[i].y = a.m[i].y;
        m[i].z = a.m[i].z;
    }
}

void cMatrix44::preRotate(const cMatrix33& a)
{
    const cMatrix33 block{{m[0].x, m[0].y, m[0].z}, {m[1].x, m[1].y, m[1].z}, {m[2].x, m[2].y, m[2].z}};
    setUpper33(a * block);
}

// With rows 0 to 2 the identity and v = (1, 2, 3), row 3 gains (1, 2, 3, 0).
void cMatrix44::preTranslate(const cVector3& v) { m[3] = m[3] + m[0] * v.x + m[1] * v.y + m[2] * v.z; }

void cMatrix44::invertSelf()
{
    float a[4][4];
    float b[4][4];
    for (int i = 0; i < 4; ++i) {
        a[i][0] = m[i].x;
        a[i][1] = m[i].y;
        a[i][2] = m[i].z;
        a[i][3] = m[i].w;
    }
    const bool ok = detail::gaussJordan(a, b, [](float pivot) { return pivot == 0.0f; });
    if (!ok) {
        *this = identity;
        return;
    }
    for (int i = 0; i < 4; ++i)
        m[i] = {b[i][0], b[i][1], b[i][2], b[i][3]};
}

void cMatrix44::getInverse(cMatrix44& out) const
{
    if (&out != this)
        out = *this;
    out.invertSelf();
}

} // namespace Tallix
