/*
 * A shared table of 4097 sine values, one turn in 4096 steps, is built by initSinTable and read
 * through one interpolating lookup by tableSin and tableCos. Both fall back to std::sin and
 * std::cos while no table exists.
 */
#include "Tallix/Main/SinTable.h"

#include "Tallix/Main/Memory.h"

#include <cmath>

namespace Tallix {

namespace {

constexpr int tableSteps = 4096;

float* sinTable = nullptr;

// Interpolated table value at turn position v (in table steps, v >= 0).
float lookup(double v)
{
    double whole = 0.0;
    const double fraction = std::modf(v, &whole);
    // The whole part wraps into 0..4095, so i + 1 reaches at most the guard entry 4096.
    const int i = static_cast<int>(std::fmod(whole, static_cast<double>(tableSteps))) & (tableSteps - 1);
    return static_cast<float>(sinTable[i] + fraction * (sinTable[i + 1] - sinTable[i]));
}

} // namespace

void initSinTable()
{
    freeSinTable();
    sinTable = static_cast<float*>(TALLIX_ALLOC(sizeof(float) * (tableSteps + 1)));
    if (!sinTable)
        return;
    for (int i = 0; i <= tableSteps; ++i)
        sinTable[i] = static_cast<float>(std::sin(static_cast<long double>(i) / static_cast<long double>(sinTableScale)));
}

void freeSinTable()
{
    TALLIX_FREE(sinTable);
    sinTable = nullptr;
}

float tableSin(float x)
{
    if (x == 0.0f)
        return 0.0f;
    if (!sinTable || !std::isfinite(x))
        return std::sin(x);
    const float r = lookup(static_cast<double>(std::fabs(x)) * sinTableScale);
    // Sine is odd, so the lookup uses |x| and restores the sign.
    return x > 0.0f ? r : -r;
}

float tableCos(float x)
{
    if (x == 0.0f)
        return 1.0f;
    if (!sinTable || !std::isfinite(x))
        return std::cos(x);
    // Cosine is even; adding pi/2 turns it into a sine lookup.
    return lookup((static_cast<double>(std::fabs(x)) + 1.5707964f) * sinTableScale);
}

} // namespace Tallix
