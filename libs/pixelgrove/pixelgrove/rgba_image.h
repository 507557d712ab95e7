/*
 * Packs colours into integer pixel words of several widths through a PackedRGBA format. RGBAImage
 * is the abstract base: it holds the format and exposes the raw word. RGBATemplate binds that base
 * to a surface whose element is the storage type. RGBAImageTraits widens that element to a 64-bit
 * word for the format to unpack into a float colour, and narrows a packed colour back. getPixel
 * and setPixel go through the format, while getPacked and setPacked move the raw word only.
 */
#pragma once
// Packed images (types 5 to 10): one pixel word of 4 to 64 bits described by
// a PackedRGBA format.
#include "pixelgrove/pixel_format.h"
#include "pixelgrove/template_image.h"

#include <cstdint>
#include <type_traits>

// A 3-byte pixel word, least significant byte first.
struct u24 {
    // Three separate bytes keep the struct exactly 3 bytes wide, so a row of u24 has no padding
    // between pixels.
    std::uint8_t bytes[3];

    // Keeps bits 0 to 23 of word, and the byte casts drop higher bits; 0x12345678 gives bytes
    // 0x78, 0x56, 0x34.
    static u24 fromWord(std::uint64_t word)
    {
        return {{std::uint8_t(word), std::uint8_t(word >> 8), std::uint8_t(word >> 16)}};
    }
    // Rebuilds the word with the top 40 bits zero, so fromWord(w).word() equals w & 0xFFFFFF.
    std::uint64_t word() const { return bytes[0] | (std::uint64_t(bytes[1]) << 8) | (std::uint64_t(bytes[2]) << 16); }
};
// SurfaceMemory<u24> offsets a row by x * sizeof(T), so a 3-byte stride depends on this size.
static_assert(sizeof(u24) == 3);

class RGBAImage : public PixelImage {
public:
    RGBAImage(int width, int height, const PackedRGBA& format) : PixelImage(width, height), m_format(format) {}

    RGBAImage* asRGBAImage() override { return this; }
    // Writes the format's name into the caller's buffer and returns what getName returns.
    char* getFormat(char* buffer) const override { return m_format.getName(buffer); }
    // A bad name leaves the empty format.
    void setFormat(const char* name) override { m_format = PackedRGBA(name); }

    // The raw word zero-extended to 64 bits; setting truncates to the storage.
    virtual std::uint64_t getPacked(int x, int y) const = 0;
    virtual void setPacked(int x, int y, std::uint64_t value) = 0;

    // The traits read this reference for every pixel, so a setFormat call changes how stored words
    // are read without touching memory.
    const PackedRGBA& format() const { return m_format; }

private:
    PackedRGBA m_format;
};

template <class T>
struct RGBAImageTraits {
    // Only u24 needs a member call; each other T used below is an unsigned integer, and a plain
    // cast zero-extends it to 64 bits.
    static std::uint64_t widen(T pixel)
    {
        if constexpr (std::is_same_v<T, u24>)
            return pixel.word();
        else
            return std::uint64_t(pixel);
    }
    // The cast to T keeps the low bits, so setPacked(x, y, 0x1FF) on an RGBA8 image stores 0xFF;
    // on RGBA4 the surface also keeps only the low nibble.
    static T narrow(std::uint64_t word)
    {
        if constexpr (std::is_same_v<T, u24>)
            return u24::fromWord(word);
        else
            return T(word);
    }
    // unpack always sees a zero-extended 64-bit word, whatever the storage width.
    static Tallix::cVector4 read(const RGBAImage& image, T pixel) { return image.format().unpack(widen(pixel)); }
    // narrow keeps only the low bits of pack's word that fit in T.
    static T write(const RGBAImage& image, const Tallix::cVector4& colour) { return narrow(image.format().pack(colour)); }
};

// N is the number that type() returns; each alias below pairs T with a surface whose Pixel is that
// same type, so widen and narrow match get and set.
template <int N, class T, class Surface>
class RGBATemplate : public TemplateImage<N, RGBAImage, RGBAImageTraits<T>, Surface> {
public:
    using Traits = RGBAImageTraits<T>;

    // format is passed after width, height, pixels and pitch, and reaches RGBAImage before the
    // surface is set up in the body.
    RGBATemplate(int width, int height, const PackedRGBA& format, void* pixels, int pitch)
        : TemplateImage<N, RGBAImage, Traits, Surface>(width, height, pixels, pitch, format)
    {
    }

    // These bypass the format: they read or write the stored bits only.
    std::uint64_t getPacked(int x, int y) const override { return Traits::widen(this->surface().get(x, y)); }
    void setPacked(int x, int y, std::uint64_t value) override { this->surface().set(x, y, Traits::narrow(value)); }
};

using RGBA4Image = RGBATemplate<IMAGE_RGBA4, unsigned char, Surface4Bit<0>>;
using RGBA8Image = RGBATemplate<IMAGE_RGBA8, unsigned char, SurfaceMemory<unsigned char>>;
using RGBA16Image = RGBATemplate<IMAGE_RGBA16, unsigned short, SurfaceMemory<unsigned short>>;
using RGBA24Image = RGBATemplate<IMAGE_RGBA24, u24, SurfaceMemory<u24>>;
using RGBA32Image = RGBATemplate<IMAGE_RGBA32, unsigned int, SurfaceMemory<unsigned int>>;
using RGBA64Image = RGBATemplate<IMAGE_RGBA64, std::uint64_t, SurfaceMemory<std::uint64_t>>;
