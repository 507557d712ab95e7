/*
 * Joins a storage surface to a colour rule to make the concrete pixel images. TemplateImage owns
 * one Surface and reports N as its type. It sends getPixel and setPixel through Traits::read and
 * Traits::write, which receive the image itself so a trait can use per-image state such as a
 * format. IntImage and FloatImage are the two fixed instances. copyFrom and copyTo are defined in
 * template_image_impl.h.
 */
#pragma once
// The concrete pixel images: a surface of pixels plus a traits class that
// turns one stored pixel into a float colour and back.
#include "pixelgrove/colour.h"
#include "pixelgrove/image.h"
#include "pixelgrove/surface_memory.h"

#include <utility>

// Base is the class being extended (PixelImage or RGBAImage); Surface must supply Pixel, init, get
// and set.
template <int N, class Base, class Traits, class Surface>
class TemplateImage : public Base {
public:
    using Pixel = typename Surface::Pixel;

    // Any extra arguments go to Base after width and height, which is how RGBATemplate passes its
    // format.
    template <class... BaseArguments>
    TemplateImage(int width, int height, void* pixels, int pitch, BaseArguments&&... baseArguments)
        : Base(width, height, std::forward<BaseArguments>(baseArguments)...)
    {
        // Failure does not throw: the image is marked incomplete instead. Because of the
        // short-circuit, init is never called with a negative width, which would give a negative
        // default pitch.
        if (width < 0 || !m_surface.init(*this, width, height, pixels, pitch))
            this->markIncomplete();
    }

    int type() const override { return N; }
    bool copyFrom(const Image* src, int srcX, int srcY, int dstX, int dstY, int width, int height) override;
    bool copyTo(Image* dst, int srcX, int srcY, int dstX, int dstY, int width, int height) const override;

    // There is no bounds check: x and y must lie inside the image, since the surface indexes its
    // row table directly.
    Tallix::cVector4 getPixel(int x, int y) const override { return Traits::read(*this, m_surface.get(x, y)); }
    void setPixel(int x, int y, const Tallix::cVector4& colour) override { m_surface.set(x, y, Traits::write(*this, colour)); }

    // These give copy code and subclasses the stored pixels without any colour conversion.
    const Surface& surface() const { return m_surface; }
    Surface& surface() { return m_surface; }

private:
    Surface m_surface;
};

// IntColor already is the stored pixel, so both directions are IntColor's own conversions; the
// image argument is not used.
struct IntImageTraits {
    static Tallix::cVector4 read(const PixelImage&, const IntColor& pixel) { return pixel.toVector(); }
    static IntColor write(const PixelImage&, const Tallix::cVector4& colour)
    {
        IntColor pixel;
        pixel.setFromVector(colour);
        return pixel;
    }
};

// Stored pixels are float vectors, so both directions return the colour unchanged, with no
// clamping.
struct FloatImageTraits {
    static Tallix::cVector4 read(const PixelImage&, const Tallix::cVector4& pixel) { return pixel; }
    static Tallix::cVector4 write(const PixelImage&, const Tallix::cVector4& colour) { return colour; }
};

// Type 1: four bytes r, g, b, a per pixel.
class IntImage : public TemplateImage<IMAGE_INT, PixelImage, IntImageTraits, SurfaceMemory<IntColor>> {
public:
    IntImage(int width, int height, void* pixels, int pitch) : TemplateImage(width, height, pixels, pitch) {}

    // Points into the surface's row, so writes through it skip setPixel.
    IntColor* pixelAddress(int x, int y) const { return reinterpret_cast<IntColor*>(surface().row(y)) + x; }
};

// Type 2: four floats r, g, b, a per pixel.
class FloatImage : public TemplateImage<IMAGE_FLOAT, PixelImage, FloatImageTraits, SurfaceMemory<Tallix::cVector4>> {
public:
    FloatImage(int width, int height, void* pixels, int pitch) : TemplateImage(width, height, pixels, pitch) {}
};
