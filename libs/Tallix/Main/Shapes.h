#pragma once

#include "Tallix/Vector/Vector3.h"

namespace Tallix {

struct cSphere {
    float x, y, z, r;

    cSphere() = default;
    constexpr cSphere(float x_, float y_, float z_, float r_) : x(x_), y(y_), z(z_), r(r_) {}
    constexpr cSphere(const cVector3& c, float r_) : x(c.x), y(c.y), z(c.z), r(r_) {}

    constexpr cVector3 centre() const { return {x, y, z}; }
    constexpr float radius() const { return r; }
    constexpr float radiusSquared() const { return r * r; }
};

// Axis-aligned box; empty when min > max.
struct cBox3 {
    cVector3 min, max;

    constexpr void setEmpty()
    {
        min = {farAway, farAway, farAway};
        max = {-farAway, -farAway, -farAway};
    }
    // Per axis: below min sets min, above max sets max (so one point fills an empty box).
    constexpr void grow(const cVector3& p)
    {
        for (int i = 0; i < 3; ++i) {
            if (p[i] < min[i])
                min[i] = p[i];
            if (p[i] > max[i])
                max[i] = p[i];
        }
    }
    constexpr cVector3 centre() const { return (min + max) * 0.5f; }
};

// A line, a ray or the segment origin to origin + direction, as each operation says.
struct cRay {
    cVector3 origin, direction;
};

} // namespace Tallix
