/*
 * Resets cMatrix43 to the identity and builds its rigid inverse: the transposed linear part, with
 * translation minus t times that transpose.
 */
#include "Tallix/Matrix/Matrix43.h"

namespace Tallix {

void cMatrix43::setIdentity()
{
    if (this != &identity)
        *this = identity;
}

void cMatrix43::getRigidInverse(cMatrix43& out) const
{
    cMatrix33 r = linear();
    r.transposeSelf();
    out = {r, -m[3] * r};
}

} // namespace Tallix
