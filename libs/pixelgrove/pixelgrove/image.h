#pragma once
// The abstract image and the pixel-addressable image.
#include "Core/Alloc.h"
#include "Tallix/Vector/Vector4.h"

class PixelImage;
class RGBAImage;
class PalImage;
class IntImage;
class FloatImage;
class Loader;
class Saver;

enum ImageType {
    IMAGE_NONE = 0,
    IMAGE_INT = 1,
    IMAGE_FLOAT = 2,
    IMAGE_PAL4 = 3,
    IMAGE_PAL8 = 4,
    IMAGE_RGBA4 = 5,
    IMAGE_RGBA8 = 6,
    IMAGE_RGBA16 = 7,
    IMAGE_RGBA24 = 8,
    IMAGE_RGBA32 = 9,
    IMAGE_RGBA64 = 10,
    IMAGE_FLOAT16_1 = 11,
    IMAGE_FLOAT16_2 = 12,
    IMAGE_FLOAT16_4 = 13,
    IMAGE_FLOAT32_1 = 14,
    IMAGE_FLOAT32_2 = 15,
    IMAGE_FLOAT32_4 = 16,
    IMAGE_DXT1 = 17,
    IMAGE_DXT3 = 18,
    IMAGE_DXT5 = 19,
    IMAGE_TYPE_COUNT = 20,
};

// Indexed by type code, "NONE" to "DXT5", then a null entry.
extern const char* const imageTypeNames[IMAGE_TYPE_COUNT + 1];

// True for 1, 2, 4, ... 2^30.
bool isPowerOfTwo(int n);

// An image never changes its type, width or height. Images are shared through
// RefCount<Image>, which deletes one when its count falls to 0 or below.
class Image : public Core::cAllocated {
public:
    Image(int width_, int height_) : width(width_), height(height_) {}
    virtual ~Image();

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // The owned pixel memory and its size; null and 0 when the caller owns it.
    virtual void* getRawData(int* size);
    // The image owns the memory from then on.
    virtual void setRawData(void* data, int size);
    virtual int type() const = 0;
    virtual PixelImage* asPixelImage();
    virtual RGBAImage* asRGBAImage();
    virtual PalImage* asPalImage();
    // The buffer holds 256 bytes.
    virtual char* getFormat(char* buffer) const;
    virtual void setFormat(const char* name);
    virtual bool copyFrom(const Image* src, int srcX, int srcY, int dstX, int dstY, int width, int height) = 0;
    virtual bool copyTo(Image* dst, int srcX, int srcY, int dstX, int dstY, int width, int height) const = 0;
    virtual int getExtraData(void* buffer) const;
    virtual int setExtraData(const void* data);

    const PixelImage* asPixelImage() const { return const_cast<Image*>(this)->asPixelImage(); }
    const RGBAImage* asRGBAImage() const { return const_cast<Image*>(this)->asRGBAImage(); }
    const PalImage* asPalImage() const { return const_cast<Image*>(this)->asPalImage(); }

    bool asIntImage(IntImage*& out);
    bool asIntImage(const IntImage*& out) const;
    bool asFloatImage(FloatImage*& out);
    bool asFloatImage(const FloatImage*& out) const;

    // Files by extension and the native format (image_file.cpp). The raw
    // operations read or write one image at the stream's position.
    static Image* load(const char* name);
    bool save(const char* name);
    static Image* loadRaw(Loader& loader);
    static bool saveRaw(Image* image, Saver& saver);

    // False when the image could not get its memory; the factory discards it.
    bool isComplete() const { return m_complete; }

    // Intrusive count for RefCount<Image>: a release that leaves it at 0 or
    // below deletes the image.
    void addRef() { ++refCount; }
    int release();

    const int width;
    const int height;

protected:
    void markIncomplete() { m_complete = false; }

private:
    void* m_rawData = nullptr;
    int m_rawSize = 0;

public:
    int refCount = 0;

private:
    bool m_complete = true;
};

class PixelImage : public Image {
public:
    using Image::Image;

    PixelImage* asPixelImage() override { return this; }
    // Generic pixel-by-pixel copies; false when the other image has no pixels.
    bool copyFrom(const Image* src, int srcX, int srcY, int dstX, int dstY, int width, int height) override;
    bool copyTo(Image* dst, int srcX, int srcY, int dstX, int dstY, int width, int height) const override;

    // No bounds checks: callers keep 0 <= x < width and 0 <= y < height.
    virtual Tallix::cVector4 getPixel(int x, int y) const = 0;
    virtual void setPixel(int x, int y, const Tallix::cVector4& colour) = 0;
};
