// MakeNormalMap: gradients of the alpha heights, edge addressing, kernels
// and the "_normalmap" mark.
#include "ImageWitnessTestSupport.h"

#include "malvor/witness/image/normal/MakeNormalMapWitness.h"
#include "malvor/witness/image/normal/NormalMapKernel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace imagetest;

namespace {

// Alpha rises by 0.1 per column; the colour channels start as junk.
Image* ramp(int width, int height) {
    // Columns 0..3 hold alpha 0, 0.1, 0.2 and 0.3, so every central difference across a column is
    // 0.1 per pixel. The colour value 7 lets later checks see whether a pixel was rewritten.
    return makeFloat(width, height, [](int x, int) { return Colour(7, 7, 7, 0.1f * float(x)); });
}

// The 1e-4 tolerance absorbs float rounding in the normalisation; alpha (w) is not compared here.
void expectNormal(const Colour& p, float x, float y, float z, const char* what) {
    EXPECT_NEAR(p.x, x, 1e-4f) << what;
    EXPECT_NEAR(p.y, y, 1e-4f) << what;
    EXPECT_NEAR(p.z, z, 1e-4f) << what;
}

}  // namespace

TEST(MakeNormalMap, AlphaRampGivesTheTiltedNormal) {
    Scene scene;
    TexChunk* const texture = scene.addTexture("h.tga", {ramp(4, 4)});
    ASSERT_TRUE(scene.run("MakeNormalMap($lum)")) << scene.text();
    const Image* const image = texture->image(0, 0);
    // Column 2 has gx = 0.5 × (0.3 − 0.1) = 0.1, so the normal is (−0.1, 0, 1) / √1.01 =
    // (−0.0995037, 0, 0.9950372). Only columns 1 and 2 are checked, because columns 0 and 3 reach
    // across the wrapped edge.
    for (const int x : {1, 2})
        for (int y = 0; y < 4; ++y)
            expectNormal(pixel(image, x, y), -0.0995037f, 0.0f, 0.9950372f, "interior");
    // The heights stay in alpha: column 2 still holds 0.1 × 2 = 0.2.
    EXPECT_NEAR(pixel(image, 2, 1).w, 0.2f, 1e-7f);  // alpha stays
    EXPECT_EQ(texture->getStringAttr(StringToken("_normalmap")), StringToken("true"));

    // Scale 2 doubles the gradient: n = normalise(-0.2, 0, 1).
    Scene doubled;
    TexChunk* const steeper = doubled.addTexture("h.tga", {ramp(4, 4)});
    // Calling the witness directly passes the scale as its own typed argument and names the 2x2
    // filter as a string.
    MakeNormalMapWitness::invoke(doubled.session.malvor, lumVariable(doubled.root), TypedVariable<float>(2.0f),
                                 stringVariable("2x2"));
    expectNormal(pixel(steeper->image(0, 0), 1, 1), -0.2f / std::sqrt(1.04f), 0.0f, 1.0f / std::sqrt(1.04f),
                 "scale 2");
}

TEST(MakeNormalMap, EdgesWrapUnlessClamped) {
    // Wrapped: column 0 sees column 3 (0.3) on its left: gx = 0.5 × (0.1 - 0.3).
    // Clamped: its own alpha stands in: gx = 0.5 × (0.1 - 0).
    for (const bool clamp : {false, true}) {
        Scene scene;
        TexChunk* const texture = scene.addTexture("h.tga", {ramp(4, 2)});
        if (clamp)
            texture->setStringAttr(StringToken("clamp_u"), StringToken("true"), true);
        ASSERT_TRUE(scene.run("MakeNormalMap($lum)"));
        const float gx = clamp ? 0.05f : -0.1f;
        const float length = std::sqrt(gx * gx + 1.0f);
        expectNormal(pixel(texture->image(0, 0), 0, 1), -gx / length, 0.0f, 1.0f / length,
                     clamp ? "clamped" : "wrapped");
    }
}

TEST(MakeNormalMap, EveryKernelGivesFlatNormalsOnConstantHeights) {
    for (const char* filter : {"2x2", "3x3", "5x5", "7x7", "9x9"}) {
        Scene scene;
        // 5 x 3 has no interior for the larger kernels: every fetch is addressed.
        TexChunk* const texture =
            scene.addTexture("h.tga", {makeFloat(5, 3, [](int, int) { return Colour(0, 0, 0, 0.6f); })});
        // A constant height has zero slope under every kernel, so each pixel, edges included, must
        // come out as (0, 0, 1).
        ASSERT_TRUE(scene.run(std::string("MakeNormalMap($lum, filter=") + filter + ")")) << scene.text();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                expectNormal(pixel(texture->image(0, 0), x, y), 0, 0, 1, filter);
    }
}

TEST(MakeNormalMap, KernelTablesHaveTheirSizesAndAreNormalisedByTheirWeights) {
    struct Case {
        const char* name;
        int entries;
        int radius;
        float absoluteSum;
    };
    // 5x5: 4 × (0.5 + 0.125 + 0.0625) + 8 × 0.357... listed by |dx|, |dy|.
    const Case cases[] = {
        {"2x2", 2, 1, 1.0f},
        {"3x3", 6, 1, 1.0f},
        {"5x5", 20, 2, 2 * (0.5f + 0.125f) + 4 * (0.357f + 0.055555556f + 0.055555556f + 0.0625f)},
        {"7x7", 42, 3, 0.0f},
        {"9x9", 72, 4, 0.0f},
    };
    for (const Case& c : cases) {
        const GradientTap* const kernel = findGradientKernel(c.name);
        ASSERT_NE(kernel, nullptr) << c.name;
        int entries = 0;
        float sum = 0.0f;
        float weighted = 0.0f;  // Σ w·dx: positive, the kernel measures slope along +x
        // The table ends at the first tap whose weight is zero, so no real tap can carry weight 0.
        for (const GradientTap* tap = kernel; tap->weight != 0.0f; ++tap, ++entries) {
            sum += std::fabs(tap->weight);
            weighted += tap->weight * float(tap->dx);
            // Weights are negative exactly for the taps left of centre, which is why Σ w·dx comes
            // out positive.
            EXPECT_EQ(tap->weight < 0.0f, tap->dx < 0) << c.name;
        }
        // Each count is n × (n − 1) for an n × n table: 2, 6, 20, 42 and 72.
        EXPECT_EQ(entries, c.entries) << c.name;
        EXPECT_GT(weighted, 0.0f);
        // With scale 3, the factor divides the scale by the absolute tap sum; for 2x2 and 3x3 that
        // is 3 / 1 = 3.
        const NormalMapKernel normal(kernel, 3.0f, false, false);
        EXPECT_EQ(normal.radius(), c.radius) << c.name;
        EXPECT_NEAR(normal.factor(), 3.0f / sum, 1e-6f) << c.name;
        // A zero in the table leaves the 7x7 and 9x9 sums unpinned; only their factor and count
        // are checked.
        if (c.absoluteSum > 0.0f) {
            EXPECT_NEAR(sum, c.absoluteSum, 1e-5f) << c.name;
        }
    }
    EXPECT_EQ(findGradientKernel("4x4"), nullptr);
}

TEST(MakeNormalMap, UnknownFiltersLeaveTexturesUnmarked) {
    Scene scene;
    TexChunk* const texture = scene.addTexture("h.tga", {ramp(4, 4)});
    // An unknown filter fails the run before any pixel or attribute changes: the junk red value 7
    // is still there and no mark is set.
    EXPECT_FALSE(scene.run("MakeNormalMap($lum, filter=4x4)"));
    EXPECT_TRUE(scene.shows("Unknown filter type 4x4"));
    EXPECT_TRUE(texture->getStringAttr(StringToken("_normalmap")).empty());
    EXPECT_EQ(pixel(texture->image(0, 0), 1, 1).x, 7.0f);

    Scene empty;
    // A texture with an empty name and no images still runs successfully and still gets the mark.
    TexChunk* const nothing = empty.addTexture("");
    ASSERT_TRUE(empty.run("MakeNormalMap($lum)"));
    EXPECT_EQ(nothing->getStringAttr(StringToken("_normalmap")), StringToken("true"));
}
