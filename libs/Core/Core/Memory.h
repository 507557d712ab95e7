#pragma once
// Raw memory, hashing, checksums and bit arithmetic.
#include <cstdint>

namespace Core {

// Sizes in bytes; a size of 0 or less does nothing.
void* memCopy(void* destination, const void* source, int size);
void* memMove(void* destination, const void* source, int size);
int memCompare(const void* a, const void* b, int size);
void* memSet(void* destination, int byte, int size);
// Byte at address x receives byte (x mod 4) of the pattern, lowest first.
void* memFill32(void* destination, std::uint32_t pattern, int size);

// h = h * 31 + signed byte, optionally ASCII lower-cased; bit 31 cleared.
std::uint32_t hashString(const char* text, bool lower);
// CRC-16-CCITT (0x1021, MSB first); caller supplies start and final step.
std::uint16_t crc16Update(const void* data, int size, std::uint16_t crc);
// Reflected CRC-32 (zlib table); caller supplies start and final inversion.
std::uint32_t crc32Update(const void* data, int size, std::uint32_t crc);

int highestBit(std::uint32_t value);      // -1 for 0
int powerOfTwoBelow(std::uint32_t value); // -1 for 0
signed char clampChar(signed char& value, signed char low, signed char high);

} // namespace Core
