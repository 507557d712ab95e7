#pragma once
// Packed and float pixel formats, their names, and half-precision floats.
#include "Tallix/Vector/Vector4.h"

#include <cstdint>

// One channel of a packed pixel word of up to 64 bits.
struct PackedChannel {
    int offset = 0;        // bit position of the least significant bit
    int count = 0;         // width in bits; 0 when absent
    bool biased = false;   // stores (v + 1) / 2 ("_bx2")
    bool isSigned = false; // two's complement (U, V, W, Q)

    PackedChannel() = default;
    PackedChannel(int offset_, int count_, bool biased_, bool signed_)
        : offset(offset_), count(count_), biased(biased_), isSigned(signed_) {}

    bool operator==(const PackedChannel&) const = default;
    bool present() const { return count != 0; }

    void encode(float value, std::uint64_t& word) const;
    // An absent channel reads 1.
    float decode(std::uint64_t word) const;
};

// The channels R, G, B, A of a packed pixel word; the first item of a name
// lies in the lowest bits.
class PackedRGBA {
public:
    enum { red, green, blue, alpha };

    PackedRGBA() = default; // the empty format
    // Reports a bad name through the debug output and leaves the empty format.
    explicit PackedRGBA(const char* name);

    bool operator==(const PackedRGBA&) const = default;
    bool isEmpty() const;

    // The canonical name; the buffer holds 256 bytes.
    char* getName(char* buffer) const;

    Tallix::cVector4 unpack(std::uint64_t raw) const;
    std::uint64_t pack(const Tallix::cVector4& colour) const;

    PackedChannel channels[4];
};

// The slot of R, G, B and A within a float pixel, -1 when absent.
class FloatTemplateFormat {
public:
    FloatTemplateFormat() = default; // all channels absent
    // An expected count of 0 or below accepts any number of letters. Reports a
    // bad name through the debug output and leaves every channel absent.
    FloatTemplateFormat(const char* name, int expectedCount);

    bool operator==(const FloatTemplateFormat&) const = default;

    // The channel letters in pixel order; the buffer holds 256 bytes.
    char* getName(char* buffer) const;
    // The number of slots the name uses (highest slot + 1).
    int slotsUsed() const;

    int slots[4] = {-1, -1, -1, -1};
};

// IEEE 754 binary16, the storage of the half-float image types.
struct f16 {
    std::uint16_t bits;

    bool operator==(const f16&) const = default;
};
static_assert(sizeof(f16) == 2);

f16 halfFromFloat(float value);
float floatFromHalf(f16 value);
void halfFromFloat(f16& out, float value);
void floatFromHalf(float& out, f16 value);
