#pragma once

namespace Tallix {

// (a * b) mod 2^30 for 0 <= a, b < 2^30, formed from 15-bit halves within 32 bits.
int mulMod30(int a, int b);

// Linear congruential generator modulo 2^30. The owner sets state and multiplier (both in [0, 2^30)).
class cRandom {
public:
    int state = 0;
    int multiplier = 0;

    // state = (state * multiplier + 1) mod 2^30; returns the new state.
    int next();
    // In [0, x) for x > 0.
    float nextFloat(float x);
    // Exponentially distributed with mean 1.
    float exponential();
};

} // namespace Tallix
