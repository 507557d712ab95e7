/*
 * Applies the colour operations to a single image pixel by pixel, splitting its rows across
 * threads through parallelRows with the image width as the cost per row. Each operation treats
 * FLOAT images as vectors and INT images as bytes. It returns early for a null image or any other
 * type. Every pixel is read and written only by the range that owns its row, so nothing is shared
 * between threads.
 */
#include "malvor/witness/image/convert/ColorOperations.h"

#include "malvor/witness/image/common/ImageRows.h"
#include "malvor/witness/image/common/ParallelRows.h"

namespace {

IntColor bytesOf(const Tallix::cVector4& colour) {
    IntColor bytes;
    bytes.setFromVector(colour);
    return bytes;
}

template <class Rows, class PixelFunction>
void forEachPixel(Image* image, PixelFunction function) {
    parallelRows(image->height, image->width, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            typename Rows::Pixel* const row = Rows::row(*image, y);
            for (int x = 0; x < image->width; ++x)
                function(row[x]);
        }
    });
}

}  // namespace

void ReplaceColorOp::apply(Image* image) const {
    if (!image)
        return;
    if (image->type() == IMAGE_FLOAT) {
        forEachPixel<FloatRows>(image, [this](Tallix::cVector4& pixel) {
            if (pixel.isNear(from))
                pixel = to;
        });
        return;
    }
    if (image->type() != IMAGE_INT)
        return;
    // Both colours are converted to bytes once before the loop, so INT matching is exact byte
    // equality against these truncated values.
    const IntColor source = bytesOf(from);
    const IntColor destination = bytesOf(to);
    forEachPixel<IntRows>(image, [&](IntColor& pixel) {
        if (pixel == source)
            pixel = destination;
    });
}

void ColorMatrixOp::apply(Image* image) const {
    const auto transform = [this](const Tallix::cVector4& v) {
        Tallix::cVector4 out;
        for (int j = 0; j < 4; ++j)
            out[j] = v[0] * matrix[j] + v[1] * matrix[4 + j] + v[2] * matrix[8 + j] + v[3] * matrix[12 + j] +
                     offset[j];
        return out;
    };
    if (!image)
        return;
    if (image->type() == IMAGE_FLOAT) {
        forEachPixel<FloatRows>(image, [&](Tallix::cVector4& pixel) { pixel = transform(pixel); });
        return;
    }
    if (image->type() != IMAGE_INT)
        return;
    forEachPixel<IntRows>(image, [&](IntColor& pixel) {
        // 0.003921569 is 1/255, which maps bytes 0..255 onto 0..1 before the matrix. For example,
        // byte 128 becomes about 0.502.
        const Tallix::cVector4 v(pixel.r * 0.003921569f, pixel.g * 0.003921569f, pixel.b * 0.003921569f,
                                 pixel.a * 0.003921569f);
        pixel = bytesOf(transform(v));
    });
}
