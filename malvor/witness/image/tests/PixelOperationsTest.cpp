// Measuring, normalising and the three resampling filters on INT and FLOAT
// images, read through the images' own per-pixel access.
#include "ImageWitnessTestSupport.h"

#include "malvor/witness/image/pixel/PixelOperations.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace imagetest;

namespace {

// A FLOAT row whose red channel holds the column index.
Image* columnRamp(int width, int height = 1) {
    // Green holds the row index, so rows can be told apart after a resample.
    return makeFloat(width, height, [](int x, int y) { return Colour(float(x), float(y), 0.0f, 1.0f); });
}

RefCount<Image> resampled(void (*filter)(const Image*, const ResampleRequest&), const Image* source, int width,
                          int height, bool clampU = false, bool clampV = false) {
    // The output has the source's pixel type and the requested size; the filter fills it in place
    // through the ResampleRequest.
    RefCount<Image> out = createImage(source->type(), width, height, nullptr, nullptr, 0);
    filter(source, {out.get(), clampU, clampV});
    return out;
}

// Reads red across one row. For columnRamp sources this is the source column each output pixel
// came from.
std::vector<float> reds(const Image* image, int y = 0) {
    std::vector<float> values;
    for (int x = 0; x < image->width; ++x)
        values.push_back(pixel(image, x, y).x);
    return values;
}

}  // namespace

TEST(PointResample, PicksSourceColumnsByIntegerRatio) {
    struct Case {
        int from, to;
        bool clampU;
        std::vector<float> columns;
    };
    // Unclamped, output column x takes source column floor(x × from / to). For 8 → 3 that gives 0,
    // floor(8/3) = 2 and floor(16/3) = 5.
    const Case cases[] = {
        {4, 3, false, {0, 1, 2}},
        {3, 6, false, {0, 0, 1, 1, 2, 2}},
        {8, 3, false, {0, 2, 5}},
        {8, 3, true, {0, 2, 7}},  // the clamped edges come from the outermost source columns
    };
    for (const Case& c : cases) {
        const RefCount<Image> source = columnRamp(c.from);
        EXPECT_EQ(reds(resampled(resamplePoint, source.get(), c.to, 1, c.clampU).get()), c.columns)
            << c.from << " -> " << c.to;
    }
}

TEST(GaussResample, RaisedCosineWeightsLoseThePartLeftOfTheImage) {
    // F(1) − F(0) comes to 0.409 + 0.091 = 0.5, half the window. The half that falls left of pixel
    // 0 is what the renormalisation drops.
    const float f05 = gaussWindowIntegral(0.5f) - gaussWindowIntegral(0.0f);
    EXPECT_NEAR(f05, 0.409f, 0.001f);
    EXPECT_NEAR(gaussWindowIntegral(1.0f) - gaussWindowIntegral(0.5f), 0.091f, 0.001f);

    // 4 -> 2: output 0 takes pixels 0..2 with 0.409, 0.409, 0.091 renormalised.
    const RefCount<Image> source = makeFloat(4, 1, [](int x, int) { return Colour(float(x * x), 0, 0, 1); });
    const RefCount<Image> out = resampled(resampleGauss, source.get(), 2, 1);
    const float a = 0.40915f, b = 0.09085f;
    // With values 0, 1, 4 and 9, output 0 is (0.40915 + 4 × 0.09085) / 0.90915 ≈ 0.850.
    EXPECT_NEAR(pixel(out.get(), 0, 0).x, (a * 0 + a * 1 + b * 4) / (2 * a + b), 1e-4f);
    EXPECT_NEAR(pixel(out.get(), 1, 0).x, (b * 1 + a * 4 + a * 9) / (2 * a + b), 1e-4f);
    // Alpha is 1 everywhere and the renormalised weights sum to 1, so alpha stays at exactly 1.
    EXPECT_NEAR(pixel(out.get(), 0, 0).w, 1.0f, 1e-6f);

    // Keeping the size blurs slightly: own weight F(.5)-F(-.5), neighbours F(1)-F(.5).
    const RefCount<Image> spike = makeFloat(3, 1, [](int x, int) { return Colour(x == 1 ? 1.0f : 0.0f, 0, 0, 0); });
    const RefCount<Image> same = resampled(resampleGauss, spike.get(), 3, 1);
    // own ≈ 0.818 and side ≈ 0.091. That gives about 0.818 at the spike and 0.1 at pixel 0, whose
    // missing left neighbour shrinks its divisor to own + side.
    const float own = 2 * f05, side = 0.5f - f05;
    EXPECT_NEAR(pixel(same.get(), 1, 0).x, own / (own + 2 * side), 1e-5f);
    EXPECT_NEAR(pixel(same.get(), 0, 0).x, side / (own + side), 1e-5f);
}

TEST(GaussResample, IntChannelsAreTruncatedAndClamped) {
    const RefCount<Image> source = makeInt(2, 2, [](int, int) { return Colour(1.0f, 0.5f, 0.0f, 1.0f); });
    const RefCount<Image> out = resampled(resampleGauss, source.get(), 1, 1);
    // makeInt already stores 0.5 as 127, so averaging four equal pixels keeps 127, and the 255
    // channels do not go past 255.
    EXPECT_EQ(bytes(out.get(), 0, 0), (IntColor{255, 127, 0, 255}));
}

TEST(BoxResample, AveragesExactHalvesAndLeavesOtherRatiosAlone) {
    // Red is (x + 4y) × 10: row 0 holds 0, 10, 20, 30 and row 1 holds 40, 50, 60, 70. Alpha
    // alternates 0, 1 by column.
    const RefCount<Image> ints = makeBytes(4, 2, [](int x, int y) {
        return IntColor{std::uint8_t((x + 4 * y) * 10), 255, 0, std::uint8_t(x % 2)};
    });
    const RefCount<Image> both = resampled(resampleBox, ints.get(), 2, 1);
    // (0 + 10 + 40 + 50) >> 2 = 25; alpha (0 + 1 + 0 + 1) >> 2 = 0.
    EXPECT_EQ(bytes(both.get(), 0, 0), (IntColor{25, 255, 0, 0}));
    // The second output pixel is (20 + 30 + 60 + 70) >> 2 = 45.
    EXPECT_EQ(bytes(both.get(), 1, 0), (IntColor{45, 255, 0, 0}));
    const RefCount<Image> across = resampled(resampleBox, ints.get(), 2, 2);
    // Halving the width only pairs columns: (60 + 70) >> 1 = 65.
    EXPECT_EQ(bytes(across.get(), 1, 1), (IntColor{65, 255, 0, 0}));
    const RefCount<Image> down = resampled(resampleBox, ints.get(), 4, 1);
    // Halving the height only pairs rows: (30 + 70) >> 1 = 50, and alpha (1 + 1) >> 1 = 1.
    EXPECT_EQ(bytes(down.get(), 3, 0), (IntColor{50, 255, 0, 1}));

    const RefCount<Image> floats = columnRamp(4, 2);
    // Float halves are true means: (0 + 1 + 0 + 1) / 4 = 0.5 and (2 + 3 + 2 + 3) / 4 = 2.5.
    EXPECT_EQ(reds(resampled(resampleBox, floats.get(), 2, 1).get()), (std::vector<float>{0.5f, 2.5f}));
    // At the same size, row 1 is copied unchanged.
    EXPECT_EQ(reds(resampled(resampleBox, floats.get(), 4, 2).get(), 1), (std::vector<float>{0, 1, 2, 3}));

    const RefCount<Image> big = makeFloat(256, 256, [](int, int) { return Colour(1, 1, 1, 1); });
    const RefCount<Image> odd = resampled(resampleBox, big.get(), 100, 100);
    // 256 → 100 is not a halving, so the box filter writes nothing.
    EXPECT_EQ(pixel(odd.get(), 50, 50).x, 0.0f);  // untouched, new images start zeroed
}

TEST(Resample, MixedTypesWriteNothing) {
    const RefCount<Image> source = columnRamp(4);
    RefCount<Image> out = createImage(IMAGE_INT, 2, 1, nullptr, nullptr, 0);
    // A FLOAT source into an INT output is refused even with clamping, so the zeroed output stays
    // zero.
    resamplePoint(source.get(), {out.get(), true, true});
    EXPECT_EQ(bytes(out.get(), 1, 0), (IntColor{0, 0, 0, 0}));
}

// Every filter at many ratios, with and without clamping, up and down,
// including one-pixel images: the sanitizer build catches any read or write
// outside either image.
TEST(Resample, StaysInsideBothImagesAtEveryRatio) {
    using Filter = void (*)(const Image*, const ResampleRequest&);
    const Filter filters[] = {resamplePoint, resampleGauss, resampleBox};
    const int sizes[] = {1, 2, 3, 5, 8, 17};
    for (const int type : {int(IMAGE_INT), int(IMAGE_FLOAT)}) {
        for (const int w : sizes) {
            for (const int h : {1, 4, 7}) {
                const RefCount<Image> source =
                    makeImage(type, w, h, [](int x, int y) { return Colour(0.5f, float(x & 1), float(y & 1), 1); });
                for (const int dw : sizes)
                    for (const Filter filter : filters)
                        for (const bool clamp : {false, true})
                            resampled(filter, source.get(), dw, h > 1 ? h / 2 + 1 : 3, clamp, clamp);
            }
        }
    }
    // Regions outside their images are refused, never clipped into reads.
    const RefCount<Image> source = columnRamp(4, 4);
    RefCount<Image> out = createImage(IMAGE_FLOAT, 4, 4, nullptr, nullptr, 0);
    // Each of the three requests has one rectangle that reaches past a 4 × 4 image, starts at −1
    // or spans 8 × 8. Pixel (3, 3) of out staying zero shows that all three were refused.
    blitPoint(source.get(), {out.get(), 2, 2, 4, 4, 0, 0, 4, 4});
    blitGauss(source.get(), {out.get(), 0, 0, 4, 4, -1, 0, 4, 4});
    blitBox(source.get(), {out.get(), 0, 0, 8, 8, 0, 0, 4, 4});
    EXPECT_EQ(pixel(out.get(), 3, 3).x, 0.0f);
}

TEST(PixelRange, MeasuresAndNormalisesPerChannel) {
    const RefCount<Image> ints = makeInt(2, 1, [](int x, int) { return Colour(float(x), 0.5f, 0, 1); });
    PixelRange range;
    for (int c = 0; c < 4; ++c) {
        // The range starts empty, with lo at the largest float and hi at the lowest, so only
        // measured values can fill it.
        range.lo[c] = FLT_MAX;
        range.hi[c] = -FLT_MAX;
    }
    measurePixelRange(ints.get(), range);
    EXPECT_EQ(range.lo[0], 0.0f);
    EXPECT_EQ(range.hi[0], 1.0f);
    // makeInt stores 0.5 as byte 127, so the measured low of green is 127 / 255, not 0.5.
    EXPECT_NEAR(range.lo[1], 127 / 255.0f, 1e-6f);

    // INT: trunc((offset + multiplier × b / 255) × 255), clamped.
    const PixelNormalization halve{{0.5f, 1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.1f, -2.0f}};
    applyPixelNormalization(ints.get(), halve);
    // Traced on pixel (1, 0), bytes (255, 127, 0, 255): red 0.5 × 1 → 127.5 → 127; green 1 +
    // 127/255 clamps to 255; blue 0.1 × 255 → 25; alpha 1 − 2 clamps to 0.
    EXPECT_EQ(bytes(ints.get(), 1, 0), (IntColor{127, 255, 25, 0}));

    const RefCount<Image> floats = makeFloat(1, 1, [](int, int) { return Colour(2, 3, 4, 5); });
    applyPixelNormalization(floats.get(), halve);
    const Colour p = pixel(floats.get(), 0, 0);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 4.0f);
    EXPECT_NEAR(p.z, 4.1f, 1e-6f);
    EXPECT_EQ(p.w, 3.0f);
}
