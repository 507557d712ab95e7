/*
 * Works out the constants for the two blur techniques, with no drawing. One technique blends
 * between precalculated layers: it picks the two rotated layers around a direction, their angles
 * and the channel weights. The other is the realtime Gaussian blur: tap offsets and weights for
 * each pass. Non-finite inputs fall back to 0 and counts are bounded here, so the drawing code
 * passes the results straight through.
 */
#include "render/BlurConstants.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float pi = 3.1415927f;
constexpr float halfPi = 1.5707964f;
constexpr float twoPi = 6.2831855f;
constexpr float inversePi = 0.31830987f;

// Tweak clients and the view may hand over anything; the constants stay numbers.
float finiteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

float tent(float blend, float centre)
{
    // A triangle that reaches 1/3 either side: weight 1 at the centre and 0 at a distance of 1/3
    // or more. For blend 0.5 and centre 0.333 it gives 1 - 0.501 = 0.499.
    return std::max(1.0f - 3.0f * std::fabs(blend - centre), 0.0f);
}

} // namespace

LerpLayers lerpLayers(float direction, int frameCount)
{
    // Whole turns change nothing; dropping them keeps t within int range.
    float a = std::fmod(finiteOr(direction, 0.0f) + halfPi, twoPi);
    // fmod keeps the sign of its argument, so a negative result is lifted by one turn into 0..2pi.
    if (a < 0.0f)
        a += twoPi;
    LerpLayers layers{};
    layers.layerCount = std::max(frameCount - 1, 1);
    const int n = layers.layerCount;
    // t maps a half turn onto the layer count. With 5 frames, N = 4, and a = pi/2 gives t = 2, so
    // i0 = 2, i1 = 3 and rotLerp = 0.
    const float t = static_cast<float>(n) * a * inversePi;
    const int k = static_cast<int>(std::floor(t));
    // k % N folds angles past a half turn back onto the layers. i1 wraps, so i0 = N - 1 blends
    // into layer 0.
    layers.i0 = std::clamp(k % n, 0, n - 1);
    layers.i1 = (layers.i0 + 1) % n;
    layers.angle0 = static_cast<float>(layers.i0) * pi / static_cast<float>(n);
    layers.angle1 = static_cast<float>(layers.i1) * pi / static_cast<float>(n);
    layers.rotLerp = std::clamp(t - static_cast<float>(k), 0.0f, 1.0f);
    return layers;
}

int lerpFrame(int layer, int frameCount)
{
    // A frameCount below 3 means fewer than two blurred layers, so frame 0 is read for both.
    if (frameCount - 1 < 2)
        return 0;
    return layer + 1;
}

void rotatedCorners(float angle, CornerUV corners[4])
{
    // Each corner lies 0.5 from the centre, so after any rotation it stays within 0.5 of it; with
    // the caller's 0.5 offset, coordinates stay near 0..1.
    const float c = 0.5f / std::sqrt(2.0f);
    const float square[4][2] = {{-c, -c}, {c, -c}, {c, c}, {-c, c}};
    const float cosine = std::cos(angle);
    const float sine = std::sin(angle);
    for (int i = 0; i < 4; ++i) {
        const float x = square[i][0];
        const float y = square[i][1];
        corners[i] = {x * cosine - y * sine, x * sine + y * cosine};
    }
}

float lerpBlend(float lerpAmount, float amount)
{
    // Products below 0 give 0 and products above 1 give 1; lerp 30 x amount 0.02 gives 0.6.
    const float blend = lerpAmount * amount;
    if (!(blend > 0.0f))
        return 0.0f; // NaN included
    return std::min(blend, 1.0f);
}

LerpWeights lerpWeights(float blend, std::string_view mode)
{
    // In full-colour mode, blend 0.25 weights the unblurred colour 0.75 and the blurred colour
    // 0.25.
    if (mode == fullColorMode)
        return {1.0f - blend, blend, 0.0f, 0.0f, 0.0f};
    LerpWeights weights{};
    // Other modes fade from base to blue, green and red as blend rises. Blend 0.5 gives base 0, Z
    // 0.499, Y 0.502 and X 0.
    weights.baseAmount = std::max(1.0f - 3.0f * blend, 0.0f);
    weights.rotDotZ = tent(blend, 0.333f);
    weights.rotDotY = tent(blend, 0.666f);
    weights.rotDotX = tent(blend, 1.0f);
    weights.rotAmount = 0.0f;
    return weights;
}

float mipBias(float fadeAmount, float amount)
{
    return finiteOr(fadeAmount * amount, 0.0f);
}

float gaussStep(float gaussAmount, float amount, float width, float height)
{
    // For a 256 x 256 texture the limit is 3 / 512, about 0.00586 in texture coordinates per tap.
    const float limit = 3.0f / (width + height);
    return std::clamp(finiteOr(gaussAmount * amount, 0.0f), -limit, limit);
}

int boundedGaussPasses(int passes)
{
    return std::clamp(passes, 0, maxGaussPasses);
}

float boundedGaussCurve(float curve)
{
    return curve > 0.0f ? curve : 0.0f;
}

float gaussTotalWeight(float curve, int passes)
{
    float sum = 0.0f;
    // Each pass has six taps, counted on both sides of the centre, plus the centre's own weight of
    // 1. With curve 0 and 2 passes, the total is 1 + 2 x 12 = 25.
    const int taps = 6 * boundedGaussPasses(passes);
    for (int m = 1; m <= taps; ++m)
        sum += std::exp(-static_cast<float>(m * m) * boundedGaussCurve(curve));
    return 1.0f + 2.0f * sum;
}

GaussPass gaussPass(int pass, float step, float direction, float curve, float totalWeight)
{
    GaussPass constants{};
    // Pass p covers taps 6p + 1..6p + 6. So pass 1 samples taps 7..12 steps along the direction,
    // with the sine feeding x and the cosine feeding y.
    const int firstTap = 1 + 6 * pass;
    const float dx = step * std::sin(finiteOr(direction, 0.0f));
    const float dy = step * std::cos(finiteOr(direction, 0.0f));
    for (int k = 0; k < 6; ++k) {
        const int tap = firstTap + k;
        constants.uvX[k] = static_cast<float>(tap) * dx;
        constants.uvY[k] = static_cast<float>(tap) * dy;
        constants.gauss[k] = std::exp(-static_cast<float>(tap * tap) * boundedGaussCurve(curve));
    }
    // Only the first pass carries the centre weight and alpha 0; every later pass has gauss0 = 0
    // and alpha 1.
    constants.gauss0 = firstTap == 1 ? 1.0f : 0.0f;
    constants.normalize = 1.0f / totalWeight;
    constants.alpha = firstTap == 1 ? 0.0f : 1.0f;
    return constants;
}

GaussPass unblurredPass()
{
    // With every tap weight and offset at 0, only the centre counts, at full weight, normalized by
    // 1.
    GaussPass constants{};
    constants.gauss0 = 1.0f;
    constants.normalize = 1.0f;
    return constants;
}
