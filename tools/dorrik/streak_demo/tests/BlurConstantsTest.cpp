/*
 * Checks the pure arithmetic behind the two blur techniques. For the lerp blur, it covers which
 * precalculated layers and weights a direction and blend select. It also covers the mip bias, and
 * the step, weights and tap offsets of the Gaussian passes. Each test calls the BlurConstants
 * functions directly with worked inputs, and one sweeps NaN, infinities and extremes to hold every
 * result finite and the Gaussian weights normalised.
 */
#include "render/BlurConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float pi = 3.14159265f;

TEST(LerpLayers, DirectionZeroWithEightLayersSitsOnLayerFour)
{
    // Nine frames give eight layers, with frame 0 left out; layer k lies at angle k·π/8, so
    // direction 0 falls exactly on layer 4 at π/2, with no blend toward layer 5.
    const LerpLayers layers = lerpLayers(0.0f, 9);
    EXPECT_EQ(layers.layerCount, 8);
    EXPECT_EQ(layers.i0, 4);
    EXPECT_EQ(layers.i1, 5);
    EXPECT_NEAR(layers.rotLerp, 0.0f, 1e-5f);
    EXPECT_NEAR(layers.angle0, 4 * pi / 8, 1e-6f);
    EXPECT_NEAR(layers.angle1, 5 * pi / 8, 1e-6f);
}

TEST(LerpLayers, OppositeDirectionsShareLayersAndBlend)
{
    // A blur along a line has no sign, so d and d + π must pick the same pair; i1 always follows
    // i0, wrapping to 0 after the last layer.
    for (float d : {-3.0f, -1.5f, -0.3f, 0.1f, 0.7f, 1.2f}) {
        for (int frames : {3, 5, 9, 17}) {
            const LerpLayers a = lerpLayers(d, frames);
            const LerpLayers b = lerpLayers(d + pi, frames);
            EXPECT_EQ(a.i0, b.i0) << d << " " << frames;
            EXPECT_EQ(a.i1, b.i1) << d << " " << frames;
            EXPECT_NEAR(a.rotLerp, b.rotLerp, 1e-4f) << d << " " << frames;
            EXPECT_GE(a.i0, 0);
            EXPECT_LT(a.i0, a.layerCount);
            EXPECT_EQ(a.i1, (a.i0 + 1) % a.layerCount);
        }
    }
}

TEST(LerpLayers, TexturesWithFewerThanTwoLayersUseFrameZero)
{
    struct Case {
        int frames;
        int frameOfLayer0;
        int frameOfLayer3;
    };
    // Below three frames every layer reads frame 0; from three up, layer n reads frame n + 1.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{2, 0, 0}, Case{3, 1, 4}, Case{9, 1, 4}}) {
        EXPECT_EQ(lerpFrame(0, c.frames), c.frameOfLayer0) << c.frames;
        EXPECT_EQ(lerpFrame(3, c.frames), c.frameOfLayer3) << c.frames;
        const LerpLayers layers = lerpLayers(1.0f, c.frames);
        EXPECT_GE(layers.i0, 0);
        EXPECT_LT(layers.i1, layers.layerCount);
    }
}

TEST(LerpLayers, CornersTurnTheCentredSquare)
{
    CornerUV corners[4];
    rotatedCorners(0.0f, corners);
    // The corners lie 0.5 from the centre, at ±c on both axes.
    const float c = 0.5f / std::sqrt(2.0f);
    EXPECT_FLOAT_EQ(corners[0].u, -c);
    EXPECT_FLOAT_EQ(corners[0].v, -c);
    EXPECT_FLOAT_EQ(corners[2].u, c);
    EXPECT_FLOAT_EQ(corners[2].v, c);
    // A quarter turn: x' = x cos - y sin, y' = x sin + y cos.
    rotatedCorners(pi / 2, corners);
    // Corner 1 starts at (c, −c), which the quarter turn carries to (c, c).
    EXPECT_NEAR(corners[1].u, c, 1e-6f);
    EXPECT_NEAR(corners[1].v, c, 1e-6f);
}

TEST(LerpWeights, ThreeChannelTentsAndFullColourBlend)
{
    struct Case {
        float blend;
        const char* mode;
        LerpWeights expected;
    };
    // In the full colour mode the blend splits linearly, 0.6 giving base 0.4 and rotated 0.6; the
    // other modes spread it over the dot channels: Z near 0.333, X at 1, and Y and Z shared at
    // 0.5.
    const Case cases[] = {
        {0.0f, "", {1.0f, 0.0f, 0.0f, 0.0f, 0.001f}},
        {0.5f, "", {0.0f, 0.0f, 0.0f, 0.502f, 0.499f}},
        {1.0f, "three channel", {0.0f, 0.0f, 1.0f, 0.0f, 0.0f}},
        {0.333f, "", {0.001f, 0.0f, 0.0f, 0.001f, 1.0f}},
        {0.6f, "full color, single channel", {0.4f, 0.6f, 0.0f, 0.0f, 0.0f}},
        {0.0f, "full color, single channel", {1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        const LerpWeights w = lerpWeights(c.blend, c.mode);
        SCOPED_TRACE(testing::Message() << c.blend << " '" << c.mode << "'");
        EXPECT_NEAR(w.baseAmount, c.expected.baseAmount, 1e-5f);
        EXPECT_NEAR(w.rotAmount, c.expected.rotAmount, 1e-5f);
        EXPECT_NEAR(w.rotDotX, c.expected.rotDotX, 1e-5f);
        EXPECT_NEAR(w.rotDotY, c.expected.rotDotY, 1e-5f);
        EXPECT_NEAR(w.rotDotZ, c.expected.rotDotZ, 1e-5f);
    }
}

TEST(LerpWeights, BlendIsClampedProductOfLerpAmountAndSpeed)
{
    // 30 × 0.02 = 0.6 passes through; 30 × 0.034 = 1.02 clamps to 1, and a negative product clamps
    // to 0.
    EXPECT_NEAR(lerpBlend(30.0f, 0.02f), 0.6f, 1e-6f);
    EXPECT_EQ(lerpBlend(30.0f, 0.034f), 1.0f);
    EXPECT_EQ(lerpBlend(30.0f, 0.5f), 1.0f);
    EXPECT_EQ(lerpBlend(30.0f, 0.0f), 0.0f);
    EXPECT_EQ(lerpBlend(-5.0f, 0.1f), 0.0f);
}

TEST(MipBias, FadeTimesAmount)
{
    // 175 × 0.02 = 3.5 mip levels.
    EXPECT_FLOAT_EQ(mipBias(175.0f, 0.02f), 3.5f);
    EXPECT_EQ(mipBias(175.0f, 0.0f), 0.0f);
}

TEST(GaussBlur, StepIsLimitedByTheTextureSize)
{
    // 0.15 × 0.001 = 0.00015 is under the limit; 0.15 × 0.05 = 0.0075 is cut to 3/512, one and a
    // half texels of 256.
    EXPECT_FLOAT_EQ(gaussStep(0.15f, 0.001f, 256.0f, 256.0f), 0.00015f);
    EXPECT_FLOAT_EQ(gaussStep(0.15f, 0.05f, 256.0f, 256.0f), 3.0f / 512.0f);
}

TEST(GaussBlur, TotalWeight)
{
    // With curve 0 every tap weighs 1: the centre plus twelve taps per pass, 193 for sixteen
    // passes.
    EXPECT_FLOAT_EQ(gaussTotalWeight(0.0f, 16), 1.0f + 12.0f * 16);
    EXPECT_FLOAT_EQ(gaussTotalWeight(0.0f, 0), 1.0f);
    // Sixteen passes reach offsets 1 to 96, each counted on both sides.
    double sum = 0.0;
    for (int m = 1; m <= 96; ++m)
        sum += std::exp(-m * m * 0.00002);
    EXPECT_NEAR(gaussTotalWeight(0.00002f, 16), 1.0 + 2.0 * sum, 1e-3);
    // A client may widen the range; the passes stay bounded.
    EXPECT_FLOAT_EQ(gaussTotalWeight(0.0f, 5000), 1.0f + 12.0f * maxGaussPasses);
    // boundedGaussPasses clamps the count to 0..maxGaussPasses.
    EXPECT_EQ(boundedGaussPasses(5000), maxGaussPasses);
    EXPECT_EQ(boundedGaussPasses(-3), 0);
    EXPECT_EQ(boundedGaussPasses(16), 16);
}

TEST(GaussBlur, PassesCoverConsecutiveTapsAndOnlyTheFirstKeepsTheCentre)
{
    const float step = 0.001f;
    const float direction = 0.4f;
    const float total = gaussTotalWeight(0.00002f, 3);
    float weights = 0.0f;
    for (int p = 0; p < 3; ++p) {
        // Pass p holds taps 1 + 6p to 6 + 6p, offset along (sin d, cos d); only pass 0 adds the
        // centre, with alpha 0, and later passes use alpha 1.
        const GaussPass pass = gaussPass(p, step, direction, 0.00002f, total);
        EXPECT_EQ(pass.gauss0, p == 0 ? 1.0f : 0.0f);
        EXPECT_EQ(pass.alpha, p == 0 ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(pass.normalize, 1.0f / total);
        for (int k = 0; k < 6; ++k) {
            const int tap = 1 + 6 * p + k;
            EXPECT_NEAR(pass.uvX[k], tap * step * std::sin(direction), 1e-7f);
            EXPECT_NEAR(pass.uvY[k], tap * step * std::cos(direction), 1e-7f);
            EXPECT_FLOAT_EQ(pass.gauss[k], std::exp(-tap * tap * 0.00002f));
        }
        weights += pass.gauss0;
        for (float g : pass.gauss)
            weights += 2.0f * g;
    }
    // The centre plus both sides of every tap sums to the total, so normalize = 1/total scales all
    // passes together to one.
    EXPECT_NEAR(weights / total, 1.0f, 1e-5f);
}

// Whatever the tweaks and the view hand over, the constants are numbers and
// the weights of all passes still sum to the normalisation, so a constant
// texture stays constant.
TEST(BlurConstants, AnyInputGivesFiniteNormalisedConstants)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const float huge = std::numeric_limits<float>::max();
    const float odd[] = {nan, infinity, -infinity, huge, -huge, 1e30f, -1000.0f, 0.0f, 0.7f};
    for (const float x : odd) {
        SCOPED_TRACE(x);
        const LerpLayers layers = lerpLayers(x, 9);
        EXPECT_GE(layers.i0, 0);
        EXPECT_LT(layers.i0, 8);
        EXPECT_TRUE(std::isfinite(layers.rotLerp) && std::isfinite(layers.angle0) && std::isfinite(layers.angle1));
        for (const float y : {x, 0.02f}) {
            const float blend = lerpBlend(x, y);
            EXPECT_GE(blend, 0.0f);
            EXPECT_LE(blend, 1.0f);
            EXPECT_TRUE(std::isfinite(mipBias(x, y)));
            const float step = gaussStep(x, y, 16.0f, 16.0f);
            EXPECT_LE(std::fabs(step), 3.0f / 32.0f);
        }
        for (const int passes : {1, 16, 100}) {
            const float total = gaussTotalWeight(x, passes);
            ASSERT_TRUE(std::isfinite(total));
            double weights = 0.0;
            for (int p = 0; p < passes; ++p) {
                // x serves as both direction and curve, so odd curves and odd angles meet in the
                // same pass.
                const GaussPass pass = gaussPass(p, gaussStep(0.15f, 0.02f, 16.0f, 16.0f), x, x, total);
                weights += pass.gauss0;
                for (int k = 0; k < 6; ++k) {
                    ASSERT_TRUE(std::isfinite(pass.uvX[k]) && std::isfinite(pass.uvY[k]));
                    weights += 2.0 * pass.gauss[k];
                }
                ASSERT_TRUE(std::isfinite(pass.normalize));
            }
            EXPECT_NEAR(weights / total, 1.0, 1e-3) << passes;
        }
    }
}

TEST(BlurConstants, CurvesBelowZeroWeighEveryTapAlike)
{
    // Negative and NaN curves become 0, which weighs each tap exp(0) = 1: 1 + 12 × 2 = 25 for two
    // passes.
    EXPECT_EQ(boundedGaussCurve(-5.0f), 0.0f);
    EXPECT_EQ(boundedGaussCurve(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(boundedGaussCurve(0.001f), 0.001f);
    EXPECT_FLOAT_EQ(gaussTotalWeight(-5.0f, 2), 1.0f + 12.0f * 2);
}

TEST(BlurConstants, TheUnblurredPassIsTheCentreAlone)
{
    // The centre alone at full weight, with normalize 1, passes the texture through unchanged.
    const GaussPass pass = unblurredPass();
    EXPECT_EQ(pass.gauss0, 1.0f);
    EXPECT_EQ(pass.normalize, 1.0f);
    EXPECT_EQ(pass.alpha, 0.0f);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(pass.gauss[k], 0.0f);
}

} // namespace
