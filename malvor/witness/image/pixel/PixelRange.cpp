/*
 * Implements the two per-channel passes: Measure widens a caller's PixelRange, and Normalize
 * rewrites each pixel as value × multiplier + offset. Each is a functor whose run is templated on
 * a Rows row-access type, and each is handed with its image to dispatchEditable. Both passes work
 * with INT pixels on the byte / 255 scale, so ranges and factors share one unit whatever the image
 * type.
 */
#include "malvor/witness/image/pixel/PixelOperations.h"

#include "malvor/witness/image/common/ImageRows.h"

#include <algorithm>

namespace {

struct Measure {
    const Image* image;
    PixelRange& range;

    template <class Rows>
    void run() {
        const float scale = Rows::type == IMAGE_INT ? 1.0f / 255.0f : 1.0f;
        for (int y = 0; y < image->height; ++y) {
            const typename Rows::Pixel* const row = Rows::row(*image, y);
            for (int x = 0; x < image->width; ++x) {
                const Tallix::cVector4 value = Rows::widen(row[x]);
                for (int channel = 0; channel < 4; ++channel) {
                    // For INT, byte 128 counts as about 0.502.
                    const float v = Rows::type == IMAGE_INT ? value[channel] * scale : value[channel];
                    // The range is only widened, never reset, so one range can gather several
                    // images.
                    range.lo[channel] = std::min(range.lo[channel], v);
                    range.hi[channel] = std::max(range.hi[channel], v);
                }
            }
        }
    }
};

struct Normalize {
    Image* image;
    const PixelNormalization& normalization;

    template <class Rows>
    void run() {
        for (int y = 0; y < image->height; ++y) {
            typename Rows::Pixel* const row = Rows::row(*image, y);
            for (int x = 0; x < image->width; ++x)
                row[x] = apply<Rows>(row[x]);
        }
    }

    template <class Rows>
    typename Rows::Pixel apply(const typename Rows::Pixel& pixel) const {
        Tallix::cVector4 value = Rows::widen(pixel);
        for (int channel = 0; channel < 4; ++channel) {
            const float m = normalization.multiplier[channel];
            const float o = normalization.offset[channel];
            // For INT, byte 191 with multiplier 2 and offset -1 gives 191/255 ≈ 0.749, then 2 ×
            // 0.749 - 1 ≈ 0.498, then × 255 ≈ 127 before narrowing.
            if constexpr (Rows::type == IMAGE_INT)
                value[channel] = (o + m * (value[channel] / 255.0f)) * 255.0f;
            else
                value[channel] = value[channel] * m + o;
        }
        return Rows::narrow(value);
    }
};

}  // namespace

void measurePixelRange(const Image* image, PixelRange& range) {
    dispatchEditable(image, Measure{image, range});
}

void applyPixelNormalization(Image* image, const PixelNormalization& normalization) {
    dispatchEditable(image, Normalize{image, normalization});
}
