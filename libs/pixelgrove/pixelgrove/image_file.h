#pragma once
// Loading and saving images by file extension, and the native PXGV format.
#include "pixelgrove/image.h"

#include <cstdint>

class Loader;
class Saver;
class OssBase;

using ImageReader = Image* (*)(Loader& loader);
using ImageWriter = bool (*)(Image* image, Saver& saver);

struct ImageLoaderEntry {
    const char* extension;
    ImageReader reader;
};

struct ImageSaverEntry {
    const char* extension;
    ImageWriter writer;
};

// Both tables end with an entry whose extension is null.
extern const ImageLoaderEntry imageLoaders[];
extern const ImageSaverEntry imageSavers[];

// The PXGV tag as one little-endian int32: the file starts with "VGXP".
constexpr std::uint32_t nativeImageTag = 0x50584756;
constexpr int nativeFormatNameLimit = 255;
constexpr int nativeExtraDataLimit = 8192;

// The BMP, PSD and TGA readers refuse images beyond these bounds; the native
// format stores any image the library can hold.
constexpr int maximumImageFileSide = 65535;
constexpr std::int64_t maximumImageFilePixels = std::int64_t(1) << 28;

// The text after the last "." of the last path component; null when there is none.
const char* findImageFileExtension(const char* name);

// True when 0 < width, height <= maximumImageFileSide and the pixel count is
// within maximumImageFilePixels.
bool imageFileSizeAllowed(std::int64_t width, std::int64_t height);

// A file cut in its pixel data still loads, the missing pixels zero, as long
// as the image is small or the bytes left could encode a fair share of it.
constexpr std::int64_t cutImageFilePixels = 65536;
constexpr std::int64_t cutImageFileShare = 4;

// True when the bytes left in a file could hold the pixels a header claims:
// at the format's best ratio, `pixelsPerUnit` pixels from each `bytesPerUnit`
// bytes, those bytes must encode at least a quarter of the image, unless it
// has at most cutImageFilePixels pixels. Bounds what a reader allocates by
// the size of its file.
bool imageFileDataSuffices(std::int64_t width, std::int64_t height, std::int64_t bytesLeft,
                           std::int64_t bytesPerUnit, std::int64_t pixelsPerUnit);

// True when the stream or any stream beneath it has recorded an error (reads
// through a sub-range view leave their errors on the stream they read).
bool imageStreamFailed(const OssBase* stream);
