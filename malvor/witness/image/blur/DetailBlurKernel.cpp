/*
 * Builds a one-dimensional triangular blur, with its own radius per channel, and applies it along
 * a direction in a wrapping float image. DetailBlurKernel holds normalised weights for the centre
 * and for each step outward. sample sums weighted bilinear fetches on both sides of a point.
 * makeBlurredRotation calls sample for every output pixel after rotating and scaling output
 * coordinates into the source, working in parallel over rows of tiles.
 */
#include "malvor/witness/image/blur/DetailBlurKernel.h"

#include "malvor/witness/image/common/ImageRows.h"
#include "malvor/witness/image/common/ParallelRows.h"

#include "pixelgrove/image_factory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

Tallix::cVector4 multiply(const Tallix::cVector4& a, const Tallix::cVector4& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}

Tallix::cVector4 blend(const Tallix::cVector4& a, const Tallix::cVector4& b, float t) {
    return a * (1.0f - t) + b * t;
}

}  // namespace

DetailBlurKernel::DetailBlurKernel(int red, int green, int blue, int alpha) {
    // Negative amounts are treated as 0, and the largest amount sets how many taps every channel
    // has.
    const int amounts[4] = {std::max(red, 0), std::max(green, 0), std::max(blue, 0), std::max(alpha, 0)};
    const int length = *std::max_element(amounts, amounts + 4);
    m_centre = {1.0f, 1.0f, 1.0f, 1.0f};
    Tallix::cVector4 sums = m_centre;
    m_taps.reserve(static_cast<size_t>(length));
    for (int d = 0; d < length; ++d) {
        Tallix::cVector4 tap;
        for (int channel = 0; channel < 4; ++channel) {
            // Tap d sits d + 1 steps from the centre on each side. An amount of 2 gives raw
            // weights 1 at the centre, then 2/3 and 1/3; counting both sides they sum to 3, so the
            // weights become 1/3, 2/9 and 1/9. A channel with amount 0 gets zero taps and a centre
            // of 1, so it is copied unblurred.
            const float weight = float(amounts[channel] - d) / float(amounts[channel] + 1);
            tap[channel] = std::max(weight, 0.0f);
            sums[channel] += 2.0f * tap[channel];
        }
        m_taps.push_back(tap);
    }
    // Dividing by each channel's sum makes its weights total 1, so a flat image stays flat.
    for (int channel = 0; channel < 4; ++channel) {
        m_centre[channel] /= sums[channel];
        for (Tallix::cVector4& tap : m_taps)
            tap[channel] /= sums[channel];
    }
}

Tallix::cVector4 DetailBlurKernel::sample(const FloatImage& image, float x, float y, float stepX,
                                          float stepY) const {
    Tallix::cVector4 acc = multiply(m_centre, sampleBilinearWrapped(image, x, y));
    float offsetX = stepX;
    float offsetY = stepY;
    // Each tap adds the fetches at -offset and +offset, then the offset grows by one step; with a
    // unit step the taps are one source pixel apart.
    for (const Tallix::cVector4& tap : m_taps) {
        const Tallix::cVector4 a = sampleBilinearWrapped(image, x - offsetX, y - offsetY);
        const Tallix::cVector4 b = sampleBilinearWrapped(image, x + offsetX, y + offsetY);
        acc = acc + multiply(tap, a + b);
        offsetX += stepX;
        offsetY += stepY;
    }
    return acc;
}

Tallix::cVector4 sampleBilinearWrapped(const FloatImage& image, float x, float y) {
    const float fx0 = std::floor(x);
    const float fy0 = std::floor(y);
    const float tx = x - fx0;
    const float ty = y - fy0;
    // Coordinates beyond the int range are no position anyone asks for; keep
    // the conversion defined.
    const auto wrapped = [](float value) {
        // A negative position converts to a large unsigned value that still wraps under the
        // power-of-two mask. For example, x = -0.25 on a width of 256 gives tx 0.75, x0 255 and x1
        // 0.
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::clamp(value, -2.0e9f, 2.0e9f)));
    };
    const std::uint32_t ix = wrapped(fx0);
    const std::uint32_t iy = wrapped(fy0);
    const auto w = static_cast<std::uint32_t>(image.width);
    const auto h = static_cast<std::uint32_t>(image.height);
    // Power-of-two sides (the usual detail texture) wrap with a mask, which
    // gives the same columns as the division.
    const bool masked = (w & (w - 1)) == 0 && (h & (h - 1)) == 0;
    const std::uint32_t x0 = masked ? ix & (w - 1) : ix % w;
    const std::uint32_t x1 = masked ? (ix + 1u) & (w - 1) : (ix + 1u) % w;
    const std::uint32_t y0 = masked ? iy & (h - 1) : iy % h;
    const std::uint32_t y1 = masked ? (iy + 1u) & (h - 1) : (iy + 1u) % h;
    const Tallix::cVector4* const row0 = FloatRows::row(image, int(y0));
    const Tallix::cVector4* const row1 = FloatRows::row(image, int(y1));
    const Tallix::cVector4 top = blend(row0[x0], row0[x1], tx);
    const Tallix::cVector4 bottom = blend(row1[x0], row1[x1], tx);
    return blend(top, bottom, ty);
}

FloatImage* makeBlurredRotation(const FloatImage& source, int width, int height, float angle,
                                const DetailBlurKernel& kernel) {
    Image* const created = createImage(IMAGE_FLOAT, width, height, nullptr, nullptr, 0);
    if (!created)
        return nullptr;
    auto* const output = static_cast<FloatImage*>(created);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The output width maps onto √2 times the source width; a 256-pixel source rendered at 128
    // steps about 2.83 source pixels per output pixel.
    const float root2 = std::sqrt(2.0f);
    const float scaleX = root2 * float(source.width) / float(width);
    const float scaleY = root2 * float(source.height) / float(height);
    const int halfW = width / 2;
    const int halfH = height / 2;
    const int halfSourceW = source.width / 2;
    const int halfSourceH = source.height / 2;
    // Square tiles keep the rotated source footprint of a run of pixels in
    // cache; every pixel is computed the same way whatever the order.
    constexpr int tile = 32;
    const int tileRows = (height + tile - 1) / tile;
    // This is the estimated work per row of tiles passed to parallelRows: pixels in the row of
    // tiles times fetches per pixel. A width of 256 with 3 taps gives 256 × 32 × 7 = 57344.
    const long long cost =
        static_cast<long long>(width) * tile * static_cast<long long>(2 * kernel.taps().size() + 1);
    parallelRows(tileRows, cost, [&](int first, int end) {
        for (int tileRow = first; tileRow < end; ++tileRow) {
            const int top = tileRow * tile;
            const int bottom = std::min(top + tile, height);
            for (int left = 0; left < width; left += tile) {
                const int right = std::min(left + tile, width);
                for (int y = top; y < bottom; ++y) {
                    Tallix::cVector4* const out = FloatRows::row(*output, y);
                    const float ry = float(y - halfH) * scaleY;
                    for (int x = left; x < right; ++x) {
                        const float rx = float(x - halfW) * scaleX;
                        // The centred output offset is rotated by angle and then moved to the
                        // source centre.
                        const float px = c * rx - s * ry + float(halfSourceW);
                        const float py = s * rx + c * ry + float(halfSourceH);
                        // A step of (cos, sin) is one source pixel along the rotated output x
                        // axis, so the blur runs along x in the output.
                        out[x] = kernel.sample(source, px, py, c, s);
                    }
                }
            }
        }
    });
    return output;
}
