/*
 * Turns type codes into concrete image objects and copies rectangles between images of any two
 * types. createImage checks its arguments, fills in a default format name, builds the object
 * through newImage and discards one whose memory setup failed. copyImage resolves and checks the
 * rectangle, then tries the destination's copyFrom, the source's copyTo, a float image of the
 * rectangle and finally float images of both wholes, stopping at the first route that succeeds.
 */
#include "pixelgrove/image_factory.h"

#include "pixelgrove/dxtn_image.h"
#include "pixelgrove/float_template_image.h"
#include "pixelgrove/pal_image.h"
#include "pixelgrove/rgba_image.h"

#include <memory>

namespace {

using ImagePointer = std::unique_ptr<Image>;

// The sums are widened because x + width can pass INT_MAX in int, e.g. x = 2147483000 with width
// 1000. An empty rectangle at x == image->width still counts as inside.
bool rectangleInside(const Image* image, int x, int y, int width, int height)
{
    return x >= 0 && y >= 0 && width >= 0 && height >= 0 && (long long)x + width <= image->width &&
           (long long)y + height <= image->height;
}

// Palette images start with a null palette; RGBA types parse the name into PackedRGBA,
// float-template types parse it themselves, and INT, FLOAT and the DXT types ignore it.
Image* newImage(int type, int width, int height, const char* format, void* pixels, int pitch)
{
    switch (type) {
    case IMAGE_INT: return CORE_NEW IntImage(width, height, pixels, pitch);
    case IMAGE_FLOAT: return CORE_NEW FloatImage(width, height, pixels, pitch);
    case IMAGE_PAL4: return CORE_NEW Pal4Image(width, height, nullptr, pixels, pitch);
    case IMAGE_PAL8: return CORE_NEW Pal8Image(width, height, nullptr, pixels, pitch);
    case IMAGE_RGBA4: return CORE_NEW RGBA4Image(width, height, PackedRGBA(format), pixels, pitch);
    case IMAGE_RGBA8: return CORE_NEW RGBA8Image(width, height, PackedRGBA(format), pixels, pitch);
    case IMAGE_RGBA16: return CORE_NEW RGBA16Image(width, height, PackedRGBA(format), pixels, pitch);
    case IMAGE_RGBA24: return CORE_NEW RGBA24Image(width, height, PackedRGBA(format), pixels, pitch);
    case IMAGE_RGBA32: return CORE_NEW RGBA32Image(width, height, PackedRGBA(format), pixels, pitch);
    case IMAGE_RGBA64: return CORE_NEW RGBA64Image(width, height, PackedRGBA(format), pixels, pitch);
    case IMAGE_FLOAT16_1: return CORE_NEW Float16x1Image(width, height, format, pixels, pitch);
    case IMAGE_FLOAT16_2: return CORE_NEW Float16x2Image(width, height, format, pixels, pitch);
    case IMAGE_FLOAT16_4: return CORE_NEW Float16x4Image(width, height, format, pixels, pitch);
    case IMAGE_FLOAT32_1: return CORE_NEW Float32x1Image(width, height, format, pixels, pitch);
    case IMAGE_FLOAT32_2: return CORE_NEW Float32x2Image(width, height, format, pixels, pitch);
    case IMAGE_FLOAT32_4: return CORE_NEW Float32x4Image(width, height, format, pixels, pitch);
    case IMAGE_DXT1: return CORE_NEW ImageDXT1(width, height, pixels, pitch);
    case IMAGE_DXT3: return CORE_NEW ImageDXT3(width, height, pixels, pitch);
    case IMAGE_DXT5: return CORE_NEW ImageDXT5(width, height, pixels, pitch);
    default: return nullptr;
    }
}

// Goes through createImage, so failure gives null; the unique_ptr deletes the image directly, as
// its count was never raised.
ImagePointer newFloatImage(int width, int height)
{
    return ImagePointer(createImage(IMAGE_FLOAT, width, height, nullptr, nullptr, 0));
}

} // namespace

// Used by createImage when the caller's format is null or empty.
const char* defaultFormatName(int type)
{
    switch (type) {
    case IMAGE_RGBA4: return "A4";
    case IMAGE_RGBA8: return "A8";
    case IMAGE_RGBA16: return "R5G6B5";
    case IMAGE_RGBA24: return "R8G8B8";
    case IMAGE_RGBA32: return "R8G8B8A8";
    case IMAGE_RGBA64: return "R16G16B16A16";
    case IMAGE_FLOAT16_1:
    case IMAGE_FLOAT32_1: return "R";
    case IMAGE_FLOAT16_2:
    case IMAGE_FLOAT32_2: return "RG";
    case IMAGE_FLOAT16_4:
    case IMAGE_FLOAT32_4: return "RGBA";
    default: return "";
    }
}

Image* createImage(int type, int width, int height, const char* format, void* pixels, int pitch)
{
    // Only codes 1 to 19 name a concrete class; IMAGE_NONE and IMAGE_TYPE_COUNT are refused.
    if (type <= IMAGE_NONE || type >= IMAGE_TYPE_COUNT || width < 0 || height < 0 || pitch < 0)
        return nullptr;
    if (!format || !format[0])
        format = defaultFormatName(type);
    Image* image = newImage(type, width, height, format, pixels, pitch);
    // A new image has count 0 and no holder, so plain delete is the only cleanup.
    if (image && !image->isComplete()) {
        delete image;
        return nullptr;
    }
    return image;
}

Image* createImageLike(const Image* model, int width, int height, void* pixels, int pitch)
{
    // getFormat writes into a 256-byte buffer.
    char format[256];
    model->getFormat(format);
    return createImage(model->type(), width, height, format, pixels, pitch);
}

void copyImage(Image* src, Image* dst, int srcX, int srcY, int dstX, int dstY, int width, int height)
{
    if (!src || !dst)
        return;
    // A negative size takes the whole source's size, not what is left after srcX or srcY: srcX 8
    // with width -1 on a 64-wide source gives 8 + 64 = 72 > 64, so nothing is copied.
    if (width < 0)
        width = src->width;
    if (height < 0)
        height = src->height;
    if (width == 0 || height == 0)
        return;
    if (!rectangleInside(src, srcX, srcY, width, height) || !rectangleInside(dst, dstX, dstY, width, height))
        return;

    // The DXT copyFrom takes only INT or FLOAT sources on its 4 x 4 grid or the whole image; other
    // pairs fall through.
    if (dst->copyFrom(src, srcX, srcY, dstX, dstY, width, height))
        return;
    if (src->copyTo(dst, srcX, srcY, dstX, dstY, width, height))
        return;

    // Over a float image of the rectangle, for pairs the codec cannot take.
    if (const ImagePointer area = newFloatImage(width, height)) {
        if (src->copyTo(area.get(), srcX, srcY, 0, 0, width, height) &&
            dst->copyFrom(area.get(), 0, 0, dstX, dstY, width, height))
            return;
    }

    // Over float images of both wholes, for rectangles off the 4 x 4 blocks.
    const ImagePointer whole = newFloatImage(src->width, src->height);
    const ImagePointer target = newFloatImage(dst->width, dst->height);
    if (!whole || !target)
        return;
    src->copyTo(whole.get(), 0, 0, 0, 0, src->width, src->height);
    dst->copyTo(target.get(), 0, 0, 0, 0, dst->width, dst->height);
    whole->copyTo(target.get(), srcX, srcY, dstX, dstY, width, height);
    dst->copyFrom(target.get(), 0, 0, 0, 0, dst->width, dst->height);
}
