#pragma once
// Row tables over pixel memory: whole pixels of type T, or 4-bit pixels two
// to a byte. Pixels are read and written through memcpy, so a caller's pitch
// need not keep T aligned.
#include "pixelgrove/image.h"

#include <cstdint>
#include <cstring>

// Sets up the row table of a surface over caller memory (not owned) or over
// zero-filled memory that the image owns. False when a size does not fit or
// memory is out.
bool initSurfaceRows(Image& owner, std::uint8_t**& rows, int& pitch, int height, void* pixels, int givenPitch,
                     long long defaultPitch);
void freeSurfaceRows(std::uint8_t**& rows);

template <class T, class Pointer = T*, class Reference = T&>
class SurfaceMemory {
public:
    using Pixel = T;

    SurfaceMemory() = default;
    ~SurfaceMemory() { freeSurfaceRows(m_rows); }
    SurfaceMemory(const SurfaceMemory&) = delete;
    SurfaceMemory& operator=(const SurfaceMemory&) = delete;

    static long long defaultPitch(int width) { return (long long)width * sizeof(T); }

    bool init(Image& owner, int width, int height, void* pixels, int givenPitch)
    {
        return initSurfaceRows(owner, m_rows, m_pitch, height, pixels, givenPitch, defaultPitch(width));
    }

    T get(int x, int y) const
    {
        T value;
        std::memcpy(&value, m_rows[y] + std::size_t(x) * sizeof(T), sizeof(T));
        return value;
    }
    void set(int x, int y, const T& value) { std::memcpy(m_rows[y] + std::size_t(x) * sizeof(T), &value, sizeof(T)); }

    std::uint8_t* row(int y) const { return m_rows[y]; }
    int pitch() const { return m_pitch; }

private:
    std::uint8_t** m_rows = nullptr;
    int m_pitch = 0;
};

// Pixel x of a row lives in byte x / 2: the low nibble for even x, the high
// nibble for odd x. Writing keeps the other nibble.
template <int Unused>
class Surface4Bit {
public:
    using Pixel = std::uint8_t;

    Surface4Bit() = default;
    ~Surface4Bit() { freeSurfaceRows(m_rows); }
    Surface4Bit(const Surface4Bit&) = delete;
    Surface4Bit& operator=(const Surface4Bit&) = delete;

    static long long defaultPitch(int width) { return ((long long)width + 1) / 2; }

    bool init(Image& owner, int width, int height, void* pixels, int givenPitch)
    {
        return initSurfaceRows(owner, m_rows, m_pitch, height, pixels, givenPitch, defaultPitch(width));
    }

    std::uint8_t get(int x, int y) const
    {
        const std::uint8_t byte = m_rows[y][x >> 1];
        return (x & 1) ? std::uint8_t(byte >> 4) : std::uint8_t(byte & 0x0F);
    }
    void set(int x, int y, std::uint8_t value)
    {
        std::uint8_t& byte = m_rows[y][x >> 1];
        byte = (x & 1) ? std::uint8_t((byte & 0x0F) | ((value & 0x0F) << 4)) : std::uint8_t((byte & 0xF0) | (value & 0x0F));
    }

    std::uint8_t* row(int y) const { return m_rows[y]; }
    int pitch() const { return m_pitch; }

private:
    std::uint8_t** m_rows = nullptr;
    int m_pitch = 0;
};
