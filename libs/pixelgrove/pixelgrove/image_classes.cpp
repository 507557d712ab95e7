// The concrete image classes, instantiated once here with their copy rules.
#include "pixelgrove/float_template_image.h"
#include "pixelgrove/pal_image.h"
#include "pixelgrove/rgba_image.h"
#include "pixelgrove/template_image_impl.h"

#include "Core/Debug.h"

// Parsing with an expected count of 0 lets the name alone decide how many slots it needs; a name
// that needs more than this pixel's channels is logged and replaced by the default format, which
// the factory header calls all-absent, so reads give 1 in each channel and writes store 0.
void FloatTemplateBase::setFormat(const char* name)
{
    const FloatTemplateFormat parsed(name, 0);
    if (parsed.slotsUsed() > m_channelCount) {
        Core::debugPrintf("FloatTemplateFormat() got %d channels for a %d channel pixel in '%s'\n", parsed.slotsUsed(),
                          m_channelCount, name ? name : "");
        m_format = FloatTemplateFormat();
        return;
    }
    m_format = parsed;
}

// Each explicit instantiation compiles the members from template_image_impl.h for one concrete
// class, covering type codes 1 to 16; the block-compressed types are not instantiated here.
template class TemplateImage<IMAGE_INT, PixelImage, IntImageTraits, SurfaceMemory<IntColor>>;
template class TemplateImage<IMAGE_FLOAT, PixelImage, FloatImageTraits, SurfaceMemory<Tallix::cVector4>>;
template class TemplateImage<IMAGE_PAL4, PalImage, PalImageTraits, Surface4Bit<0>>;
template class TemplateImage<IMAGE_PAL8, PalImage, PalImageTraits, SurfaceMemory<unsigned char>>;
// PAL4 and RGBA4 share Surface4Bit<0> storage, and PAL8 and RGBA8 share one unsigned char a pixel;
// they differ in base class and traits.
template class TemplateImage<IMAGE_RGBA4, RGBAImage, RGBAImageTraits<unsigned char>, Surface4Bit<0>>;
template class TemplateImage<IMAGE_RGBA8, RGBAImage, RGBAImageTraits<unsigned char>, SurfaceMemory<unsigned char>>;
template class TemplateImage<IMAGE_RGBA16, RGBAImage, RGBAImageTraits<unsigned short>, SurfaceMemory<unsigned short>>;
template class TemplateImage<IMAGE_RGBA24, RGBAImage, RGBAImageTraits<u24>, SurfaceMemory<u24>>;
template class TemplateImage<IMAGE_RGBA32, RGBAImage, RGBAImageTraits<unsigned int>, SurfaceMemory<unsigned int>>;
template class TemplateImage<IMAGE_RGBA64, RGBAImage, RGBAImageTraits<std::uint64_t>, SurfaceMemory<std::uint64_t>>;
// The literal codes 11 to 16 equal IMAGE_FLOAT16_1 to IMAGE_FLOAT32_4, so these are the same
// classes as the Float16x1Image to Float32x4Image aliases that the factory creates.
template class TemplateImage<11, FloatTemplateBase, FloatTemplateTraits<FloatTemplatePixel<f16, 1>>,
                             SurfaceMemory<FloatTemplatePixel<f16, 1>>>;
template class TemplateImage<12, FloatTemplateBase, FloatTemplateTraits<FloatTemplatePixel<f16, 2>>,
                             SurfaceMemory<FloatTemplatePixel<f16, 2>>>;
template class TemplateImage<13, FloatTemplateBase, FloatTemplateTraits<FloatTemplatePixel<f16, 4>>,
                             SurfaceMemory<FloatTemplatePixel<f16, 4>>>;
template class TemplateImage<14, FloatTemplateBase, FloatTemplateTraits<FloatTemplatePixel<float, 1>>,
                             SurfaceMemory<FloatTemplatePixel<float, 1>>>;
template class TemplateImage<15, FloatTemplateBase, FloatTemplateTraits<FloatTemplatePixel<float, 2>>,
                             SurfaceMemory<FloatTemplatePixel<float, 2>>>;
template class TemplateImage<16, FloatTemplateBase, FloatTemplateTraits<FloatTemplatePixel<float, 4>>,
                             SurfaceMemory<FloatTemplatePixel<float, 4>>>;
