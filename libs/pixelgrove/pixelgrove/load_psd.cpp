/*
 * Decodes the merged image of a PSD file through a big-endian view of the loader's stream. readPsd
 * checks the signature and version, reads the header and colour mode data, and skips the resource
 * and layer sections. For compressed data it also skips the per-row byte counts, then checks that
 * the file can hold the pixels before allocating. The file stores channels one after another;
 * readPsdChannel reads each one and interleaves it into the image at the pixel stride.
 * PackBitsReader carries its packet state across rows, and every reader stops at a short read or a
 * failed stream, leaving later samples as created.
 */
#include "pixelgrove/load_psd.h"

#include "pixelgrove/image_factory.h"
#include "pixelgrove/image_file.h"
#include "pixelgrove/pal_image.h"

#include "oss_parasite.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Serves pending literal bytes first, then pending repeats, and reads a new packet header only
// once both are used up. Headers 0 to 127 announce 1 to 128 literal bytes; headers 129 to 255
// repeat the next byte 257 - header times, so 255 gives 2 copies and 129 gives 128.
std::uint8_t PackBitsReader::readByte()
{
    for (;;) {
        if (m_literal > 0) {
            --m_literal;
            return m_loader->readByte();
        }
        if (m_repeat > 0) {
            --m_repeat;
            return m_repeated;
        }
        const int header = m_loader->readByte();
        if (header < 128) {
            m_literal = header + 1;
            continue;
        }
        // Header 128 carries no data and is skipped; with no bytes left, the call returns 0
        // instead of reading another header.
        if (header == 128) {
            if (m_loader->bytesLeft() <= 0)
                return 0;
            continue;
        }
        m_repeated = m_loader->readByte();
        m_repeat = 257 - header;
    }
}

std::uint16_t PackBitsReader::read16()
{
    // The high byte is read into its own variable because the evaluation order of two operands in
    // one expression is unspecified.
    const int high = readByte();
    return std::uint16_t(high << 8 | readByte());
}

// Copies literal runs straight from the stream and fills repeats with memset. When neither is
// pending, readByte starts the next packet and delivers its first byte, so the next pass resumes
// bulk copying.
int PackBitsReader::read(std::uint8_t* out, int count)
{
    int done = 0;
    while (done < count) {
        if (m_literal > 0) {
            const int n = std::min(m_literal, count - done);
            m_literal -= n;
            const int got = std::max(m_loader->read(out + done, n), 0);
            done += got;
            // A short literal read ends the call, returning the count delivered so far.
            if (got != n)
                return done;
            continue;
        }
        if (m_repeat > 0) {
            const int n = std::min(m_repeat, count - done);
            m_repeat -= n;
            std::memset(out + done, m_repeated, std::size_t(n));
            done += n;
            continue;
        }
        // Stop at a failed stream: what is left keeps the image's zeros.
        if (imageStreamFailed(m_loader))
            return done;
        out[done++] = readByte();
    }
    return done;
}

namespace {

// Exchanges the two bytes of each of count pairs, reversing every stored big-endian 16-bit sample.
void swapPairs(std::uint8_t* data, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        std::swap(data[2 * i], data[2 * i + 1]);
}

// Every sample of a channel, read row by row into a buffer of native order
// and spread over the image at the stride.
template <int SampleSize>
void readPsdChannel(int rows, bool compressed, int stride, OssLoader* loader, std::uint8_t* destination, int width)
{
    // One reader serves every row of the channel, so a packet that crosses a row end continues
    // into the next row.
    PackBitsReader packed(loader);
    const std::size_t rowBytes = std::size_t(width) * SampleSize;
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (int y = 0; y < rows; ++y) {
        const int read = compressed ? packed.read(row.data(), int(rowBytes)) : loader->read(row.data(), int(rowBytes));
        const std::size_t got = std::size_t(std::max(read, 0));
        // A cut row keeps every sample that has at least one byte in the file.
        std::fill(row.begin() + std::ptrdiff_t(got), row.end(), std::uint8_t(0));
        // The swap runs after the zero fill: a 16-bit row cut after 3 bytes turns [b0, b1, b2, 0]
        // into [b1, b0, 0, b2], so the second sample keeps b2 as its high byte and is one of the 2
        // samples written.
        if (SampleSize == 2)
            swapPairs(row.data(), std::size_t(width));
        const std::size_t samples = (got + SampleSize - 1) / SampleSize;
        // Row y starts width * stride bytes per row in, so rows are taken to have no padding;
        // readPsd checked that the raw size is at least width * height * pixelSize.
        std::uint8_t* out = destination + std::size_t(y) * std::size_t(width) * std::size_t(stride);
        const std::uint8_t* in = row.data();
        // When the stride equals the sample size, the channel fills whole pixels and the row is
        // copied in one step.
        if (stride == SampleSize)
            std::memcpy(out, in, samples * SampleSize);
        else
            for (std::size_t x = 0; x < samples; ++x, in += SampleSize, out += stride)
                std::memcpy(out, in, SampleSize);
        if (got != rowBytes || imageStreamFailed(loader))
            return;
    }
}

struct PsdHeader {
    int channels = 0;
    std::int64_t height = 0;
    std::int64_t width = 0;
    int depth = 0;
    int mode = 0;
};

// PSD colour mode numbers for greyscale, indexed and RGB.
constexpr int modeGrey = 1;
constexpr int modeIndexed = 2;
constexpr int modeRGB = 3;
constexpr int paletteDataSize = 768;
// The library's byte-to-float factor, which converts back to the same byte.
constexpr float byteScale = 0.003921569f;

bool readSignature(OssLoader& in)
{
    char signature[4] = {};
    in.read(signature, 4);
    if (std::memcmp(signature, "8BPS", 4) != 0)
        return false;
    return in.read16() == 1;
}

// Only a block of exactly 768 bytes is read as a palette, stored as 256 reds, then 256 greens,
// then 256 blues; a block of any other length is skipped.
void readColourModeData(OssLoader& in, Palette& palette)
{
    const std::uint32_t length = in.read32();
    if (length != paletteDataSize) {
        if (length > 0)
            in.seek(int(std::min<std::uint32_t>(length, 0x7fffffff)), true);
        return;
    }
    std::uint8_t data[paletteDataSize] = {};
    in.read(data, paletteDataSize);
    palette.setCount(Palette::maximumCount);
    for (int i = 0; i < Palette::maximumCount; ++i)
        palette.colours[i] = Tallix::cVector4(data[i] * byteScale, data[256 + i] * byteScale, data[512 + i] * byteScale, 1.0f);
}

// The image for the mode, channels and depth; its pixel size goes to pixelSize.
Image* createPsdImage(const PsdHeader& h, const Palette& palette, int& pixelSize)
{
    const int w = int(h.width);
    const int ht = int(h.height);
    // pixelSize is the image's bytes per pixel and becomes the stride between samples of one
    // channel, for example 4 for 4-channel 8-bit RGB.
    pixelSize = h.channels * h.depth / 8;
    if (h.mode == modeGrey && h.channels == 1 && h.depth == 8)
        return createImage(IMAGE_RGBA8, w, ht, "L8", nullptr, 0);
    if (h.mode == modeGrey && h.channels == 1 && h.depth == 16)
        return createImage(IMAGE_RGBA16, w, ht, "L16", nullptr, 0);
    if (h.mode == modeIndexed && h.channels == 1 && h.depth == 8) {
        Image* const image = createImage(IMAGE_PAL8, w, ht, nullptr, nullptr, 0);
        if (image)
            *image->asPalImage()->palette() = palette;
        return image;
    }
    if (h.mode != modeRGB)
        return nullptr;
    if (h.channels == 3 && h.depth == 8)
        return createImage(IMAGE_RGBA24, w, ht, "R8G8B8", nullptr, 0);
    if (h.channels == 4 && h.depth == 8)
        return createImage(IMAGE_RGBA32, w, ht, "R8G8B8A8", nullptr, 0);
    if (h.channels == 3 && h.depth == 16) {
        // Three 16-bit channels go into a 64-bit pixel, so the stride is 8 rather than 6, and the
        // reader never writes the fourth sample of each pixel.
        pixelSize = 8;
        return createImage(IMAGE_RGBA64, w, ht, "R16G16B16", nullptr, 0);
    }
    if (h.channels == 4 && h.depth == 16)
        return createImage(IMAGE_RGBA64, w, ht, "R16G16B16A16", nullptr, 0);
    return nullptr;
}

// Accepts the same mode, channel and depth combinations that createPsdImage builds, so an unusable
// header fails before any allocation.
bool supported(const PsdHeader& h)
{
    if (h.mode == modeGrey)
        return h.channels == 1 && (h.depth == 8 || h.depth == 16);
    if (h.mode == modeIndexed)
        return h.channels == 1 && h.depth == 8;
    return h.mode == modeRGB && (h.channels == 3 || h.channels == 4) && (h.depth == 8 || h.depth == 16);
}

// Skips a section given by its 32-bit length, with lengths above the int range clamped.
void skipSection(OssLoader& in)
{
    const std::uint32_t length = in.read32();
    if (length > 0)
        in.seek(int(std::min<std::uint32_t>(length, 0x7fffffff)), true);
}

Image* readPsd(OssLoader& in)
{
    if (!readSignature(in))
        return nullptr;
    // Reserved bytes between the version and the channel count.
    std::uint8_t reserved[6];
    in.read(reserved, sizeof reserved);
    PsdHeader h;
    h.channels = in.read16();
    h.height = in.read32();
    h.width = in.read32();
    h.depth = in.read16();
    h.mode = in.read16();
    // A cut header fails the load here.
    if (imageStreamFailed(&in))
        return nullptr;
    // From here on a cut file still loads: what is missing reads as zero.
    Palette palette;
    readColourModeData(in, palette);
    if (!supported(h) || !imageFileSizeAllowed(h.width, h.height))
        return nullptr;
    skipSection(in); // image resources
    skipSection(in); // layers and masks
    // Any nonzero compression value is treated as PackBits.
    const bool compressed = in.read16() != 0;
    // Compressed data begins with a 2-byte count for each row of each channel: 3 channels of 100
    // rows skip 600 bytes. The product fits in an int because the channel count and height are
    // already bounded.
    if (compressed)
        in.seek(int(h.channels * h.height * 2), true);
    // Channels follow each other; best case, two PackBits bytes give 128.
    const std::int64_t pixelBytes = std::int64_t(h.channels) * (h.depth / 8);
    // Raw data needs pixelBytes bytes per pixel. At best, PackBits needs one header byte and one
    // repeated byte per channel sample for every 128 pixels, so 8-bit RGB needs 6 bytes per 128
    // pixels.
    if (!imageFileDataSuffices(h.width, h.height, in.bytesLeft(), compressed ? 2 * pixelBytes : pixelBytes,
                               compressed ? 128 : 1))
        return nullptr;
    int pixelSize = 0;
    Image* const image = createPsdImage(h, palette, pixelSize);
    int size = 0;
    auto* const pixels = image ? static_cast<std::uint8_t*>(image->getRawData(&size)) : nullptr;
    // If the raw data is missing or too small, the image is returned as created, without its
    // pixels.
    if (!pixels || std::int64_t(size) < h.width * h.height * pixelSize)
        return image;
    const int sampleSize = h.depth / 8;
    for (int c = 0; c < h.channels; ++c) {
        // Channel c starts c samples into the first pixel: in 8-bit RGBA, blue starts at byte 2
        // and steps by 4.
        std::uint8_t* const first = pixels + c * sampleSize;
        if (sampleSize == 1)
            readPsdChannel8(int(h.height), compressed, pixelSize, &in, first, int(h.width));
        else
            readPsdChannel16(int(h.height), compressed, pixelSize, &in, first, int(h.width));
    }
    return image;
}

} // namespace

void readPsdChannel8(int rows, bool compressed, int stride, OssLoader* loader, std::uint8_t* destination, int width)
{
    readPsdChannel<1>(rows, compressed, stride, loader, destination, width);
}

void readPsdChannel16(int rows, bool compressed, int stride, OssLoader* loader, std::uint8_t* destination, int width)
{
    readPsdChannel<2>(rows, compressed, stride, loader, destination, width);
}

Image* loadPSD(Loader& loader)
{
    // Fails at once without a stream.
    if (!loader.stream())
        return nullptr;
    // The big-endian view takes the loader's place for the rest of the file
    // and gives it back when it goes, on every path.
    EndianLoader bigEndian(&loader, loader.stream()->bytesLeft(), true);
    return readPsd(bigEndian);
}
