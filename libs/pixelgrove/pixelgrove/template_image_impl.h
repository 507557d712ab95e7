/*
 * Defines how the concrete images copy rectangles to and from other images. copyFrom and copyTo
 * first match the other image's type. The same type goes through copySameType, and an INT or FLOAT
 * partner is converted pixel by pixel through the traits. For any other type, copyFrom fails but
 * copyTo falls back to PixelImage::copyTo. No loop checks bounds, so the rectangle must already
 * lie inside both images.
 */
#pragma once
// Copy rules of the concrete pixel images. Included only where the image
// classes are instantiated.
#include "pixelgrove/template_image.h"

namespace templateImageCopy {

// Same type: the source's colour stored with the destination's rule. INT
// pixels survive that round trip unchanged, so they are copied as they are.
template <int N, class Base, class Traits, class Surface>
void copySameType(const TemplateImage<N, Base, Traits, Surface>& src, TemplateImage<N, Base, Traits, Surface>& dst,
                  int srcX, int srcY, int dstX, int dstY, int width, int height)
{
    // Pixels go one at a time in row order, so when src and dst are the same image an overlapping
    // rectangle reads pixels this loop already wrote.
    const Surface& from = src.surface();
    Surface& to = dst.surface();
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            // Only INT is copied raw. Other types read with the source's rule and write with the
            // destination's, so two RGBA32 images with different formats convert between them
            // here.
            if constexpr (N == IMAGE_INT)
                to.set(dstX + i, dstY + j, from.get(srcX + i, srcY + j));
            else
                to.set(dstX + i, dstY + j, Traits::write(dst, Traits::read(src, from.get(srcX + i, srcY + j))));
        }
    }
}

} // namespace templateImageCopy

template <int N, class Base, class Traits, class Surface>
bool TemplateImage<N, Base, Traits, Surface>::copyFrom(const Image* src, int srcX, int srcY, int dstX, int dstY, int width,
                                                       int height)
{
    // A matching type number alone does not prove the class; if the dynamic_cast finds another
    // class, the copy fails.
    if (src->type() == N) {
        const auto* same = dynamic_cast<const TemplateImage*>(src);
        if (!same)
            return false;
        templateImageCopy::copySameType(*same, *this, srcX, srcY, dstX, dstY, width, height);
        return true;
    }
    // asIntImage fills the pointer; if it returns false, the source reports type INT but gives no
    // IntImage, and the copy fails.
    if (src->type() == IMAGE_INT) {
        const IntImage* ints = nullptr;
        if (!src->asIntImage(ints))
            return false;
        const auto& from = ints->surface();
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                m_surface.set(dstX + i, dstY + j, Traits::write(*this, from.get(srcX + i, srcY + j).toVector()));
        return true;
    }
    if (src->type() == IMAGE_FLOAT) {
        const FloatImage* floats = nullptr;
        if (!src->asFloatImage(floats))
            return false;
        const auto& from = floats->surface();
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                m_surface.set(dstX + i, dstY + j, Traits::write(*this, from.get(srcX + i, srcY + j)));
        return true;
    }
    // Other source types are refused, leaving the caller to find another route.
    return false;
}

template <int N, class Base, class Traits, class Surface>
bool TemplateImage<N, Base, Traits, Surface>::copyTo(Image* dst, int srcX, int srcY, int dstX, int dstY, int width,
                                                     int height) const
{
    if (dst->type() == N) {
        auto* same = dynamic_cast<TemplateImage*>(dst);
        if (!same)
            return false;
        templateImageCopy::copySameType(*this, *same, srcX, srcY, dstX, dstY, width, height);
        return true;
    }
    if (dst->type() == IMAGE_INT) {
        IntImage* ints = nullptr;
        if (!dst->asIntImage(ints))
            return false;
        auto& to = ints->surface();
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i) {
                // setFromVector clamps and truncates each channel, so 0.999 becomes byte 254, as
                // the colour tests expect.
                IntColor pixel;
                pixel.setFromVector(Traits::read(*this, m_surface.get(srcX + i, srcY + j)));
                to.set(dstX + i, dstY + j, pixel);
            }
        }
        return true;
    }
    if (dst->type() == IMAGE_FLOAT) {
        FloatImage* floats = nullptr;
        if (!dst->asFloatImage(floats))
            return false;
        auto& to = floats->surface();
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                to.set(dstX + i, dstY + j, Traits::read(*this, m_surface.get(srcX + i, srcY + j)));
        return true;
    }
    // Unlike copyFrom, a destination of any other type gets the base class copy instead of false.
    return PixelImage::copyTo(dst, srcX, srcY, dstX, dstY, width, height);
}
