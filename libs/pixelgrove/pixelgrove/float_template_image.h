#pragma once
// Float images of 1, 2 or 4 channels (types 11 to 16), in half or single
// precision, whose channel order is a FloatTemplateFormat.
#include "pixelgrove/pixel_format.h"
#include "pixelgrove/template_image.h"

#include <type_traits>

template <class T, int C>
struct FloatTemplatePixel {
    T values[C];
};

class FloatTemplateBase : public PixelImage {
public:
    FloatTemplateBase(int width, int height, const char* name, int channelCount)
        : PixelImage(width, height), m_format(name, channelCount), m_channelCount(channelCount)
    {
    }

    char* getFormat(char* buffer) const override { return m_format.getName(buffer); }
    // Any number of letters up to the pixel's channel count; a name that needs
    // more slots than the pixel has is refused and leaves no channel.
    void setFormat(const char* name) override;

    const FloatTemplateFormat& format() const { return m_format; }
    int channelCount() const { return m_channelCount; }

private:
    FloatTemplateFormat m_format;
    int m_channelCount;
};

template <class Pixel>
struct FloatTemplateTraits;

template <class T, int C>
struct FloatTemplateTraits<FloatTemplatePixel<T, C>> {
    using Pixel = FloatTemplatePixel<T, C>;

    static float widen(T value)
    {
        if constexpr (std::is_same_v<T, f16>)
            return floatFromHalf(value);
        else
            return value;
    }
    static T narrow(float value)
    {
        if constexpr (std::is_same_v<T, f16>)
            return halfFromFloat(value);
        else
            return value;
    }
    static bool usable(int slot) { return slot >= 0 && slot < C; }

    // Absent channels read 1.
    static Tallix::cVector4 read(const FloatTemplateBase& image, const Pixel& pixel)
    {
        const int* slots = image.format().slots;
        Tallix::cVector4 colour;
        for (int channel = 0; channel < 4; ++channel)
            colour[channel] = usable(slots[channel]) ? widen(pixel.values[slots[channel]]) : 1.0f;
        return colour;
    }
    // Slots that no channel maps to are written as 0.
    static Pixel write(const FloatTemplateBase& image, const Tallix::cVector4& colour)
    {
        const int* slots = image.format().slots;
        Pixel pixel;
        for (int slot = 0; slot < C; ++slot)
            pixel.values[slot] = narrow(0.0f);
        for (int channel = 0; channel < 4; ++channel)
            if (usable(slots[channel]))
                pixel.values[slots[channel]] = narrow(colour[channel]);
        return pixel;
    }
};

template <int N, class T, int C>
class FloatImageTemplate
    : public TemplateImage<N, FloatTemplateBase, FloatTemplateTraits<FloatTemplatePixel<T, C>>,
                           SurfaceMemory<FloatTemplatePixel<T, C>>> {
public:
    using Base = TemplateImage<N, FloatTemplateBase, FloatTemplateTraits<FloatTemplatePixel<T, C>>,
                               SurfaceMemory<FloatTemplatePixel<T, C>>>;

    // The name is parsed with C expected letters.
    FloatImageTemplate(int width, int height, const char* name, void* pixels, int pitch)
        : Base(width, height, pixels, pitch, name, C)
    {
    }
};

using Float16x1Image = FloatImageTemplate<IMAGE_FLOAT16_1, f16, 1>;
using Float16x2Image = FloatImageTemplate<IMAGE_FLOAT16_2, f16, 2>;
using Float16x4Image = FloatImageTemplate<IMAGE_FLOAT16_4, f16, 4>;
using Float32x1Image = FloatImageTemplate<IMAGE_FLOAT32_1, float, 1>;
using Float32x2Image = FloatImageTemplate<IMAGE_FLOAT32_2, float, 2>;
using Float32x4Image = FloatImageTemplate<IMAGE_FLOAT32_4, float, 4>;
