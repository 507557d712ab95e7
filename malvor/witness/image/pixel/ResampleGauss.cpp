// Separable resampling with a raised-cosine window. Each pass resamples along
// the rows of a region and writes its result transposed, so two passes make
// the whole job and the second one transposes back.
#include "malvor/witness/image/pixel/PixelOperations.h"
#include "malvor/witness/image/pixel/ResampleRegion.h"

#include "malvor/witness/image/common/ImageRows.h"
#include "malvor/witness/image/common/ParallelRows.h"

#include "pixelgrove/image_factory.h"
#include "scene/base/RefCount.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

// F(-1) = -0.5 and F(1) = 0.5, so differences of F over unit steps are weights that add up to 1
// across a whole window. For example, F(0.5) = (0.5 + 1/π) / 2 ≈ 0.409.
float gaussWindowIntegral(float t) {
    t = std::clamp(t, -1.0f, 1.0f);
    constexpr float pi = std::numbers::pi_v<float>;
    return (t + std::sin(pi * t) / pi) * 0.5f;
}

namespace {

// The span [first, first + extent) of one row resampled to `outputs` values.
struct GaussPass {
    const Image& source;
    int first;
    int extent;
    int sourceY;
    int rowCount;
    const Image& destination;
    // Output i goes to destination row destinationY + i, and source row sourceY + l goes to column
    // destinationX + l, which is the transpose.
    int destinationX;
    int destinationY;
    int outputs;

    template <class Rows>
    void run() {
        const float ratio = float(extent) / float(outputs);
        // The expected number of weights per output: an extent of 8 onto 4 outputs gives ratio 2
        // and 7 taps. windowWeights grows the vector if a window needs more.
        const long long taps = static_cast<long long>(2.0f * ratio + 3.0f);
        parallelRows(outputs, static_cast<long long>(rowCount) * taps, [&](int begin, int end) {
            std::vector<float> weights(static_cast<size_t>(taps));
            for (int i = begin; i < end; ++i) {
                int lowest = 0;
                const int count = windowWeights(i, ratio, weights, lowest);
                writeOutput<Rows>(i, weights.data(), lowest, count);
            }
        });
    }

    // Fills the normalised weights of output i; returns how many, from `lowest`.
    int windowWeights(int i, float ratio, std::vector<float>& weights, int& lowest) const {
        // Output i is centred at first + (i + 0.5) × ratio and reads source pixels within about
        // ratio of it. With first 0, ratio 2 and i = 0: the centre is 1, and pixels 0..4 get
        // 0.409, 0.409, 0.091, 0, 0. Pixel -1's share is cut off, and dividing by the sum of 0.909
        // restores a total of 1.
        const float centre = float(first) + (float(i) + 0.5f) * ratio;
        lowest = std::max(first, int(centre - ratio));
        const int highest = std::min(first + extent - 1, int(centre + ratio + 1.0f));
        const int count = std::max(highest - lowest + 1, 0);
        if (static_cast<size_t>(count) > weights.size())
            weights.resize(static_cast<size_t>(count));
        float sum = 0.0f;
        for (int k = 0; k < count; ++k) {
            const float j = float(lowest + k);
            const float weight = gaussWindowIntegral((j + 1.0f - centre) / ratio) -
                                 gaussWindowIntegral((j - centre) / ratio);
            weights[static_cast<size_t>(k)] = weight;
            sum += weight;
        }
        // A window whose weights sum to zero is left unnormalised rather than divided by zero.
        if (sum > 0.0f)
            for (int k = 0; k < count; ++k)
                weights[static_cast<size_t>(k)] /= sum;
        return count;
    }

    template <class Rows>
    void writeOutput(int i, const float* weights, int lowest, int count) const {
        typename Rows::Pixel* const out = Rows::row(destination, destinationY + i) + destinationX;
        for (int l = 0; l < rowCount; ++l) {
            const typename Rows::Pixel* const in = Rows::row(source, sourceY + l) + lowest;
            Tallix::cVector4 sum(0.0f, 0.0f, 0.0f, 0.0f);
            for (int k = 0; k < count; ++k)
                sum = sum + Rows::widen(in[k]) * weights[k];
            out[l] = Rows::narrow(sum);
        }
    }
};

}  // namespace

void blitGauss(const Image* source, const BlitRegion& region) {
    Rectangles r;
    if (!resolveRegion(source, region, r))
        return;
    // The intermediate image holds the first pass transposed, sh wide and dw high; if it cannot be
    // created, nothing is written.
    const RefCount<Image> across = createImage(source->type(), r.sh, r.dw, nullptr, nullptr, 0);
    if (!across)
        return;
    // The first pass resamples each source row to dw values written as columns of across. The
    // second pass resamples across's rows, each sh long, to dh values and writes them transposed
    // back into the destination rectangle.
    dispatchEditable(source, GaussPass{*source, r.sx, r.sw, r.sy, r.sh, *across, 0, 0, r.dw});
    dispatchEditable(source, GaussPass{*across, 0, r.sh, 0, r.dw, *region.destination, r.dx, r.dy, r.dh});
}

void resampleGauss(const Image* source, const ResampleRequest& request) {
    resampleWithEdges(source, request, blitGauss);
}
