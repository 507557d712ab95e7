/*
 * Converts arrays between 32-bit floats and 16-bit halves by working on the bit patterns. Rounding
 * is to nearest with ties to even, and NaN, infinity, signed zero and denormals are kept.
 */
#include "d3dx9math.h"

#include <bit>
#include <cstdint>

namespace {

// Drops the low shift bits and rounds; shift must be at least 1. With shift 13, a remainder of
// exactly 0x1000 rounds up only when the kept value is odd.
uint16_t roundShift(uint32_t value, unsigned shift)
{
    const uint32_t kept = value >> shift;
    const uint32_t rest = value & ((1u << shift) - 1);
    const uint32_t half = 1u << (shift - 1);
    const bool up = rest > half || (rest == half && (kept & 1));
    return static_cast<uint16_t>(kept + (up ? 1 : 0));
}

uint16_t halfFromFloatBits(uint32_t bits)
{
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    const uint32_t magnitude = bits & 0x7FFFFFFF;
    if (magnitude > 0x7F800000) {
        return sign | 0x7E00 | static_cast<uint16_t>((magnitude >> 13) & 0x3FF);
    }
    if (magnitude >= 0x477FF000) {
        return sign | 0x7C00; // 65520 and above round to infinity
    }
    if (magnitude >= 0x38800000) {
        // 0x38800000 is 2^-14, the smallest normal half. Subtracting 0x38000000 moves the exponent
        // bias from 127 to 15, so 1.0f (0x3F800000) becomes 0x07800000 >> 13 = 0x3C00.
        return sign | roundShift(magnitude - 0x38000000, 13); // a carry may step into the exponent
    }
    if (magnitude < 0x33000000) {
        return sign; // below half of the smallest denormal
    }
    // For denormal results the shift runs from 14 to 24; for example, 2^-24 has exponent 103, so
    // the implied 1 is shifted by 23 and gives 0x0001.
    const uint32_t exponent = magnitude >> 23;
    const uint32_t mantissa = (magnitude & 0x7FFFFF) | 0x800000;
    return sign | roundShift(mantissa, 126 - exponent);
}

uint32_t floatBitsFromHalf(uint16_t half)
{
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
    const uint32_t exponent = (half >> 10) & 0x1F;
    uint32_t mantissa = half & 0x3FF;
    if (exponent == 0x1F) {
        return sign | 0x7F800000 | (mantissa << 13);
    }
    if (exponent != 0) {
        return sign | ((exponent + 112) << 23) | (mantissa << 13);
    }
    if (mantissa == 0) {
        return sign;
    }
    // A half denormal is normalized here: half 0x0001 shifts 10 times to reach bit 10, leaving
    // exponent 103, which is 2^-24.
    uint32_t floatExponent = 113;
    while ((mantissa & 0x400) == 0) {
        mantissa <<= 1;
        --floatExponent;
    }
    return sign | (floatExponent << 23) | ((mantissa & 0x3FF) << 13);
}

} // namespace

D3DXFLOAT16* D3DXFloat32To16Array(D3DXFLOAT16* out, const FLOAT* in, UINT count)
{
    for (UINT i = 0; i < count; ++i) {
        out[i].value = halfFromFloatBits(std::bit_cast<uint32_t>(in[i]));
    }
    return out;
}

FLOAT* D3DXFloat16To32Array(FLOAT* out, const D3DXFLOAT16* in, UINT count)
{
    for (UINT i = 0; i < count; ++i) {
        out[i] = std::bit_cast<float>(floatBitsFromHalf(in[i].value));
    }
    return out;
}
