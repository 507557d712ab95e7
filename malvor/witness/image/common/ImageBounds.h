#pragma once

#include "pixelgrove/image.h"
#include "pixelgrove/image_file.h"

#include <algorithm>
#include <climits>
#include <cstdint>

// True when a new image of this size stays within what the image files can
// hold: both sides 1..65535 and at most 2^28 pixels. Sizes computed from
// script values are checked before they allocate.
inline bool fitsImageBounds(long long width, long long height) {
    return width > 0 && height > 0 && width <= maximumImageFileSide && height <= maximumImageFileSide &&
           width * height <= maximumImageFilePixels;
}

// The most that the new images of one command call may take together.
constexpr long long maximumCallImageBytes = 1LL << 31;
constexpr long long floatPixelBytes = 16;

// The bytes of the new images of one command call, counted against
// maximumCallImageBytes.
class CallImageBudget {
public:
    // Counts count images of width x height float pixels; false, counting
    // nothing, when they would pass the limit.
    bool take(double count, double width, double height) {
        const double bytes = count * width * height * double(floatPixelBytes);
        if (!(bytes <= double(maximumCallImageBytes - m_used)))
            return false;
        m_used += static_cast<long long>(bytes);
        return true;
    }
    // The bytes already counted, and the limit, in whole MiB for messages.
    long long usedMiB() const { return m_used >> 20; }
    static constexpr long long limitMiB() { return maximumCallImageBytes >> 20; }

private:
    long long m_used = 0;
};

// Truncates toward zero like a cast, but saturates at the ends of int and
// gives 0 for NaN: box coordinates come from files.
inline int saturatingInt(float value) {
    if (!(value == value))
        return 0;
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return int(value);
}

// Copies the part of the rectangle that lies inside both images (Image::copyTo
// checks nothing); false when no pixel of it does.
inline bool copyClipped(const Image* source, Image* target, int srcX, int srcY, int dstX, int dstY, int width,
                        int height) {
    long long sx = srcX, sy = srcY, dx = dstX, dy = dstY, w = width, h = height;
    const auto clip = [](long long& from, long long& to, long long& size, long long fromSize, long long toSize) {
        const long long before = std::max({0LL, -from, -to});
        from += before;
        to += before;
        size = std::min({size - before, fromSize - from, toSize - to});
    };
    clip(sx, dx, w, source->width, target->width);
    clip(sy, dy, h, source->height, target->height);
    if (w <= 0 || h <= 0)
        return false;
    return source->copyTo(target, int(sx), int(sy), int(dx), int(dy), int(w), int(h));
}
