/*
 * A 30-bit linear congruential generator and samplers built on it: every draw goes through next,
 * nextFloat scales the state into [0, x), and exponential combines a count of doublings from one
 * draw with the minimum of further draws.
 */
#include "Tallix/Main/Random.h"

#include <cstdint>

namespace Tallix {

namespace {

constexpr std::uint32_t mask30 = 0x3FFFFFFF;
constexpr float ln2 = 0.6931472f;
constexpr float twoPowMinus29 = 1.0f / 536870912.0f;
constexpr float twoPowMinus30 = 1.0f / 1073741824.0f;

// Q[k] = sum for i = 1 to k of ln2^i / i!, for k = 1 to 8 (index 0 unused).
constexpr float cumulative[9] = {0.0f,       0.6931472f, 0.9333737f, 0.9888778f, 0.9984959f,
                                 0.9998293f, 0.9999833f, 0.9999986f, 0.9999999f};

std::uint32_t product30(std::uint32_t a, std::uint32_t b)
{
    const std::uint32_t aH = a >> 15, aL = a & 0x7FFF;
    const std::uint32_t bH = b >> 15, bL = b & 0x7FFF;
    // aH * bH is a multiple of 2^30 and is dropped; the cross terms may wrap past 32 bits, which
    // leaves the low 30 bits intact once masked.
    return ((aH * bL + aL * bH) << 15) + aL * bL;
}

} // namespace

int mulMod30(int a, int b)
{
    return static_cast<int>(product30(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)) & mask30);
}

int cRandom::next()
{
    const std::uint32_t s = product30(static_cast<std::uint32_t>(state), static_cast<std::uint32_t>(multiplier)) + 1;
    state = static_cast<int>(s & mask30);
    return state;
}

float cRandom::nextFloat(float x)
{
    next();
    return static_cast<float>(state) * x * twoPowMinus30;
}

float cRandom::exponential()
{
    float u = 0.0f;
    do {
        next();
        u = static_cast<float>(state) * twoPowMinus29;
    } while (u == 0.0f);
    float j = 0.0f;
    while (u <= 1.0f) {
        u = 2.0f * u;
        // Each doubling adds ln 2 to the whole part j.
        j += ln2;
    }
    u -= 1.0f;
    if (u <= cumulative[1])
        return j + u;
    int k = 2;
    // k stops at the first cumulative[k] above u, and the fraction becomes ln 2 times the smallest
    // of k uniforms.
    while (k <= 8 && u >= cumulative[k])
        ++k;
    float smallest = nextFloat(1.0f);
    for (int i = 1; i < k; ++i) {
        const float v = nextFloat(1.0f);
        if (v < smallest)
            smallest = v;
    }
    return j + smallest * ln2;
}

} // namespace Tallix
