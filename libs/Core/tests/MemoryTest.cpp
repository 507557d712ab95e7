/*
 * Tests the Core memory helpers with GoogleTest: CRCs, string hashing, byte moves, copies,
 * compares and fills, and bit arithmetic. CRC-32 is checked against zlib, and CRC-16 against
 * bitwiseCrc16, on random buffers from a fixed seed, so any failure repeats.
 */
#include "Core/Memory.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Shifts one bit at a time from the top with polynomial 0x1021, with no reflection and no final
// XOR, as an independent reference.
std::uint16_t bitwiseCrc16(const unsigned char* data, int size, std::uint16_t crc)
{
    for (int i = 0; i < size; ++i) {
        crc ^= static_cast<std::uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

TEST(CoreMemory, CrcCheckValues)
{
    const char* digits = "123456789";
    // crc32Update starts from an all-ones register and returns it without the final inversion, so
    // the test inverts it before comparing.
    EXPECT_EQ(Core::crc32Update(digits, 9, 0xFFFFFFFFu) ^ 0xFFFFFFFFu, 0xCBF43926u);
    EXPECT_EQ(Core::crc16Update(digits, 9, 0xFFFF), 0x29B1);
}

TEST(CoreMemory, CrcsAgreeWithIndependentImplementationsOnRandomBuffers)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round) {
        std::vector<unsigned char> data(random() % 3000);
        for (auto& byte : data)
            byte = static_cast<unsigned char>(random());
        const int size = static_cast<int>(data.size());
        const std::uint32_t ours = Core::crc32Update(data.data(), size, 0xFFFFFFFFu) ^ 0xFFFFFFFFu;
        EXPECT_EQ(ours, ::crc32(0, data.data(), static_cast<uInt>(size)));
        const auto start = static_cast<std::uint16_t>(random());
        EXPECT_EQ(Core::crc16Update(data.data(), size, start), bitwiseCrc16(data.data(), size, start));
    }
}

TEST(CoreMemory, HashString)
{
    // The hash is h * 31 plus each byte: 97 * 961 + 98 * 31 + 99 = 96354 for abc. The true flag
    // makes ABC hash like abc.
    EXPECT_EQ(Core::hashString("abc", false), 96354u);
    EXPECT_EQ(Core::hashString("ABC", true), 96354u);
    EXPECT_NE(Core::hashString("ABC", false), 96354u);
    EXPECT_EQ(Core::hashString("", false), 0u);
    // Bytes above 127 count as negative; bit 31 is always clear.
    std::uint32_t h = 0;
    for (const char* p = "\xC3\xA9t\xC3\xA9 long enough to wrap around"; *p; ++p)
        h = h * 31u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
    EXPECT_EQ(Core::hashString("\xC3\xA9t\xC3\xA9 long enough to wrap around", false), h & 0x7FFFFFFFu);
}

TEST(CoreMemory, MoveCopyCompareAndFill)
{
    char bytes[16] = "0123456789";
    Core::memMove(bytes + 1, bytes, 10);
    EXPECT_EQ(std::memcmp(bytes, "00123456789", 11), 0);
    Core::memMove(bytes, bytes + 1, 10);
    EXPECT_EQ(std::memcmp(bytes, "0123456789", 10), 0);

    char copy[8] = {};
    EXPECT_EQ(Core::memCopy(copy, "abc", 3), copy);
    EXPECT_STREQ(copy, "abc");
    Core::memCopy(copy, "zzz", 0);
    EXPECT_STREQ(copy, "abc");

    EXPECT_EQ(Core::memCompare("abc", "abd", 3), 'c' - 'd');
    // Bytes compare unsigned, so 0xF0 - 0x10 is positive.
    EXPECT_EQ(Core::memCompare("a\xF0", "a\x10", 2), 0xF0 - 0x10);
    EXPECT_EQ(Core::memCompare("abc", "abd", 2), 0);

    Core::memSet(copy, 'x', 2);
    EXPECT_STREQ(copy, "xxc");

    alignas(4) unsigned char block[12] = {};
    // The pattern follows the address's 4-byte alignment: offset 3 takes the value's top byte
    // 0x33, offset 4 starts again at 0x00, and exactly 6 bytes are written.
    Core::memFill32(block + 3, 0x33221100u, 6);
    const unsigned char expected[] = {0, 0, 0, 0x33, 0x00, 0x11, 0x22, 0x33, 0x00, 0, 0, 0};
    EXPECT_EQ(std::memcmp(block, expected, sizeof(block)), 0);
}

TEST(CoreMemory, BitArithmetic)
{
    EXPECT_EQ(Core::highestBit(0), -1);
    EXPECT_EQ(Core::highestBit(1), 0);
    EXPECT_EQ(Core::highestBit(0x80000000u), 31);
    EXPECT_EQ(Core::powerOfTwoBelow(100), 64);
    // powerOfTwoBelow returns the power of two at or below the value, and -1 for 0.
    EXPECT_EQ(Core::powerOfTwoBelow(64), 64);
    EXPECT_EQ(Core::powerOfTwoBelow(0), -1);
    signed char value = -100;
    EXPECT_EQ(Core::clampChar(value, -10, 10), -10);
    // clampChar also writes the clamped value back through its reference.
    EXPECT_EQ(value, -10);
    value = 50;
    EXPECT_EQ(Core::clampChar(value, -10, 10), 10);
}

} // namespace
