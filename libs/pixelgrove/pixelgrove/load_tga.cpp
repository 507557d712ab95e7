/*
 * Reads and writes Truevision TGA images. loadTGA reads the 18-byte header, skips the
 * identification field and reads the colour map into a palette. It then checks type, size and
 * remaining bytes before createTgaImage allocates, and readRows fills rows raw or through
 * TgaRunDecoder, stopping at the first short row. saveTGA writes palettised images as
 * colour-mapped type 1 with 32-bit map entries and every other image as converted 32-bit true
 * colour, in both cases bottom row first. typeSupported and createTgaImage accept the same
 * combinations of image type, colour map and depth.
 */
#include "pixelgrove/load_tga.h"

#include "pixelgrove/colour.h"
#include "pixelgrove/image_factory.h"
#include "pixelgrove/image_file.h"
#include "pixelgrove/pal_image.h"

#include "oss_wrapper.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Turns a palette channel from float into a byte through byteFromFloat.
std::uint8_t channelByte(float value) { return std::uint8_t(byteFromFloat(value)); }

struct TgaHeader {
    int idLength = 0;
    int colourMapType = 0;
    int imageType = 0;
    int colourMapFirst = 0;
    int colourMapLength = 0;
    int colourMapEntryBits = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    int descriptor = 0;
};

// Descriptor bit for rows stored top row first; without it, rows are stored bottom row first.
constexpr int topRowFirst = 0x20;
// Image type bit that marks run-length data; the remaining low three bits give the kind, which
// createTgaImage maps as 1 colour-mapped, 2 true colour and 3 grey.
constexpr int runLengthBit = 8;
// The library's byte-to-float factor, which converts back to the same byte.
constexpr float byteScale = 0.003921569f;

// Reads the header fields in file order; the image origin is read and discarded.
TgaHeader readHeader(OssLoader& in)
{
    TgaHeader header;
    header.idLength = in.readByte();
    header.colourMapType = in.readByte();
    header.imageType = in.readByte();
    header.colourMapFirst = in.read16();
    header.colourMapLength = in.read16();
    header.colourMapEntryBits = in.readByte();
    in.read16(); // x origin
    in.read16(); // y origin
    header.width = in.read16();
    header.height = in.read16();
    header.depth = in.readByte();
    header.descriptor = in.readByte();
    return header;
}

// Each 5-bit field is shifted left by 3, so full intensity 31 becomes 248: 0x7FFF gives red, green
// and blue of 248 with alpha 1, and the top bit is ignored.
Tallix::cVector4 colourFrom555(unsigned value)
{
    const float b = float((value & 31) << 3);
    const float g = float(((value >> 5) & 31) << 3);
    const float r = float(((value >> 10) & 31) << 3);
    return Tallix::cVector4(r * byteScale, g * byteScale, b * byteScale, 1.0f);
}

// Keeps the first 256 entries; the rest of the map, and maps of entry sizes
// we cannot interpret, are skipped by their stored size.
void readColourMap(OssLoader& in, const TgaHeader& header, Palette& palette)
{
    // Only a map of type 1 with at least one entry is read.
    if (header.colourMapType != 1 || header.colourMapLength <= 0)
        return;
    const int bits = header.colourMapEntryBits;
    // Entry sizes round up to whole bytes: 15 bits take 2 and 24 bits take 3.
    const int entryBytes = (bits + 7) / 8;
    const bool known = bits == 15 || bits == 16 || bits == 24 || bits == 32;
    // An unknown entry size keeps no entries, so the whole map is skipped by its stored size.
    const int kept = known ? std::min(header.colourMapLength, Palette::maximumCount) : 0;
    std::uint8_t entries[Palette::maximumCount * 4] = {};
    in.read(entries, kept * entryBytes);
    palette.setCount(kept);
    for (int i = 0; i < kept; ++i) {
        const std::uint8_t* const e = entries + i * entryBytes;
        // Two-byte entries are little-endian 5-5-5 values; 3- and 4-byte entries hold blue, green
        // and red, plus alpha for 4 bytes.
        if (entryBytes == 2) {
            palette.colours[i] = colourFrom555(unsigned(e[0] | e[1] << 8));
            continue;
        }
        const float alpha = entryBytes == 4 ? e[3] * byteScale : 1.0f;
        palette.colours[i] = Tallix::cVector4(e[2] * byteScale, e[1] * byteScale, e[0] * byteScale, alpha);
    }
    const int skipped = (header.colourMapLength - kept) * entryBytes;
    if (skipped > 0)
        in.seek(skipped, true);
}

Image* createTgaImage(const TgaHeader& header, const Palette& palette)
{
    // The run-length bit is masked off here, so it does not change the image format.
    const int kind = header.imageType & 7;
    if (kind == 1 && header.colourMapType == 1 && header.depth == 8) {
        Image* const image = createImage(IMAGE_PAL8, header.width, header.height, nullptr, nullptr, 0);
        if (image)
            *image->asPalImage()->palette() = palette;
        return image;
    }
    // Both 15 and 16 bits use a B5G5R5 image with 2 bytes per pixel.
    if (kind == 2 && (header.depth == 15 || header.depth == 16))
        return createImage(IMAGE_RGBA16, header.width, header.height, "B5G5R5", nullptr, 0);
    if (kind == 2 && header.depth == 24)
        return createImage(IMAGE_RGBA24, header.width, header.height, "B8G8R8", nullptr, 0);
    if (kind == 2 && header.depth == 32)
        return createImage(IMAGE_RGBA32, header.width, header.height, "B8G8R8A8", nullptr, 0);
    if (kind == 3 && header.colourMapType == 0 && header.depth == 8)
        return createImage(IMAGE_RGBA8, header.width, header.height, "L8", nullptr, 0);
    return nullptr;
}

bool typeSupported(const TgaHeader& header)
{
    const int kind = header.imageType & 7;
    return (kind == 1 && header.colourMapType == 1 && header.depth == 8) ||
           (kind == 2 && (header.depth == 15 || header.depth == 16 || header.depth == 24 || header.depth == 32)) ||
           (kind == 3 && header.colourMapType == 0 && header.depth == 8);
}

// Run-length packets; a packet that crosses the end of a row goes on in the
// next row, as the writers that produce such files mean it.
class TgaRunDecoder {
public:
    // pixelSize is at most 4 for the supported depths, which is the size of m_pixel.
    TgaRunDecoder(OssLoader& in, int pixelSize) : m_in(in), m_pixelSize(pixelSize) {}

    // False once the stream has failed; the rest of the row keeps its zeros.
    bool decodeRow(std::uint8_t* row, int width)
    {
        int done = 0;
        // m_left carries over between calls, so a packet that runs past the row end continues in
        // the next row: with 3 pixels left in a row, a 5-pixel run fills the row and leaves 2 for
        // the next.
        while (done < width) {
            if (m_left == 0 && !startPacket())
                return false;
            const int count = std::min(m_left, width - done);
            std::uint8_t* const out = row + std::size_t(done) * m_pixelSize;
            if (m_run) {
                for (int i = 0; i < count; ++i)
                    std::memcpy(out + i * m_pixelSize, m_pixel, m_pixelSize);
            } else if (m_in.read(out, count * m_pixelSize) != count * m_pixelSize) {
                return false;
            }
            m_left -= count;
            done += count;
        }
        return true;
    }

private:
    bool startPacket()
    {
        // A header of 128 or more starts a run of (header & 127) + 1 copies of the single pixel
        // that follows, so 0x83 gives 4; below 128, it starts that many raw pixels.
        const int header = m_in.readByte();
        m_run = header >= 128;
        m_left = (header & 127) + 1;
        if (m_run)
            m_in.read(m_pixel, m_pixelSize);
        // A header or run pixel cut short ends the decoding.
        return !imageStreamFailed(&m_in);
    }

    OssLoader& m_in;
    const int m_pixelSize;
    int m_left = 0;
    bool m_run = false;
    std::uint8_t m_pixel[4] = {};
};

void readRows(OssLoader& in, const TgaHeader& header, Image& image)
{
    int size = 0;
    auto* const pixels = static_cast<std::uint8_t*>(image.getRawData(&size));
    // Bytes per pixel: depths 15 and 16 give 2, 24 gives 3, 32 gives 4 and 8 gives 1.
    const int pixelSize = (header.depth + 1) / 8;
    const int rowSize = header.width * pixelSize;
    // Rows are addressed every width * pixelSize bytes, so the raw data must hold at least that
    // much for every row.
    if (!pixels || size < rowSize * header.height)
        return;
    const bool topFirst = (header.descriptor & topRowFirst) != 0;
    const bool coded = (header.imageType & runLengthBit) != 0;
    TgaRunDecoder decoder(in, pixelSize);
    for (int i = 0; i < header.height; ++i) {
        // Rows are stored bottom row first unless the descriptor bit is set.
        const int y = topFirst ? i : header.height - 1 - i;
        std::uint8_t* const row = pixels + std::size_t(y) * std::size_t(rowSize);
        // One decoder serves every row so that packets can cross row ends.
        const bool ok = coded ? decoder.decodeRow(row, header.width) : in.read(row, rowSize) == rowSize;
        if (!ok)
            return;
    }
}

void writeHeader(OssSaver& out, int colourMapType, int imageType, int colourMapLength, int entryBits, const Image& image,
                 int depth)
{
    // Sixteen-bit fields are written low byte first. Id length, map start, origin and descriptor
    // are 0, so readers take the rows as bottom row first.
    const std::uint8_t header[18] = {
        0,
        std::uint8_t(colourMapType),
        std::uint8_t(imageType),
        0,
        0,
        std::uint8_t(colourMapLength & 255),
        std::uint8_t(colourMapLength >> 8),
        std::uint8_t(entryBits),
        0,
        0,
        0,
        0,
        std::uint8_t(image.width & 255),
        std::uint8_t(image.width >> 8),
        std::uint8_t(image.height & 255),
        std::uint8_t(image.height >> 8),
        std::uint8_t(depth),
        0,
    };
    out.write(header, sizeof header);
}

void savePalettised(const PalImage& image, OssSaver& out)
{
    const Palette& palette = *image.palette();
    const int count = palette.getCount();
    // Type 1 with a map of count 32-bit entries and one 8-bit index per pixel.
    writeHeader(out, 1, 1, count, 32, image, 8);
    std::vector<std::uint8_t> entries(std::size_t(count) * 4);
    for (int i = 0; i < count; ++i) {
        const Tallix::cVector4& c = palette.colours[i];
        // Map entries are written as blue, green, red, alpha, the order readColourMap reads back
        // for 4-byte entries.
        entries[i * 4 + 0] = channelByte(c[2]);
        entries[i * 4 + 1] = channelByte(c[1]);
        entries[i * 4 + 2] = channelByte(c[0]);
        entries[i * 4 + 3] = channelByte(c[3]);
    }
    out.write(entries.data(), int(entries.size()));
    std::vector<std::uint8_t> row(std::size_t(image.width));
    // Rows go out bottom row first, matching the zero descriptor.
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x)
            row[std::size_t(x)] = std::uint8_t(image.getIndex(x, y));
        out.write(row.data(), image.width);
    }
}

bool saveTrueColour(Image& image, OssSaver& out)
{
    // Any image that is not palettised is copied into an IMAGE_INT image and written from its
    // 4-byte pixels.
    Image* const converted = createImage(IMAGE_INT, image.width, image.height, nullptr, nullptr, 0);
    if (!converted)
        return false;
    copyImage(&image, converted, 0, 0, 0, 0, -1, -1);
    int size = 0;
    const auto* const pixels = static_cast<const std::uint8_t*>(converted->getRawData(&size));
    const std::size_t rowBytes = std::size_t(image.width) * 4;
    // The header is written before the pixel check, so a conversion without raw data leaves a
    // header with no rows and returns false.
    writeHeader(out, 0, 2, 0, 0, image, 32);
    std::vector<std::uint8_t> row(rowBytes);
    for (int y = image.height - 1; y >= 0 && pixels; --y) {
        const std::uint8_t* const in = pixels + std::size_t(y) * rowBytes;
        for (std::size_t i = 0; i < rowBytes; i += 4) {
            // Bytes 0 and 2 of each 4-byte pixel are exchanged; the loader reads 32-bit files back
            // as B8G8R8A8.
            row[i + 0] = in[i + 2];
            row[i + 1] = in[i + 1];
            row[i + 2] = in[i + 0];
            row[i + 3] = in[i + 3];
        }
        out.write(row.data(), int(rowBytes));
    }
    // The converted copy is owned here and deleted once the rows are written.
    delete converted;
    return pixels != nullptr;
}

} // namespace

Image* loadTGA(Loader& loader)
{
    if (!loader.stream())
        return nullptr;
    OssLoader& in = *loader.stream();
    const TgaHeader header = readHeader(in);
    if (imageStreamFailed(&in))
        return nullptr;
    // A file cut in the identification field or the colour map still loads:
    // what is missing reads as zero.
    if (header.idLength > 0)
        in.seek(header.idLength, true);
    Palette palette;
    readColourMap(in, header, palette);
    // Type and size are checked after the colour map is read, so the stream sits at the pixels
    // when the remaining bytes are counted.
    if (!typeSupported(header) || !imageFileSizeAllowed(header.width, header.height))
        return nullptr;
    // Best case: one run packet gives 128 pixels.
    const int pixelSize = (header.depth + 1) / 8;
    const bool coded = (header.imageType & runLengthBit) != 0;
    // Raw data needs pixelSize bytes per pixel. A run packet gives 128 pixels from one header byte
    // plus one pixel, so 24-bit run-length data needs at least 4 bytes per 128 pixels.
    if (!imageFileDataSuffices(header.width, header.height, in.bytesLeft(), coded ? 1 + pixelSize : pixelSize,
                               coded ? 128 : 1))
        return nullptr;
    Image* const image = createTgaImage(header, palette);
    if (image)
        readRows(in, header, *image);
    return image;
}

bool saveTGA(Image* image, Saver& saver)
{
    if (!image || !saver.stream())
        return false;
    // The header stores width and height in 16 bits, so larger images cannot be written.
    if (image->width > 65535 || image->height > 65535)
        return false;
    OssSaver& out = *saver.stream();
    const PalImage* const palettised = image->asPalImage();
    if (palettised)
        savePalettised(*palettised, out);
    else if (!saveTrueColour(*image, out))
        return false;
    // Success depends on the saver's recorded error, so a write failure during the rows returns
    // false.
    return saver.error() == OSS_OK;
}
