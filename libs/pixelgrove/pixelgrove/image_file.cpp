/*
 * Chooses a loader or saver by file extension and reads and writes the native raw format: tag,
 * type, width, height, format name, extra data and pixel bytes, each variable part preceded by its
 * length. Loading checks every length against limits and against the bytes still in the stream
 * before allocating, so a short header cannot size a large image. Saving marks the stream failed
 * when the writer fails, so closing discards the partial file. Small helpers check image sizes,
 * data sufficiency and errors along a chain of wrapped streams.
 */
#include "pixelgrove/image_file.h"

#include "pixelgrove/image_factory.h"
#include "pixelgrove/load_bmp.h"
#include "pixelgrove/load_psd.h"
#include "pixelgrove/load_tga.h"
#include "pixelgrove/pal_image.h"

#include "Core/Utf8.h"
#include "oss_wrapper.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The null entry ends the table for findEntry; extensions are compared without regard to case.
const ImageLoaderEntry imageLoaders[] = {
    {"bmp", loadBMP},
    {"psd", loadPSD},
    {"tga", loadTGA},
    {"pxgv", Image::loadRaw},
    {nullptr, nullptr},
};

// Only tga and pxgv have writers, so save refuses bmp and psd names.
const ImageSaverEntry imageSavers[] = {
    {"tga", saveTGA},
    {"pxgv", Image::saveRaw},
    {nullptr, nullptr},
};

// Scans back from the end; a path separator met before a dot means no extension, so "dir.v/file"
// gives null and "a.tga" gives "tga".
const char* findImageFileExtension(const char* name)
{
    if (!name)
        return nullptr;
    for (const char* p = name + std::strlen(name); p > name;) {
        --p;
        if (*p == '/' || *p == '\\')
            return nullptr;
        if (*p == '.')
            return p + 1;
    }
    return nullptr;
}

// Sides within int range keep the 64-bit product from overflowing.
bool imageFileSizeAllowed(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= maximumImageFileSide && height <= maximumImageFileSide &&
           width * height <= maximumImageFilePixels;
}

// Sizes up to cutImageFilePixels always pass. Above that, with 1000 bytes left, 2 bytes and 1
// pixel a unit, encodable is 500 and pixels / cutImageFileShare must not exceed it. Negative bytes
// count as 0 and a unit of under 1 byte as 1, so there is no division by zero.
bool imageFileDataSuffices(std::int64_t width, std::int64_t height, std::int64_t bytesLeft,
                           std::int64_t bytesPerUnit, std::int64_t pixelsPerUnit)
{
    const std::int64_t pixels = width * height;
    if (pixels <= cutImageFilePixels)
        return true;
    const std::int64_t encodable = std::max<std::int64_t>(bytesLeft, 0) * pixelsPerUnit / std::max<std::int64_t>(bytesPerUnit, 1);
    return pixels / cutImageFileShare <= encodable;
}

// Any layer of the wrapped chain reporting an error counts as failure.
bool imageStreamFailed(const OssBase* stream)
{
    for (; stream; stream = stream->inner())
        if (stream->error() != OSS_OK)
            return true;
    return false;
}

namespace {

template <class Entry>
const Entry* findEntry(const Entry* table, const char* name)
{
    const char* const extension = findImageFileExtension(name);
    if (!extension)
        return nullptr;
    for (const Entry* entry = table; entry->extension; ++entry)
        if (Core::utf8CompareNoCase(entry->extension, extension) == 0)
            return entry;
    return nullptr;
}

// The palette count leads a palettised image's extra data; the palette would
// clamp a bad one silently, so the file is refused instead.
bool paletteBlockValid(const Image& image, const std::vector<std::uint8_t>& extra)
{
    if (!image.asPalImage())
        return true;
    std::int32_t count;
    // memcpy reads the first four bytes in host order without an alignment requirement.
    std::memcpy(&count, extra.data(), 4);
    return count >= 0 && count <= Palette::maximumCount;
}

Image* readRawBody(Loader& loader, int type, int width, int height, const char* format)
{
    // A negative length or one above nativeExtraDataLimit is refused before reading.
    const int extraLength = int(loader->read32());
    if (extraLength < 0 || extraLength > nativeExtraDataLimit)
        return nullptr;
    // The image reads as much as its kind of extra data needs, whatever the
    // file stored: a zero-padded buffer of the largest size keeps it inside.
    std::vector<std::uint8_t> extra(nativeExtraDataLimit, 0);
    loader->read(extra.data(), extraLength);
    if (imageStreamFailed(loader.stream()))
        return nullptr;
    // The pixels must all be in the file, and no kind of image stores fewer
    // than four bits a pixel: a header alone cannot size a large image. A
    // side of 0 would leave the other unbounded (a row table, no pixels).
    const int pixelLength = int(loader->read32());
    // At least half a byte a pixel must be declared and still present: 100 x 100 = 10000 pixels
    // needs a pixelLength of at least 5000.
    if (width <= 0 || height <= 0 || pixelLength < 0 || pixelLength > loader->bytesLeft() ||
        std::int64_t(width) * height > 2 * std::int64_t(pixelLength))
        return nullptr;

    // Null pixels make the image allocate and own its memory, which getRawData then returns.
    Image* const image = createImage(type, width, height, format, nullptr, 0);
    if (!image)
        return nullptr;
    int size = 0;
    void* const pixels = image->getRawData(&size);
    // setExtraData must consume exactly the stored length, and the stored pixel length must equal
    // the image's own size, so a file whose type, format or size disagrees is refused.
    const bool extraTaken = paletteBlockValid(*image, extra) &&
                            image->setExtraData(extra.data()) == extraLength;
    if (!extraTaken || !pixels || pixelLength != size || loader->read(pixels, size) != size ||
        imageStreamFailed(loader.stream())) {
        delete image;
        return nullptr;
    }
    return image;
}

} // namespace

// The loader is closed whether or not the reader produced an image.
Image* Image::load(const char* name)
{
    const ImageLoaderEntry* const entry = findEntry(imageLoaders, name);
    if (!entry)
        return nullptr;
    Loader loader(name);
    if (!loader.stream() || !loader.isOpen() || loader.error() != OSS_OK)
        return nullptr;
    Image* const image = entry->reader(loader);
    loader.close();
    return image;
}

bool Image::save(const char* name)
{
    const ImageSaverEntry* const entry = findEntry(imageSavers, name);
    if (!entry)
        return false;
    Saver saver(name);
    if (!saver.stream() || !saver.isOpen() || saver.error() != OSS_OK)
        return false;
    if (!entry->writer(this, saver)) {
        // An error on the stream makes its close throw the partial file away.
        saver->setError(OSS_UNKNOWN_ERROR);
        saver->close();
        return false;
    }
    // The result is what close reports, so a failure while closing also returns false.
    return saver->close();
}

// The format buffer is zero-filled with one spare byte, so the name ends with a null even at the
// full limit.
Image* Image::loadRaw(Loader& loader)
{
    if (!loader.stream() || loader->read32() != nativeImageTag)
        return nullptr;
    const int type = int(loader->read32());
    const int width = int(loader->read32());
    const int height = int(loader->read32());
    const int formatLength = int(loader->read32());
    if (formatLength < 0 || formatLength > nativeFormatNameLimit)
        return nullptr;
    char format[nativeFormatNameLimit + 1] = {};
    loader->read(format, formatLength);
    if (imageStreamFailed(loader.stream()))
        return nullptr;
    return readRawBody(loader, type, width, height, format);
}

// The format length is capped at nativeFormatNameLimit, the most loadRaw accepts; an image without
// owned memory stores 0 pixel bytes.
bool Image::saveRaw(Image* image, Saver& saver)
{
    if (!image || !saver.stream())
        return false;
    char format[256] = {};
    image->getFormat(format);
    const int formatLength = int(strnlen(format, nativeFormatNameLimit));
    std::vector<std::uint8_t> extra(nativeExtraDataLimit, 0);
    const int extraLength = image->getExtraData(extra.data());
    int size = 0;
    const void* const pixels = image->getRawData(&size);
    if (!pixels)
        size = 0;

    // The fields go out in the order loadRaw and readRawBody read them.
    saver->write32(nativeImageTag);
    saver->write32(std::uint32_t(image->type()));
    saver->write32(std::uint32_t(image->width));
    saver->write32(std::uint32_t(image->height));
    saver->write32(std::uint32_t(formatLength));
    saver->write(format, formatLength);
    saver->write32(std::uint32_t(extraLength));
    saver->write(extra.data(), extraLength);
    saver->write32(std::uint32_t(size));
    saver->write(pixels, size);
    // Write errors are checked once, after all fields.
    return saver.error() == OSS_OK;
}
