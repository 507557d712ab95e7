/*
 * Stores palettes of float RGBA colours and picks the entry nearest a given colour under the
 * palette's flags. It also moves a palette to and from a fixed 4104-byte little-endian block.
 * PalImage holds one counted reference to its palette, so several images can share it, and the
 * last release deletes it. The image's extra-data calls forward to that block writer and reader.
 */
#include "pixelgrove/pal_image.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <iterator>

namespace {

// Bytes go out least significant first whatever the host's byte order, so a block reads back alike
// on any machine.
void putWord(std::uint8_t* out, std::uint32_t value)
{
    out[0] = std::uint8_t(value);
    out[1] = std::uint8_t(value >> 8);
    out[2] = std::uint8_t(value >> 16);
    out[3] = std::uint8_t(value >> 24);
}

std::uint32_t getWord(const std::uint8_t* in)
{
    return in[0] | (std::uint32_t(in[1]) << 8) | (std::uint32_t(in[2]) << 16) | (std::uint32_t(in[3]) << 24);
}

// The float's bit pattern is copied through memcpy and stored as a word, so the block keeps its
// exact IEEE bits.
void putFloat(std::uint8_t* out, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    putWord(out, bits);
}

float getFloat(const std::uint8_t* in)
{
    const std::uint32_t bits = getWord(in);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

} // namespace

Palette::Palette()
{
    for (Tallix::cVector4& colour : colours)
        colour = {0.0f, 0.0f, 0.0f, 0.0f};
}

Palette::Palette(const Palette& other) : count(other.count), flags(other.flags)
{
    std::copy(std::begin(other.colours), std::end(other.colours), colours);
}

// refCount is left as it was, so the target keeps its own holders.
Palette& Palette::operator=(const Palette& other)
{
    count = other.count;
    flags = other.flags;
    std::copy(std::begin(other.colours), std::end(other.colours), colours);
    return *this;
}

void Palette::setCount(int newCount) { count = std::clamp(newCount, 0, maximumCount); }

// After a return of 0 or less the palette has been deleted, so the caller must not touch it again.
int Palette::release()
{
    const int left = --refCount;
    if (left <= 0)
        delete this;
    return left;
}

float Palette::distance(const Tallix::cVector4& entry, const Tallix::cVector4& colour, float weight, float bound) const
{
    // Returning the bound makes the caller's strict d < best test fail, so a ruled-out entry is
    // not chosen. If every entry is ruled out, nearest keeps index 0.
    if (colour.w == 0.0f && (flags & TRANSPARENT_MATCHES_TRANSPARENT) && entry.w != 0.0f)
        return bound;
    if ((flags & OPAQUE_MATCHES_OPAQUE) && colour.w == 1.0f && entry.w != 1.0f)
        return bound;
    const float dr = entry.x - colour.x;
    const float dg = entry.y - colour.y;
    const float db = entry.z - colour.z;
    const float da = entry.w - colour.w;
    // The running sum stops as soon as it reaches the bound, which is the best distance so far,
    // because it can only grow. The alpha difference is added unweighted and without that check.
    float sum = weight * (dr * dr);
    if (!(sum < bound))
        return sum;
    sum += weight * (dg * dg);
    if (!(sum < bound))
        return sum;
    sum += weight * (db * db);
    if (!(sum < bound))
        return sum;
    return sum + da * da;
}

int Palette::nearest(const Tallix::cVector4& colour) const
{
    // Entries past the count are ignored even though colours holds 256.
    const int entries = std::clamp(count, 0, maximumCount);
    const int transparentFirst = TRANSPARENT_MATCHES_TRANSPARENT | ALPHA_WEIGHTED;
    // With both flags set, a transparent colour takes the first transparent entry without
    // measuring any distance, or entry 0 when no entry is transparent.
    if (colour.w == 0.0f && (flags & transparentFirst) == transparentFirst) {
        for (int i = 0; i < entries; ++i)
            if (colours[i].w == 0.0f)
                return i;
        return 0;
    }
    // Example: a colour of alpha 0.5 weights its colour differences by 8, and one of alpha 1 by
    // 16. Without ALPHA_WEIGHTED the weight is 1.
    const float weight = (flags & ALPHA_WEIGHTED) ? 16.0f * colour.w : 1.0f;
    float best = FLT_MAX;
    int result = 0;
    for (int i = 0; i < entries; ++i) {
        const float d = distance(colours[i], colour, weight, best);
        if (d < best) {
            // An exact match cannot be beaten, so the search stops there.
            if (d == 0.0f)
                return i;
            best = d;
            result = i;
        }
    }
    return result;
}

void Palette::writeExtraData(void* buffer) const
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    putWord(out, std::uint32_t(count));
    // Layout: the count sits at byte 0 and colour i, channel c at 4 + 16i + 4c, which fills bytes
    // 4 to 4099. The flags follow at 4100, making 4104 bytes in all. All 256 colours are written
    // whatever the count.
    for (int i = 0; i < maximumCount; ++i)
        for (int c = 0; c < 4; ++c)
            putFloat(out + 4 + i * 16 + c * 4, colours[i][c]);
    putWord(out + 4100, std::uint32_t(flags));
}

void Palette::readExtraData(const void* data)
{
    const auto* in = static_cast<const std::uint8_t*>(data);
    // A stored count outside 0..256 is clamped: no palette holds more entries.
    const std::int32_t storedCount = std::int32_t(getWord(in));
    setCount(storedCount);
    for (int i = 0; i < maximumCount; ++i)
        for (int c = 0; c < 4; ++c)
            colours[i][c] = getFloat(in + 4 + i * 16 + c * 4);
    flags = std::int32_t(getWord(in + 4100));
}

PalImage::PalImage(int width, int height, Palette* palette) : PixelImage(width, height), m_palette(palette)
{
    // A new palette starts with no references, and the addRef below brings it to 1, so the
    // destructor's release deletes it. A passed palette gains one reference in addition to the
    // caller's own.
    if (!m_palette)
        m_palette = CORE_NEW Palette();
    m_palette->addRef();
}

PalImage::~PalImage() { m_palette->release(); }

int PalImage::getExtraData(void* buffer) const
{
    // A null buffer only asks for the size, which is returned either way.
    if (buffer)
        m_palette->writeExtraData(buffer);
    return Palette::extraDataSize;
}

int PalImage::setExtraData(const void* data)
{
    // With null data nothing is read, and 0 reports that no bytes were taken.
    if (!data)
        return 0;
    m_palette->readExtraData(data);
    return Palette::extraDataSize;
}
