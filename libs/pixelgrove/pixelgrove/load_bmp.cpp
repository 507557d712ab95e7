/*
 * Decodes uncompressed Windows bitmaps from a loader's stream. loadBMP reads the file header, then
 * a 40- or 12-byte info header, then the palette, and skips any leftover bytes up to the pixel
 * offset. It rejects compressed or oversized images before allocating anything. createBmpImage
 * picks the image format from the bit depth, and readRows fills the image row by row, stopping at
 * the first short row so that a cut file keeps the rows that arrived. The palette length comes
 * from the pixel offset, not from a header field.
 */
#include "pixelgrove/load_bmp.h"

#include "pixelgrove/image_factory.h"
#include "pixelgrove/image_file.h"
#include "pixelgrove/pal_image.h"

#include "oss_wrapper.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The info header fields the decoder uses; paletteEntries and entrySize follow from which of the
// two header sizes was found.
struct BmpInfo {
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: rows stored top row first
    int bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::int64_t paletteEntries = 0;
    int entrySize = 4;
};

// The library's byte-to-float factor, which converts back to the same byte.
constexpr float byteScale = 0.003921569f;

// Only header sizes 40 and 12 are accepted, and any other size fails the load. The palette length
// is whatever fits between the headers and the pixel offset: a 40-byte header with an offset of
// 1078 gives (1078 - 54) / 4 = 256 entries of 4 bytes.
bool readInfo(OssLoader& in, const BmpFileHeader& file, BmpInfo& info)
{
    const std::uint32_t size = in.read32();
    if (size == 40) {
        info.width = std::int32_t(in.read32());
        info.height = std::int32_t(in.read32());
        in.read16(); // planes
        info.bitsPerPixel = in.read16();
        info.compression = in.read32();
        // Skips the rest of the 40-byte header so that the stream sits at the palette.
        std::uint8_t ignored[20];
        in.read(ignored, sizeof ignored);
        info.paletteEntries = (std::int64_t(file.dataOffset) - 54) / 4;
        info.entrySize = 4;
        return true;
    }
    // The 12-byte header has no compression field, so compression stays 0; an offset of 794 gives
    // (794 - 26) / 3 = 256 entries of 3 bytes.
    if (size == 12) {
        info.width = in.read16();
        info.height = in.read16();
        in.read16(); // planes
        info.bitsPerPixel = in.read16();
        info.paletteEntries = (std::int64_t(file.dataOffset) - 26) / 3;
        info.entrySize = 3;
        return true;
    }
    return false;
}

// Keeps the first 256 entries and skips the others.
void readPalette(OssLoader& in, const BmpInfo& info, Palette& palette)
{
    if (info.paletteEntries <= 0)
        return;
    // kept is capped at Palette::maximumCount, so the fixed buffer, sized for 4-byte entries,
    // holds every byte read.
    const int kept = int(std::min<std::int64_t>(info.paletteEntries, Palette::maximumCount));
    std::uint8_t entries[Palette::maximumCount * 4] = {};
    const int bytes = std::max(in.read(entries, kept * info.entrySize), 0);
    // A partial entry rounds up: 10 bytes of 4-byte entries give 3 colours, and the zeroed buffer
    // completes the third one.
    const int got = (bytes + info.entrySize - 1) / info.entrySize;
    palette.setCount(kept);
    for (int i = 0; i < got; ++i) {
        const std::uint8_t* const e = entries + i * info.entrySize;
        palette.colours[i] = Tallix::cVector4(e[2] * byteScale, e[1] * byteScale, e[0] * byteScale, 1.0f);
    }
    const std::int64_t skipped = (info.paletteEntries - kept) * info.entrySize;
    if (skipped > 0)
        in.seek(int(std::min<std::int64_t>(skipped, 0x7fffffff)), true);
}

// Pixels start at the data offset: skip the few bytes a palette count
// rounded down leaves between the headers and the pixels.
void skipToPixels(OssLoader& in, const BmpFileHeader& file, const BmpInfo& info)
{
    const std::int64_t headers = 14 + (info.entrySize == 3 ? 12 : 40);
    const std::int64_t consumed = headers + std::max<std::int64_t>(info.paletteEntries, 0) * info.entrySize;
    const std::int64_t gap = std::int64_t(file.dataOffset) - consumed;
    // Only a gap smaller than one entry is skipped, which is the remainder that readInfo's
    // division dropped: an offset of 1080 with a 40-byte header gives 256 entries, 1078 bytes
    // consumed and a 2-byte gap.
    if (gap > 0 && gap < info.entrySize)
        in.seek(int(gap), true);
}

// Only 16, 24 and 32 bits get true-colour formats; every other depth, including 1, 4 and 8, gets a
// PAL8 image holding a copy of the palette.
Image* createBmpImage(const BmpInfo& info, const Palette& palette, int width, int height)
{
    switch (info.bitsPerPixel) {
    case 16: return createImage(IMAGE_RGBA16, width, height, "B5G5R5", nullptr, 0);
    case 24: return createImage(IMAGE_RGBA24, width, height, "B8G8R8", nullptr, 0);
    case 32: return createImage(IMAGE_RGBA32, width, height, "B8G8R8A8", nullptr, 0);
    default: break;
    }
    Image* const image = createImage(IMAGE_PAL8, width, height, nullptr, nullptr, 0);
    if (image)
        *image->asPalImage()->palette() = palette;
    return image;
}

// One index per pixel from whole 32-bit words, high bits of each byte first.
void unpackIndices(const std::uint8_t* packed, int bits, std::uint8_t* row, int width)
{
    if (bits == 8) {
        std::copy(packed, packed + width, row);
        return;
    }
    const int perByte = 8 / bits;
    const int mask = (1 << bits) - 1;
    for (int x = 0; x < width; ++x) {
        // At 4 bits, pixel 0 takes shift 4 and pixel 1 takes shift 0; at 1 bit, pixel 3 takes
        // shift 8 - 4 = 4.
        const int shift = 8 - bits * (x % perByte + 1);
        row[x] = std::uint8_t(packed[x / perByte] >> shift & mask);
    }
}

void readRows(OssLoader& in, const BmpInfo& info, Image& image)
{
    int size = 0;
    auto* const pixels = static_cast<std::uint8_t*>(image.getRawData(&size));
    const int bits = info.bitsPerPixel;
    const bool trueColour = bits == 16 || bits == 24 || bits == 32;
    if (!pixels || (!trueColour && bits != 1 && bits != 4 && bits != 8))
        return;
    // The pitch comes from the raw data size; height is at least 1 because loadBMP checked the
    // size before allocating.
    const std::size_t pitch = std::size_t(size) / std::size_t(image.height);
    const std::size_t rowBytes = std::size_t(image.width) * std::size_t(bits) / 8;
    // Stored rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits take 9 bytes, stored as
    // 12, and 10 pixels at 4 bits take 40 bits, rounded up to 8 bytes.
    const std::size_t storedBytes = trueColour ? (rowBytes + 3) / 4 * 4
                                               : (std::size_t(image.width) * std::size_t(bits) + 31) / 32 * 4;
    std::vector<std::uint8_t> stored(storedBytes);
    const bool topFirst = info.height < 0;
    for (int i = 0; i < image.height; ++i) {
        // With a positive height, rows are stored bottom row first, so the first stored row lands
        // at y = height - 1.
        const int y = topFirst ? i : image.height - 1 - i;
        std::uint8_t* const row = pixels + std::size_t(y) * pitch;
        const std::size_t got = std::size_t(std::max(in.read(stored.data(), int(storedBytes)), 0));
        // A cut row keeps the pixels whose bytes arrived; its fill bytes do not matter.
        if (trueColour) {
            std::copy(stored.begin(), stored.begin() + std::ptrdiff_t(std::min(got, rowBytes)), row);
        } else {
            std::fill(stored.begin() + std::ptrdiff_t(got), stored.end(), std::uint8_t(0));
            // Only pixels whose bits arrived are unpacked: 3 bytes at 4 bits give 6 pixels.
            const std::size_t present = std::min(std::size_t(image.width), got * 8 / std::size_t(bits));
            unpackIndices(stored.data(), bits, row, int(present));
        }
        // After the first short row, the remaining rows are left as created.
        if (got != storedBytes)
            return;
    }
}

} // namespace

// All 14 bytes are read before the magic is checked; without a stream the call fails at once.
int readBmpFileHeader(Loader& loader, BmpFileHeader& header)
{
    if (!loader.stream())
        return -1;
    OssLoader& in = *loader.stream();
    header.magic = in.read16();
    header.fileSize = in.read32();
    header.reserved1 = in.read16();
    header.reserved2 = in.read16();
    header.dataOffset = in.read32();
    return header.magic == bmpMagic ? 0 : -1;
}

Image* loadBMP(Loader& loader)
{
    BmpFileHeader file;
    if (readBmpFileHeader(loader, file) != 0)
        return nullptr;
    OssLoader& in = *loader.stream();
    BmpInfo info;
    // A cut header fails the load here, while cuts later in the file are tolerated.
    if (!readInfo(in, file, info) || imageStreamFailed(&in))
        return nullptr;
    // A file cut in the palette still loads: what is missing reads as zero.
    Palette palette;
    readPalette(in, info, palette);
    skipToPixels(in, file, info);
    if (info.compression != 0)
        return nullptr;
    // A negative height only marks the row order; its absolute value is the row count.
    const std::int64_t height = info.height < 0 ? -info.height : info.height;
    if (!imageFileSizeAllowed(info.width, height))
        return nullptr;
    // Rows are stored uncompressed: each `bits` bytes hold 8 pixels.
    if (!imageFileDataSuffices(info.width, height, in.bytesLeft(), std::max(info.bitsPerPixel, 1), 8))
        return nullptr;
    // The casts cannot overflow, because imageFileSizeAllowed bounded both sides by
    // maximumImageFileSide.
    Image* const image = createBmpImage(info, palette, int(info.width), int(height));
    if (image)
        readRows(in, info, *image);
    return image;
}
