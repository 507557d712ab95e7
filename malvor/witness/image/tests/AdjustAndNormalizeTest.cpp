// Colour adjustment (RGB, HSV, mip tints, grey to alpha) and the
// normalisation commands.
#include "ImageWitnessTestSupport.h"

#include "pixelgrove/pal_image.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace imagetest;

// Byte channels are scaled and offset in 0..1 and then clamped: red 200 × 2 passes 255 and stops
// there, alpha 1 − 1 gives 0, and blue, with no arguments of its own, keeps 50. The FLOAT image
// gets the same sums without the clamp, so red 0.8 × 2 stays 1.6.
TEST(AdjustImageColor, ScalesAndOffsetsEachChannel) {
    Scene scene;
    TexChunk* const ints = scene.addTexture("i.tga", {makeBytes(1, 1, [](int, int) { return IntColor{200, 100, 50, 255}; })});
    TexChunk* const floats = scene.addTexture("f.tga", {makeFloat(1, 1, [](int, int) { return Colour(0.8f, 0.5f, 0.25f, 1); })});
    ASSERT_TRUE(scene.run("AdjustImageColor($lum, rscale=2, goffset=0.1, aoffset=-1)")) << scene.text();
    const IntColor adjusted = bytes(ints->image(0, 0), 0, 0);
    EXPECT_EQ(adjusted.r, 255);
    EXPECT_EQ(adjusted.g, 125);  // trunc((0.1 + 100/255) × 255)
    EXPECT_EQ(adjusted.b, 50);
    EXPECT_EQ(adjusted.a, 0);
    const Colour unclamped = pixel(floats->image(0, 0), 0, 0);
    EXPECT_FLOAT_EQ(unclamped.x, 1.6f);
    EXPECT_FLOAT_EQ(unclamped.w, 0.0f);
}

TEST(AdjustImageColor, PalettisedFacesChangeTheirPaletteOnce) {
    Scene scene;
    Image* const top = createImage(IMAGE_PAL8, 2, 2, nullptr, nullptr, 0);
    Palette& palette = *top->asPalImage()->palette();
    palette.setCount(2);
    palette.colours[0] = Colour(0.25f, 0, 0, 1);
    palette.colours[1] = Colour(0.5f, 0, 0, 1);
    TexChunk* const texture = scene.addTexture("p.tga", {top});
    texture->setLayerCount(0, 2, false);
    texture->setImage(makeBytes(1, 1, [](int, int) { return IntColor{10, 0, 0, 255}; }), 0, 1);
    ASSERT_TRUE(scene.run("AdjustImageColor($lum, rscale=2)")) << scene.text();
    // Entry 0 going from 0.25 to exactly 0.5 shows the palette was doubled one time, not once for
    // each pixel of the 2 x 2 image that uses it.
    EXPECT_FLOAT_EQ(palette.colours[0].x, 0.5f);
    EXPECT_FLOAT_EQ(palette.colours[1].x, 1.0f);
    EXPECT_EQ(bytes(texture->image(0, 1), 0, 0).r, 10);  // the level after a palette is left alone
}

TEST(AdjustImageHSV, HueWrapsAndSaturationClamps) {
    Scene scene;
    TexChunk* const red = scene.addTexture("r.tga", {makeFloat(1, 1, [](int, int) { return Colour(1, 0, 0, 0.5f); })});
    TexChunk* const ints = scene.addTexture("i.tga", {makeBytes(1, 1, [](int, int) { return IntColor{255, 0, 0, 7}; })});
    // A hue offset of 0.5 turns pure red into cyan, and alpha (0.5 on the FLOAT pixel, 7 on the
    // byte one) is carried over untouched.
    ASSERT_TRUE(scene.run("AdjustImageHSV($lum, hoffset=0.5)")) << scene.text();
    EXPECT_EQ(pixel(red->image(0, 0), 0, 0), Colour(0, 1, 1, 0.5f));
    const IntColor cyan = bytes(ints->image(0, 0), 0, 0);
    EXPECT_EQ(cyan.r, 0);
    EXPECT_EQ(cyan.g, 255);
    EXPECT_EQ(cyan.b, 255);
    EXPECT_EQ(cyan.a, 7);

    // This call works on the cyan left by the first one: saturation 0 leaves its brightness 1 as
    // grey, and the value offset −0.5 lowers that to 0.5 in each channel.
    ASSERT_TRUE(scene.run("AdjustImageHSV($lum, sscale=0, voffset=-0.5)"));
    const Colour grey = pixel(red->image(0, 0), 0, 0);
    EXPECT_FLOAT_EQ(grey.x, 0.5f);
    EXPECT_FLOAT_EQ(grey.y, 0.5f);
    EXPECT_FLOAT_EQ(grey.z, 0.5f);
}

TEST(ColorMipmaps, TintsEachLevelBelowTheTop) {
    Scene scene;
    TexChunk* const texture = scene.addTexture("m.tga");
    texture->setFaceCount(1, false);
    texture->setLayerCount(0, 9, false);
    for (int level = 0; level < 9; ++level)
        texture->setImage(makeFloat(1, 1, [](int, int) { return Colour(0.5f, 0.5f, 0.5f, 0.75f); }), 0, level);
    ASSERT_TRUE(scene.run("ColorMipmaps($lum)")) << scene.text();
    // Every level started as 0.5 grey, so each expected colour is that grey times a tint for its
    // level. Level 0 keeps its colour, level 1 goes red, 4 blue and 6 cyan, level 7 keeps the grey
    // and level 8 turns black, and alpha stays 0.75 throughout.
    const struct {
        int level;
        Colour colour;
    } expected[] = {{0, {0.5f, 0.5f, 0.5f, 0.75f}}, {1, {0.5f, 0, 0, 0.75f}}, {4, {0, 0, 0.5f, 0.75f}},
                    {6, {0, 0.5f, 0.5f, 0.75f}},   {7, {0.5f, 0.5f, 0.5f, 0.75f}}, {8, {0, 0, 0, 0.75f}}};
    for (const auto& want : expected)
        EXPECT_EQ(pixel(texture->image(0, want.level), 0, 0), want.colour) << want.level;
}

TEST(ConvertGreyToAlpha, GreyBecomesAlpha) {
    Scene scene;
    TexChunk* const ints = scene.addTexture("i.tga", {makeBytes(1, 1, [](int, int) { return IntColor{30, 60, 90, 255}; })});
    TexChunk* const floats = scene.addTexture("f.tga", {makeFloat(1, 1, [](int, int) { return Colour(0.3f, 0.6f, 0.9f, 1); })});
    // With r=1 and g=0.5 the colour becomes (1, 0.5, 0), and on bytes 0.5 × 255 = 127.5 truncates
    // to 127. The new alpha 60 is both the mean and the green of (30, 60, 90). On the FLOAT pixel
    // it comes out only near 0.6.
    ASSERT_TRUE(scene.run("ConvertGreyToAlpha($lum, r=1, g=0.5)")) << scene.text();
    const IntColor converted = bytes(ints->image(0, 0), 0, 0);
    EXPECT_EQ(converted.r, 255);
    EXPECT_EQ(converted.g, 127);
    EXPECT_EQ(converted.b, 0);
    EXPECT_EQ(converted.a, 60);
    const Colour floatConverted = pixel(floats->image(0, 0), 0, 0);
    EXPECT_EQ(floatConverted.x, 1.0f);
    EXPECT_EQ(floatConverted.y, 0.5f);
    EXPECT_NEAR(floatConverted.w, 0.6f, 1e-6);
}

TEST(NormalizePixelRange, ScalesByTheLargestChannel) {
    Scene scene;
    TexChunk* const texture = scene.addTexture("n.tga", {makeFloat(2, 1, [](int x, int) {
        return x == 0 ? Colour(0.5f, -0.25f, 0.1f, 0.9f) : Colour(0, 0, 0, 0.3f);
    })});
    // The first pixel's largest magnitude is 0.5 (red; −0.25 counts by size), so every colour
    // channel doubles: −0.25 becomes −0.5 and 0.1 becomes 0.2. Alpha ends as that 0.5, the factor
    // that takes the doubled values back, and the black second pixel gets 0 there.
    ASSERT_TRUE(scene.run("NormalizePixelRange($lum)")) << scene.text();
    const Colour scaled = pixel(texture->image(0, 0), 0, 0);
    EXPECT_FLOAT_EQ(scaled.x, 1.0f);
    EXPECT_FLOAT_EQ(scaled.y, -0.5f);
    EXPECT_FLOAT_EQ(scaled.z, 0.2f);
    EXPECT_FLOAT_EQ(scaled.w, 0.5f);
    EXPECT_EQ(pixel(texture->image(0, 0), 1, 0), Colour(0, 0, 0, 0));

    // Axis values outside the four channels, here 4 and −1, make both normalisers fail the run.
    for (const char* axis : {"axis=4", "axis=-1"}) {
        EXPECT_FALSE(scene.run(std::string("NormalizePixelRange($lum, ") + axis + ")"));
        EXPECT_FALSE(scene.run(std::string("NormalizeDxtBlocks($lum, ") + axis + ")"));
    }
    EXPECT_TRUE(scene.shows("axis 4 is not a channel")) << scene.text();
}

TEST(NormalizeDxtBlocks, FixesTheAxisPerBlock) {
    Scene scene;
    // 6 x 6: blocks of 4x4, 2x4, 4x2 and 2x2; blue rises from 0.8 in the first block.
    TexChunk* const texture = scene.addTexture("d.tga", {makeFloat(6, 6, [](int x, int y) {
        if (x < 4 && y < 4)
            return Colour(0.5f, 0.25f, 0.8f + 0.2f * (x == 3 && y == 3), 1);
        if (x >= 4 && y >= 4)
            return Colour(0.5f, 0.5f, 0.0f, 1);
        return Colour(0.5f, 0.5f, 1.0f, 1);
    })});
    ASSERT_TRUE(scene.run("NormalizeDxtBlocks($lum)")) << scene.text();
    const Image* const image = texture->image(0, 0);
    // The first block's lowest blue, 0.8, is 24.8 steps of 1/31 and becomes 25, so q = 25/31 is
    // the blue both checked pixels of that block end with.
    const float q = 25.0f / 31;
    const Colour corner = pixel(image, 3, 3);
    EXPECT_FLOAT_EQ(corner.z, q);
    // The other channels follow blue's factor: the corner's blue went from 1 to q, so its red 0.5
    // becomes 0.5 q and its green 0.25 becomes 0.25 q.
    EXPECT_FLOAT_EQ(corner.x, 0.5f * q);
    EXPECT_FLOAT_EQ(corner.y, 0.25f * q);
    EXPECT_FLOAT_EQ(pixel(image, 0, 0).z, q);
    EXPECT_FLOAT_EQ(pixel(image, 5, 0).z, 1.0f);  // the 2x4 block: its minimum is 1
    // An axis of zero throughout quantises to 1/31 and zeroes the chosen channels.
    EXPECT_EQ(pixel(image, 5, 5), Colour(0, 0, 1.0f / 31, 1));
}

TEST(NormalizeImageRange, MapsMeasuredRangesAndRecordsTheUndo) {
    Scene scene;
    TexChunk* const texture = scene.addTexture("r.tga", {makeFloat(2, 1, [](int x, int) {
        return x == 0 ? Colour(0.2f, 0.5f, -0.5f, 0.1f) : Colour(0.6f, 0.5f, 2.0f, 0.9f);
    })});
    // Red spans 0.2 to 0.6 and maps onto −1..1 as (v − offset) / scale, with offset 0.4 (the
    // midpoint) and scale 0.2 (half the span). The recorded attributes keep both, so v = n × scale
    // + offset undoes the mapping.
    ASSERT_TRUE(scene.run("NormalizeImageRange($lum)")) << scene.text();
    const Image* const image = texture->image(0, 0);
    EXPECT_NEAR(pixel(image, 0, 0).x, -1.0f, 1e-5);
    EXPECT_NEAR(pixel(image, 1, 0).x, 1.0f, 1e-5);
    EXPECT_NEAR(texture->getNumberAttr(StringToken("_normalize_scale_red")), 0.2f, 1e-6);
    EXPECT_NEAR(texture->getNumberAttr(StringToken("_normalize_offset_red")), 0.4f, 1e-6);
    // A constant green channel: scale 0 maps it to the bottom of the range, no division by zero.
    EXPECT_EQ(pixel(image, 0, 0).y, -1.0f);
    EXPECT_EQ(texture->getNumberAttr(StringToken("_normalize_scale_green")), 0.0f);
    // Under the defaults alpha keeps its value, and its recorded scale is 0.
    EXPECT_EQ(pixel(image, 1, 0).w, 0.9f);
    EXPECT_EQ(texture->getNumberAttr(StringToken("_normalize_scale_alpha")), 0.0f);

    Scene noOffset;
    TexChunk* const wide = noOffset.addTexture("w.tga", {makeFloat(2, 1, [](int x, int) {
        return x == 0 ? Colour(-0.5f, 0, 0, 1) : Colour(2.0f, 0, 0, 1);
    })});
    ASSERT_TRUE(noOffset.run("NormalizeImageRange($lum, offset=false, g=false, b=false)"));
    // Without an offset the scale is the largest magnitude, 2.0, so −0.5 becomes −0.25 and 2.0
    // becomes 1.0.
    EXPECT_FLOAT_EQ(pixel(wide->image(0, 0), 0, 0).x, -0.25f);
    EXPECT_FLOAT_EQ(pixel(wide->image(0, 0), 1, 0).x, 1.0f);
    EXPECT_FLOAT_EQ(wide->getNumberAttr(StringToken("_normalize_scale_red")), 2.0f);

    // INT images with a constant channel never see a NaN turned into a byte.
    Scene ints;
    TexChunk* const flat = ints.addTexture("i.tga", {makeBytes(2, 2, [](int, int) { return IntColor{9, 9, 9, 9}; })});
    ASSERT_TRUE(ints.run("NormalizeImageRange($lum, min=0, max=1)"));
    // The constant red falls to the bottom of min=0..max=1, which is byte 0, while alpha keeps its
    // 9.
    EXPECT_EQ(bytes(flat->image(0, 0), 1, 1).r, 0);
    EXPECT_EQ(bytes(flat->image(0, 0), 1, 1).a, 9);
}
