/*
 * Holds the behaviour every image shares: ownership of raw pixel memory, empty defaults for the
 * format name and extra data, checked downcasts, release of the intrusive count, and generic pixel
 * copies that pass each pixel through getPixel and setPixel as a cVector4. initSurfaceRows checks
 * a surface's sizes and pitch, can allocate zero-filled memory that it hands to the image through
 * setRawData, and builds a table of row pointers; freeSurfaceRows releases that table. The image's
 * destructor frees only memory given through setRawData.
 */
#include "pixelgrove/image.h"

#include "pixelgrove/surface_memory.h"
#include "pixelgrove/template_image.h"

#include <climits>
#include <cstring>

// The names follow the ImageType values in order, so a type code indexes its name directly; the
// trailing null ends the table.
const char* const imageTypeNames[IMAGE_TYPE_COUNT + 1] = {
    "NONE",      "INT",       "FLOAT",     "PAL4",      "PAL8",      "RGBA4",     "RGBA8",
    "RGBA16",    "RGBA24",    "RGBA32",    "RGBA64",    "FLOAT16_1", "FLOAT16_2", "FLOAT16_4",
    "FLOAT32_1", "FLOAT32_2", "FLOAT32_4", "DXT1",      "DXT3",      "DXT5",      nullptr,
};

// n & (n - 1) clears the lowest set bit, so it is 0 only when one bit is set: 8 & 7 = 0, but 6 & 5
// = 4. The n > 0 test refuses 0 and INT_MIN, which would also give 0.
bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// m_rawData is set only through setRawData, so pixel memory that a caller supplied is not freed
// here.
Image::~Image() { Core::free(m_rawData); }

void* Image::getRawData(int* size)
{
    if (size)
        *size = m_rawSize;
    return m_rawData;
}

void Image::setRawData(void* data, int size)
{
    m_rawData = data;
    m_rawSize = size;
}

// The base answers null to each cast; subclasses that have pixels, packed RGBA or a palette
// override the matching one.
PixelImage* Image::asPixelImage() { return nullptr; }

RGBAImage* Image::asRGBAImage() { return nullptr; }

PalImage* Image::asPalImage() { return nullptr; }

// Images without a format name report an empty string in the caller's buffer.
char* Image::getFormat(char* buffer) const
{
    buffer[0] = 0;
    return buffer;
}

void Image::setFormat(const char*) {}

int Image::getExtraData(void*) const { return 0; }

int Image::setExtraData(const void*) { return 0; }

// The type code must say IMAGE_INT before the dynamic_cast is tried, so a subclass with another
// type code is not returned; out is null whenever this fails.
bool Image::asIntImage(IntImage*& out)
{
    out = type() == IMAGE_INT ? dynamic_cast<IntImage*>(this) : nullptr;
    return out != nullptr;
}

bool Image::asIntImage(const IntImage*& out) const
{
    out = type() == IMAGE_INT ? dynamic_cast<const IntImage*>(this) : nullptr;
    return out != nullptr;
}

bool Image::asFloatImage(FloatImage*& out)
{
    out = type() == IMAGE_FLOAT ? dynamic_cast<FloatImage*>(this) : nullptr;
    return out != nullptr;
}

bool Image::asFloatImage(const FloatImage*& out) const
{
    out = type() == IMAGE_FLOAT ? dynamic_cast<const FloatImage*>(this) : nullptr;
    return out != nullptr;
}

// The count is read into a local before any delete, so nothing of the object is touched
// afterwards. A new image starts at 0, so a release without an earlier addRef gives -1 and deletes
// it.
int Image::release()
{
    const int count = --refCount;
    if (count <= 0)
        delete this;
    return count;
}

// No bounds are checked here; copyImage checks the rectangle first. False lets copyImage try the
// source's copyTo and then its float routes.
bool PixelImage::copyFrom(const Image* src, int srcX, int srcY, int dstX, int dstY, int width, int height)
{
    const PixelImage* from = src->asPixelImage();
    if (!from)
        return false;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            setPixel(dstX + i, dstY + j, from->getPixel(srcX + i, srcY + j));
    return true;
}

bool PixelImage::copyTo(Image* dst, int srcX, int srcY, int dstX, int dstY, int width, int height) const
{
    PixelImage* to = dst->asPixelImage();
    if (!to)
        return false;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            to->setPixel(dstX + i, dstY + j, getPixel(srcX + i, srcY + j));
    return true;
}

// Example: height 3, default pitch 12, given pitch 0 gives pitch 12, 36 pixel bytes and a 24-byte
// table with 8-byte pointers; a given pitch of 10 is refused because it is below 12.
bool initSurfaceRows(Image& owner, std::uint8_t**& rows, int& pitch, int height, void* pixels, int givenPitch,
                     long long defaultPitch)
{
    if (height < 0 || givenPitch < 0 || defaultPitch < 0 || defaultPitch > INT_MAX)
        return false;
    // A pitch narrower than a row would let rows overlap and run past the end.
    if (givenPitch != 0 && givenPitch < defaultPitch)
        return false;
    pitch = givenPitch != 0 ? givenPitch : int(defaultPitch);
    const long long bytes = (long long)pitch * height;
    const long long tableBytes = (long long)height * (long long)sizeof(std::uint8_t*);
    if (bytes > INT_MAX || tableBytes > INT_MAX)
        return false;
    // With no rows, nothing is allocated and rows is left as it was.
    if (height == 0)
        return true;

    auto* base = static_cast<std::uint8_t*>(pixels);
    // Caller memory is used in place and never given to setRawData. A size of 0 bytes leaves base
    // null, so every row pointer becomes null.
    if (!base) {
        if (bytes > 0) {
            base = static_cast<std::uint8_t*>(CORE_ALLOC_ARRAY(std::size_t(bytes)));
            if (!base)
                return false;
            std::memset(base, 0, std::size_t(bytes));
            owner.setRawData(base, int(bytes));
        }
    }
    // If this fails after an allocation above, that memory is already registered with the owner
    // and its destructor frees it.
    rows = static_cast<std::uint8_t**>(CORE_ALLOC_ARRAY(std::size_t(tableBytes)));
    if (!rows)
        return false;
    for (int y = 0; y < height; ++y)
        rows[y] = base ? base + (long long)y * pitch : nullptr;
    return true;
}

// Nulling the pointer makes a second call free nothing.
void freeSurfaceRows(std::uint8_t**& rows)
{
    Core::free(rows);
    rows = nullptr;
}
