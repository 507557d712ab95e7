#pragma once

#include "pixelgrove/image_file.h"

#include <cstdint>

// True when a new image of this size stays within what the image files can
// hold: both sides 1..65535 and at most 2^28 pixels. Sizes computed from
// script values are checked before they allocate.
inline bool fitsImageBounds(long long width, long long height) {
    return width > 0 && height > 0 && width <= maximumImageFileSide && height <= maximumImageFileSide &&
           width * height <= maximumImageFilePixels;
}
