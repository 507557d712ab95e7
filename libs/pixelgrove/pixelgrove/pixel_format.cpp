/*
 * Describes pixels in two ways. A packed word of up to 64 bits has its channels parsed from names
 * such as "B5G6R5" or "L8A8", and each channel is encoded and decoded as unsigned, signed or
 * biased fixed point. A float pixel has a name that gives the slot of each channel. Both kinds
 * rebuild a canonical name from their channels. The file also converts between floats and half
 * floats through D3DX.
 */
#include "pixelgrove/pixel_format.h"

#include "Core/Debug.h"
#include "Core/Printf.h"
#include "d3dx9math.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int nameBufferSize = 256;
// Past this many bits no channel can reach the 64-bit pixel word.
constexpr long long maximumNamePosition = 1 << 16;

std::uint64_t maskFor(int count)
{
    // Shifting a 64-bit one by 64 is undefined, so a full-width field takes all ones directly.
    return count >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
}

// These are the characters std::isspace accepts in the C locale, tested without consulting the
// locale.
bool isNameSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

// The unsigned field of a value in 0..1 times mask: truncated and clamped.
std::uint64_t encodeUnsigned(float value, int count, std::uint64_t mask)
{
    double product = double(value) * double(mask);
    // For fields of up to 31 bits the product is first rounded to float precision. Example for 8
    // bits: 0.5 gives 127.5, truncated to 127; 1.0 gives 255; -0.2 and NaN give 0.
    if (count <= 31)
        product = float(product);
    if (std::isnan(product) || product < 0.0)
        return 0;
    if (product >= double(mask))
        return mask;
    return std::uint64_t(product);
}

// The signed field of a value in -1..1 times half the mask.
std::uint64_t encodeSigned(float value, int count, std::uint64_t mask)
{
    // Example for 8 bits: half is 127, so -1 stores -127 and 1 stores 127, while -0.5 gives -63.5,
    // truncated toward zero to -63. A negative result comes back as a 64-bit two's complement
    // value, which encode masks to the field width.
    const std::uint64_t half = mask >> 1;
    double product = double(value) * double(half);
    if (count <= 31)
        product = float(product);
    if (std::isnan(product))
        return 0;
    if (product <= -double(half))
        return std::uint64_t(-std::int64_t(half));
    if (product >= double(half))
        return half;
    return std::uint64_t(std::int64_t(product));
}

float ratio(double numerator, double denominator, int count)
{
    // A float holds integers of up to 24 bits exactly, so narrow fields divide in float, while
    // wider ones divide in double and round once.
    if (count <= 24)
        return float(numerator) / float(denominator);
    return float(numerator / denominator);
}

} // namespace

void PackedChannel::encode(float value, std::uint64_t& word) const
{
    // An absent channel, or one whose offset lies outside the word, leaves the word as it is.
    if (count <= 0 || offset < 0 || offset >= 64)
        return;
    const std::uint64_t mask = maskFor(count);
    // Biasing maps -1..1 onto 0..1 before the unsigned or signed encoding.
    if (biased)
        value = (value + 1.0f) * 0.5f;
    const std::uint64_t field = isSigned ? encodeSigned(value, count, mask) : encodeUnsigned(value, count, mask);
    // The field's old bits are cleared before the new ones are or-ed in. Bits shifted past bit 63
    // are dropped.
    word &= ~(mask << offset);
    word |= (field & mask) << offset;
}

float PackedChannel::decode(std::uint64_t word) const
{
    if (count <= 0)
        return 1.0f;
    const std::uint64_t mask = maskFor(count);
    // An offset outside the word reads a zero field.
    const std::uint64_t field = offset >= 0 && offset < 64 ? (word >> offset) & mask : 0;
    float value;
    if (isSigned) {
        // Sign extension example for 8 bits: 0x81 becomes -127 and reads -1, while 0x80 becomes
        // -128 and reads -128/127, just below -1.
        const bool negative = (field >> (count - 1)) & 1;
        const std::int64_t extended = std::int64_t(negative ? field | ~mask : field);
        const std::uint64_t half = mask >> 1;
        // A one-bit signed field has no magnitude to divide by: it reads 0 or -1.
        value = half == 0 ? float(extended) : ratio(double(extended), double(half), count);
    } else {
        value = ratio(double(field), double(mask), count);
    }
    if (biased)
        value = 2.0f * value - 1.0f;
    return value;
}

PackedRGBA::PackedRGBA(const char* name)
{
    if (!name)
        return;
    // position is the next free bit; items take bits upward in the order they are written.
    long long position = 0;
    const char* cursor = name;
    for (;;) {
        while (isNameSpace(*cursor))
            ++cursor;
        if (*cursor == 0)
            return;
        const char letter = upper(*cursor++);

        // strtol stops at the first non-digit, and a missing count reads 0 and is refused. The
        // digits are skipped by hand below because no end pointer is taken.
        long number = std::strtol(cursor, nullptr, 10);
        if (number <= 0 || number > 64) {
            // long may be wider than int, so the count is clamped before being printed with %d.
            const int shown = number < INT_MIN ? INT_MIN : (number > INT_MAX ? INT_MAX : int(number));
            Core::debugPrintf("PackedRGBA() got dodgy %d bit count in '%s'\n", shown, name);
            *this = PackedRGBA();
            return;
        }
        while (isDigitChar(*cursor))
            ++cursor;

        bool biased = false;
        // The suffix letters are compared in upper case, so "_BX2" and "_bx2" both match.
        if (upper(cursor[0]) == '_' && upper(cursor[1]) == 'B' && upper(cursor[2]) == 'X' && cursor[3] == '2') {
            biased = true;
            cursor += 4;
        }

        int first, last;
        bool isSigned = false;
        switch (letter) {
        case 'R': first = last = red; break;
        case 'G': first = last = green; break;
        case 'B': first = last = blue; break;
        case 'A': first = last = alpha; break;
        case 'U': first = last = red, isSigned = true; break;
        case 'V': first = last = green, isSigned = true; break;
        case 'W': first = last = blue, isSigned = true; break;
        case 'Q': first = last = alpha, isSigned = true; break;
        // L gives red, green and blue one shared field. X gives no channel (last is below first)
        // but still advances position as padding. Example: "X8R8G8B8" puts red at bit 8, green at
        // 16 and blue at 24.
        case 'L': first = red, last = blue; break;
        case 'X': first = 0, last = -1; break;
        default:
            Core::debugPrintf("PackedRGBA() got unknown channel %c in '%s'\n", letter, name);
            *this = PackedRGBA();
            return;
        }
        for (int c = first; c <= last; ++c) {
            if (channels[c].present()) {
                Core::debugPrintf("PackedRGBA() got duplicate %c channel in '%s'\n", letter, name);
                *this = PackedRGBA();
                return;
            }
        }
        // This keeps every offset and end position within 65536, and so within int for
        // PackedChannel.
        if (position + number > maximumNamePosition) {
            Core::debugPrintf("PackedRGBA() got dodgy %d bit count in '%s'\n", int(number), name);
            *this = PackedRGBA();
            return;
        }
        for (int c = first; c <= last; ++c)
            channels[c] = PackedChannel(int(position), int(number), biased, isSigned);
        position += number;
    }
}

bool PackedRGBA::isEmpty() const
{
    for (const PackedChannel& channel : channels)
        if (channel.present())
            return false;
    return true;
}

char* PackedRGBA::getName(char* buffer) const
{
    static const char plainLetters[] = "RGBA";
    static const char signedLetters[] = "UVWQ";
    bool pending[4];
    for (int c = 0; c < 4; ++c)
        pending[c] = channels[c].present();
    // Three equal unsigned, unbiased colour channels can only come from an L item, so they are
    // named L again.
    const bool luminance = channels[red] == channels[green] && channels[red] == channels[blue] && !channels[red].isSigned &&
                           !channels[red].biased;

    int length = 0;
    buffer[0] = 0;
    long long position = 0;
    for (;;) {
        // Channels are emitted in offset order; on equal offsets the lower index comes first.
        int next = -1;
        for (int c = 0; c < 4; ++c)
            if (pending[c] && (next < 0 || channels[c].offset < channels[next].offset))
                next = c;
        if (next < 0)
            return buffer;
        const PackedChannel& channel = channels[next];
        // A gap before a channel becomes an X padding item of the gap's width.
        if (channel.offset > position)
            length += Core::snprintf(buffer + length, nameBufferSize - length, "X%d", int(channel.offset - position));
        char letter = channel.isSigned ? signedLetters[next] : plainLetters[next];
        pending[next] = false;
        // With luminance, the first colour channel reached prints as L and clears the other two,
        // so "L8A8" reads back as "L8A8".
        if (next != alpha && luminance) {
            letter = 'L';
            pending[red] = pending[green] = pending[blue] = false;
        }
        length += Core::snprintf(buffer + length, nameBufferSize - length, "%c%d%s", letter, channel.count,
                                 channel.biased ? "_bx2" : "");
        // snprintf returns the length it wanted, so reaching the buffer size means the name was
        // cut, and it stops there.
        if (length >= nameBufferSize)
            return buffer;
        position = (long long)channel.offset + channel.count;
    }
}

Tallix::cVector4 PackedRGBA::unpack(std::uint64_t raw) const
{
    // Absent channels decode to 1, so an "R5G6B5" pixel unpacks with alpha 1.
    return {channels[red].decode(raw), channels[green].decode(raw), channels[blue].decode(raw), channels[alpha].decode(raw)};
}

std::uint64_t PackedRGBA::pack(const Tallix::cVector4& colour) const
{
    // Starting from 0 leaves the bits of padding and of absent channels at 0.
    std::uint64_t word = 0;
    channels[red].encode(colour.x, word);
    channels[green].encode(colour.y, word);
    channels[blue].encode(colour.z, word);
    channels[alpha].encode(colour.w, word);
    return word;
}

FloatTemplateFormat::FloatTemplateFormat(const char* name, int expectedCount)
{
    if (!name)
        name = "";
    static const char letters[] = "RGBA";
    int found = 0;
    // Each letter's slot is its position in the name: "BGRA" gives blue slot 0, green 1, red 2 and
    // alpha 3. Spaces and any other characters are refused.
    for (const char* cursor = name; *cursor; ++cursor, ++found) {
        const char letter = upper(*cursor);
        int channel = 0;
        while (channel < 4 && letters[channel] != letter)
            ++channel;
        if (channel == 4) {
            Core::debugPrintf("FloatTemplateFormat() got unknown channel %c in '%s'\n", letter, name);
            *this = FloatTemplateFormat();
            return;
        }
        if (slots[channel] >= 0) {
            Core::debugPrintf("FloatTemplateFormat() got duplicate %c channel in '%s'\n", letter, name);
            *this = FloatTemplateFormat();
            return;
        }
        slots[channel] = found;
    }
    // The count check runs only after every letter has been accepted.
    if (expectedCount > 0 && found != expectedCount) {
        Core::debugPrintf("FloatTemplateFormat() got %d channels when expecting %d in '%s'\n", found, expectedCount, name);
        *this = FloatTemplateFormat();
    }
}

char* FloatTemplateFormat::getName(char* buffer) const
{
    static const char letters[] = "RGBA";
    int length = 0;
    // Channels are written in order of rising slot, so a name comes back in the order it was read,
    // in upper case.
    for (int slot = 0; slot < 4; ++slot)
        for (int channel = 0; channel < 4; ++channel)
            if (slots[channel] == slot)
                buffer[length++] = letters[channel];
    buffer[length] = 0;
    return buffer;
}

int FloatTemplateFormat::slotsUsed() const
{
    int used = 0;
    // Absent slots of -1 add nothing, so an empty format uses 0 slots.
    for (const int slot : slots)
        if (slot + 1 > used)
            used = slot + 1;
    return used;
}

f16 halfFromFloat(float value)
{
    // The D3DX converter works on arrays, so a count of 1 converts the single value. memcpy moves
    // the 16 bits between D3DXFLOAT16 and f16, two types that share only their size.
    D3DXFLOAT16 half;
    D3DXFloat32To16Array(&half, &value, 1);
    f16 result;
    static_assert(sizeof(half) == sizeof(result));
    std::memcpy(&result, &half, sizeof(result));
    return result;
}

float floatFromHalf(f16 value)
{
    D3DXFLOAT16 half;
    std::memcpy(&half, &value, sizeof(half));
    float result;
    D3DXFloat16To32Array(&result, &half, 1);
    return result;
}

void halfFromFloat(f16& out, float value) { out = halfFromFloat(value); }

void floatFromHalf(float& out, f16 value) { out = floatFromHalf(value); }
