#pragma once
// Uncompressed Windows bitmaps: 16, 24 and 32 bits keep their bytes; 1, 4
// and 8 bits become PAL8 images.
#include <cstdint>

class Image;
class Loader;

struct BmpFileHeader {
    std::uint16_t magic = 0;
    std::uint32_t fileSize = 0;
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    std::uint32_t dataOffset = 0;
};

constexpr std::uint16_t bmpMagic = 0x4D42;

// Reads the 14-byte file header; 0 when the magic is "BM", else -1.
int readBmpFileHeader(Loader& loader, BmpFileHeader& header);
Image* loadBMP(Loader& loader);
