/*
 * Thin wrappers over the C memory routines that take an int size and do nothing for sizes of 0 or
 * less, plus string hashing, table-driven CRC updates and bit helpers. The two CRC tables are
 * built at compile time by constexpr functions. crc16Update and crc32Update only read those
 * tables, so there is no setup call and no shared mutable state.
 */
#include "Core/Memory.h"

#include <array>
#include <cstring>

namespace Core {

namespace {

constexpr std::array<std::uint16_t, 256> makeCrc16Table()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        // Each entry is the register left after the byte, placed in the top of 16 bits, goes
        // through eight MSB-first steps. Bits that shift above bit 15 never affect the lower ones,
        // and the cast on store drops them.
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> makeCrc32Table()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        // The reflected form shifts right and tests bit 0, so this table pairs with the
        // right-shifting update in crc32Update.
        std::uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        table[i] = crc;
    }
    return table;
}

constexpr auto crc16Table = makeCrc16Table();
constexpr auto crc32Table = makeCrc32Table();

} // namespace

void* memCopy(void* destination, const void* source, int size)
{
    if (size > 0)
        std::memcpy(destination, source, static_cast<std::size_t>(size));
    return destination;
}

void* memMove(void* destination, const void* source, int size)
{
    if (size > 0)
        std::memmove(destination, source, static_cast<std::size_t>(size));
    return destination;
}

// Bytes are compared as unsigned, and the result is the difference of the first unequal pair. For
// example, 0x01 against 0xFF gives -254, and a size of 0 or less gives 0.
int memCompare(const void* a, const void* b, int size)
{
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    for (int i = 0; i < size; ++i) {
        if (pa[i] != pb[i])
            return pa[i] - pb[i];
    }
    return 0;
}

void* memSet(void* destination, int byte, int size)
{
    if (size > 0)
        std::memset(destination, byte, static_cast<std::size_t>(size));
    return destination;
}

void* memFill32(void* destination, std::uint32_t pattern, int size)
{
    auto* out = static_cast<unsigned char*>(destination);
    for (int i = 0; i < size; ++i) {
        // The lane comes from the absolute address, not from the offset into destination. A fill
        // that starts at an address that is 2 mod 4 therefore begins with byte 2 of the pattern.
        const unsigned lane = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(out + i) & 3u);
        out[i] = static_cast<unsigned char>(pattern >> (lane * 8));
    }
    return destination;
}

std::uint32_t hashString(const char* text, bool lower)
{
    std::uint32_t h = 0;
    // A null text hashes like an empty one, to 0.
    if (!text)
        return 0;
    for (const char* p = text; *p; ++p) {
        // Bytes are sign-extended before they are added, so a byte 0xE9 adds 0xFFFFFFE9 modulo
        // 2^32. For non-ASCII text this gives a different hash than an unsigned-char hash would.
        signed char b = static_cast<signed char>(*p);
        if (lower && b >= 'A' && b <= 'Z')
            b = static_cast<signed char>(b + 32);
        h = h * 31u + static_cast<std::uint32_t>(static_cast<std::int32_t>(b));
    }
    return h & 0x7FFFFFFFu;
}

std::uint16_t crc16Update(const void* data, int size, std::uint16_t crc)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; i < size; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ crc16Table[((crc >> 8) ^ bytes[i]) & 0xFF]);
    return crc;
}

std::uint32_t crc32Update(const void* data, int size, std::uint32_t crc)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; i < size; ++i)
        crc = crc32Table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

int highestBit(std::uint32_t value)
{
    if (value == 0)
        return -1;
    // __builtin_clz is undefined for 0, which the check above keeps from it. For example, 0x50 has
    // 25 leading zeros, giving 6.
    return 31 - __builtin_clz(value);
}

int powerOfTwoBelow(std::uint32_t value)
{
    if (value == 0)
        return -1;
    // Rounds down to a power of two: 100 gives 64, and 64 gives 64 itself.
    return static_cast<int>(1u << highestBit(value));
}

// Clamps in place through the reference and returns the new value. low is checked first, so if low
// > high, a value below low ends at low.
signed char clampChar(signed char& value, signed char low, signed char high)
{
    if (value < low)
        value = low;
    else if (value > high)
        value = high;
    return value;
}

} // namespace Core
