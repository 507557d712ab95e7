// ScaleTextures' size rules and filters, and RenderLightToTexture.
#include "ImageWitnessTestSupport.h"

#include "malvor/witness/image/scale/ScaleTexturesWitness.h"

#include <gtest/gtest.h>

using namespace imagetest;

TEST(ScaleTextures, RoundImageSize) {
    const struct {
        int size;
        bool pow2;
        // A direction of 0 rounds to the nearest size, 1 rounds up and −1 rounds down. With pow2
        // the step is a power of two, otherwise a multiple.
        int multiple, direction, expected;
    } cases[] = {
        {96, true, 1, 0, 128},  // 64 and 128 are as near: the larger wins
        {90, true, 1, 0, 64},   {90, true, 1, 1, 128},  {200, true, 1, -1, 128},
        {7, false, 4, -1, 4},   {7, false, 4, 1, 8},    {6, false, 4, 0, 8},
        {1, false, 4, -1, 4},   {0, true, 1, -1, 1},    {5, false, 0, 0, 5},  // a multiple below 1 counts as 1
        {5, false, -3, 1, 5},
    };
    for (const auto& c : cases) {
        int size = c.size;
        // Sizes are rounded in place. Rounding down never drops below one step: 1 down to a
        // multiple of 4 gives 4, and 0 down to a power of two gives 1. 6 sits between 4 and 8 and
        // goes to 8, like 96.
        roundImageSize(size, c.pow2, c.multiple, c.direction);
        EXPECT_EQ(size, c.expected) << c.size << " pow2 " << c.pow2 << " multiple " << c.multiple;
    }
}

TEST(ScaleTextures, SizesFromScalesLimitsAndForcedSides) {
    const struct {
        const char* arguments;
        int width, height;
    } cases[] = {
        {"scale_w=0.5", 128, 64},
        {"max_w=64, preserve_aspect=true", 64, 32},
        {"max_w=64", 64, 128},
        {"scale_w=0.001", 1, 1},  // never below one pixel
        {"pow2=true, scale_w=0.375", 128, 64},
        {"multiple=0, scale_w=0.5", 128, 64},
        {"width=10, height=3", 10, 3},
    };
    // scale_w alone halves both sides. max_w caps only the width unless preserve_aspect is set.
    // With pow2, 0.375 gives 96 × 48, and both ties round up to 128 × 64.
    for (const auto& c : cases) {
        Scene scene;
        // A uniform 256 × 128 grey keeps 0.5 as the right value at any size and under any filter.
        TexChunk* const texture = scene.addTexture("a.tga", {makeFloat(256, 128, [](int, int) {
            return Colour(0.5f, 0.5f, 0.5f, 1);
        })});
        ASSERT_TRUE(scene.run(std::string("ScaleTextures($lum, ") + c.arguments + ")")) << scene.text();
        const Image* const image = texture->image(0, 0);
        EXPECT_EQ(image->width, c.width) << c.arguments;
        EXPECT_EQ(image->height, c.height) << c.arguments;
        EXPECT_NEAR(pixel(image, 0, 0).x, 0.5f, 1e-5) << c.arguments;
    }
}

TEST(ScaleTextures, FiltersAndUnknownFilterNames) {
    Scene scene;
    // Red is 0, 60, 120, 180 in both rows, so the box halves are (0 + 60 + 0 + 60) >> 2 = 30 and
    // (120 + 180 + 120 + 180) >> 2 = 150.
    TexChunk* const texture = scene.addTexture("a.tga", {makeBytes(4, 2, [](int x, int) {
        return IntColor{std::uint8_t(x * 60), 0, 0, 255};
    })});
    ASSERT_TRUE(scene.run("ScaleTextures($lum, scale_w=0.5, filter=box)")) << scene.text();
    EXPECT_TRUE(scene.shows("    4x2 -> 2x1"));
    const Image* const half = texture->image(0, 0);
    ASSERT_EQ(half->width, 2);
    EXPECT_EQ(bytes(half, 0, 0).r, 30);
    EXPECT_EQ(bytes(half, 1, 0).r, 150);

    // Names are compared exactly; the error names what was given.
    EXPECT_FALSE(scene.run("ScaleTextures($lum, scale_w=2, filter=Gauss)"));
    EXPECT_TRUE(scene.shows("Unknown filter type Gauss")) << scene.text();
    // A failed run leaves the same image object in place.
    EXPECT_EQ(texture->image(0, 0), half);

    // A forced size past the image bounds is an error, not an allocation.
    EXPECT_FALSE(scene.run("ScaleTextures($lum, width=60000, height=60000, filter=point)"));
    EXPECT_TRUE(scene.shows("can't make a 60000x60000 image for a.tga")) << scene.text();
    EXPECT_EQ(texture->image(0, 0), half);
}

TEST(RenderLightToTexture, RadialFalloffAndCubeDirections) {
    Scene scene;
    TexChunk* const flat = scene.addTexture("flat.tga", {makeFloat(4, 4, [](int, int) { return Colour(0, 0, 0, 1); })});
    // On the 4 × 4 image, the centre pixel (2, 2) gets the given r and a values, 1 and 0.5, and
    // the corner pixel gets 0 in both channels.
    ASSERT_TRUE(scene.run("RenderLightToTexture($lum, r=1, a=0.5)")) << scene.text();
    EXPECT_FLOAT_EQ(pixel(flat->image(0, 0), 2, 2).x, 1.0f);
    EXPECT_FLOAT_EQ(pixel(flat->image(0, 0), 2, 2).w, 0.5f);
    EXPECT_FLOAT_EQ(pixel(flat->image(0, 0), 0, 0).x, 0.0f);
    EXPECT_FLOAT_EQ(pixel(flat->image(0, 0), 0, 0).w, 0.0f);

    Scene cubeScene;
    std::vector<Image*> faces;
    for (int face = 0; face < 6; ++face)
        faces.push_back(makeFloat(2, 2, [](int, int) { return Colour(0, 0, 0, 1); }));
    TexChunk* const cube = cubeScene.addTexture("cube.tga", faces);
    // A direction needs three components, and the error counts what was given.
    EXPECT_FALSE(cubeScene.run("RenderLightToTexture($lum, g=1, dir=[1, 0])"));
    EXPECT_TRUE(cubeScene.shows("Light direction has 2 components (was expecting 3)"));
    // Light travelling along -X lights the +X face head on at its centre pixel (u = v = 0).
    ASSERT_TRUE(cubeScene.run("RenderLightToTexture($lum, g=1, dir=[-2, 0, 0])")) << cubeScene.text();
    // The direction has length 2, yet the head-on pixel gets exactly 1. Face 1 gets nothing in
    // green.
    EXPECT_NEAR(pixel(cube->image(0, 0), 1, 1).y, 1.0f, 1e-6);
    EXPECT_EQ(pixel(cube->image(1, 0), 1, 1).y, 0.0f);
}
