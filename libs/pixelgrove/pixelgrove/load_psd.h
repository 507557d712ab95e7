#pragma once
// The flattened image of PSD files: grey, indexed and RGB at 8 or 16 bits
// per channel, raw or PackBits.
#include <cstdint>

class Image;
class Loader;
class OssLoader;

// Delivers a PackBits stream one byte at a time; read() delivers many at once
// with the same result and returns how many it delivered before the stream
// failed.
class PackBitsReader {
public:
    explicit PackBitsReader(OssLoader* loader) : m_loader(loader) {}

    std::uint8_t readByte();
    // The first byte is the high one.
    std::uint16_t read16();
    int read(std::uint8_t* out, int count);

private:
    OssLoader* m_loader;
    int m_literal = 0;
    int m_repeat = 0;
    std::uint8_t m_repeated = 0;
};

// Read rows x width samples of one channel, writing each at destination and
// stepping it by stride bytes; compressed data goes through one PackBitsReader.
void readPsdChannel8(int rows, bool compressed, int stride, OssLoader* loader, std::uint8_t* destination, int width);
void readPsdChannel16(int rows, bool compressed, int stride, OssLoader* loader, std::uint8_t* destination, int width);

Image* loadPSD(Loader& loader);
