#pragma once

#include "pixelgrove/template_image.h"

#include <algorithm>
#include <cstdint>

// Direct row access to the two editable image types, with the per-channel
// arithmetic that the pixel operations share. INT channels are bytes
// (0..255), FLOAT channels the stored floats.
struct IntRows {
    using Pixel = IntColor;
    using ImageClass = IntImage;
    static constexpr int type = IMAGE_INT;

    static Pixel* row(const Image& image, int y) {
        return reinterpret_cast<Pixel*>(static_cast<const IntImage&>(image).surface().row(y));
    }
    static Tallix::cVector4 widen(const Pixel& pixel) {
        return {float(pixel.r), float(pixel.g), float(pixel.b), float(pixel.a)};
    }
    // Truncated toward zero and clamped to a byte, per channel.
    static Pixel narrow(const Tallix::cVector4& sum) {
        return {byteOf(sum.x), byteOf(sum.y), byteOf(sum.z), byteOf(sum.w)};
    }
    static Pixel average2(const Pixel& a, const Pixel& b) {
        return {std::uint8_t((a.r + b.r) >> 1), std::uint8_t((a.g + b.g) >> 1), std::uint8_t((a.b + b.b) >> 1),
                std::uint8_t((a.a + b.a) >> 1)};
    }
    static Pixel average4(const Pixel& a, const Pixel& b, const Pixel& c, const Pixel& d) {
        return {std::uint8_t((a.r + b.r + c.r + d.r) >> 2), std::uint8_t((a.g + b.g + c.g + d.g) >> 2),
                std::uint8_t((a.b + b.b + c.b + d.b) >> 2), std::uint8_t((a.a + b.a + c.a + d.a) >> 2)};
    }

    static std::uint8_t byteOf(float value) {
        if (!(value > 0.0f))
            return 0;
        return value >= 255.0f ? 255 : std::uint8_t(value);
    }
};

struct FloatRows {
    using Pixel = Tallix::cVector4;
    using ImageClass = FloatImage;
    static constexpr int type = IMAGE_FLOAT;

    static Pixel* row(const Image& image, int y) {
        return reinterpret_cast<Pixel*>(static_cast<const FloatImage&>(image).surface().row(y));
    }
    static Tallix::cVector4 widen(const Pixel& pixel) { return pixel; }
    static Pixel narrow(const Tallix::cVector4& sum) { return sum; }
    static Pixel average2(const Pixel& a, const Pixel& b) { return (a + b) * 0.5f; }
    static Pixel average4(const Pixel& a, const Pixel& b, const Pixel& c, const Pixel& d) {
        return (a + b + c + d) * 0.25f;
    }
};

// Calls operation.template run<Rows>() for an INT or FLOAT image; nothing for
// any other type.
template <class Operation>
void dispatchEditable(const Image* image, Operation&& operation) {
    if (!image)
        return;
    if (image->type() == IMAGE_INT)
        operation.template run<IntRows>();
    else if (image->type() == IMAGE_FLOAT)
        operation.template run<FloatRows>();
}
