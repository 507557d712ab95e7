#pragma once
// Palettes and the palettised images PAL4 and PAL8.
#include "pixelgrove/template_image.h"

// Up to 256 float colours with the rules that pick the entry nearest to a
// colour. Shared by images through its reference count.
class Palette : public Core::cAllocated {
public:
    enum Flags {
        OPAQUE_MATCHES_OPAQUE = 1,        // alpha 1 matches only entries of alpha 1
        TRANSPARENT_MATCHES_TRANSPARENT = 2, // alpha 0 matches only entries of alpha 0
        ALPHA_WEIGHTED = 4,               // colour differences weighted by 16 x alpha
    };
    static constexpr int maximumCount = 256;
    static constexpr int extraDataSize = 4104;

    Palette();
    // Copies count, colours and flags; the copy's count of references starts at 0.
    Palette(const Palette& other);
    Palette& operator=(const Palette& other);
    virtual ~Palette() = default;

    int nearest(const Tallix::cVector4& colour) const;

    int getCount() const { return count; }
    // Clamped to 0..256.
    void setCount(int newCount);

    // The 4104-byte block: count, 256 colours, flags, little-endian.
    void writeExtraData(void* buffer) const;
    void readExtraData(const void* data);

    void addRef() { ++refCount; }
    // Deletes the palette when the count falls to 0 or below.
    int release();

private:
    float distance(const Tallix::cVector4& entry, const Tallix::cVector4& colour, float weight, float bound) const;

    int count = 0;

public:
    Tallix::cVector4 colours[maximumCount];
    int flags = OPAQUE_MATCHES_OPAQUE | TRANSPARENT_MATCHES_TRANSPARENT | ALPHA_WEIGHTED;
    int refCount = 0;
};

class PalImage : public PixelImage {
public:
    // A null palette gets a new empty one. The image holds one reference.
    PalImage(int width, int height, Palette* palette);
    ~PalImage() override;

    PalImage* asPalImage() override { return this; }
    int getExtraData(void* buffer) const override;
    int setExtraData(const void* data) override;

    // The raw index; not checked against the palette's count.
    virtual int getIndex(int x, int y) const = 0;
    virtual void setIndex(int x, int y, int index) = 0;

    Palette* palette() const { return m_palette; }

private:
    Palette* m_palette;
};

struct PalImageTraits {
    static Tallix::cVector4 read(const PalImage& image, std::uint8_t index) { return image.palette()->colours[index]; }
    static std::uint8_t write(const PalImage& image, const Tallix::cVector4& colour)
    {
        return std::uint8_t(image.palette()->nearest(colour));
    }
};

template <int N, class Surface>
class PalTemplate : public TemplateImage<N, PalImage, PalImageTraits, Surface> {
public:
    PalTemplate(int width, int height, Palette* palette, void* pixels, int pitch)
        : TemplateImage<N, PalImage, PalImageTraits, Surface>(width, height, pixels, pitch, palette)
    {
    }

    int getIndex(int x, int y) const override { return this->surface().get(x, y); }
    void setIndex(int x, int y, int index) override { this->surface().set(x, y, std::uint8_t(index)); }
};

using Pal4Image = PalTemplate<IMAGE_PAL4, Surface4Bit<0>>;
using Pal8Image = PalTemplate<IMAGE_PAL8, SurfaceMemory<unsigned char>>;
