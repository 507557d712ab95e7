// MakeCubeMap: side rectangles, caps, the cube-map mark and parameters that
// would reach outside the panorama.
#include "ImageWitnessTestSupport.h"

#include "malvor/witness/image/mipmap/MakeCubeMapWitness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace imagetest;

namespace {

// Red and green hold the column and row of the panorama pixel.
Image* panorama(int width, int height) {
    // Alpha is 1 and blue 0, so every sampled value names the panorama position it came from: a
    // face pixel whose red is 9.0 was read from column 9.
    return makeFloat(width, height, [](int x, int y) { return Colour(float(x), float(y), 0, 1); });
}

}  // namespace

TEST(MakeCubeMap, SidesCutQuartersOfTheMiddleBand) {
    Scene scene;
    TexChunk* const texture = scene.addTexture("sky.tga", {panorama(16, 8)});
    // On a 16 x 8 panorama with face size 4, the call must mark the texture as a cube map with six
    // 4 x 4 float faces, and the values below show the side faces cut rows 2 to 5, the middle half
    // of the height.
    ASSERT_TRUE(scene.run("MakeCubeMap($lum, 4)")) << scene.text();
    ASSERT_EQ(texture->faceCount(), 6);
    EXPECT_EQ(texture->getStringAttr(StringToken("_cubemap")), StringToken("true"));
    // Faces 1, 4, 0 and 5 take the 4-column quarters starting at 0, 4, 8 and 12. The -1 entries
    // mark faces 2 and 3, the caps, which are checked only at their centres below. Exact equality
    // means the side pixels are read at whole pixel positions, not interpolated.
    const int startColumn[6] = {8, 0, -1, -1, 4, 12};
    for (int face = 0; face < 6; ++face) {
        const Image* const image = texture->image(face, 0);
        ASSERT_EQ(image->type(), IMAGE_FLOAT);
        ASSERT_EQ(image->width, 4);
        ASSERT_EQ(image->height, 4);
        if (startColumn[face] < 0)
            continue;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(pixel(image, c, r).x, float(startColumn[face] + c)) << face;
                EXPECT_EQ(pixel(image, c, r).y, float(2 + r)) << face;
            }
    }
    // The top cap's centre shows rows above "top", the bottom cap's rows below "bottom".
    EXPECT_LT(pixel(texture->image(2, 0), 2, 2).y, 2.0f);
    EXPECT_GE(pixel(texture->image(3, 0), 2, 2).y, 6.0f);

    // A six-face texture is no longer accepted as a detail-blur source, which reports this
    // message.
    EXPECT_FALSE(scene.run("BlurDetailTexture($lum, 4, 4, 1)"));
    EXPECT_TRUE(scene.shows("Texture has 6 faces!"));
}

TEST(MakeCubeMap, CapsAreWeightedAveragesOfThePanorama) {
    Scene scene;
    TexChunk* const texture =
        scene.addTexture("sky.tga", {makeFloat(32, 16, [](int, int) { return Colour(0.25f, 0.5f, 0.75f, 1); })});
    ASSERT_TRUE(scene.run("MakeCubeMap($lum, 9, top=0.1, bottom=0.9)"));
    for (const int face : {2, 3})
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c) {
                const Colour p = pixel(texture->image(face, 0), c, r);
                if (p.w == 0.0f)
                    continue;  // no quadrant reached this corner
                // Every panorama pixel has the same colour, so a weighted average whose weights
                // sum to one gives it back. A result away from 0.25 or 0.75 shows weights that do
                // not add up.
                EXPECT_NEAR(p.x, 0.25f, 1e-6f);
                EXPECT_NEAR(p.z, 0.75f, 1e-6f);
                EXPECT_NEAR(p.w, 1.0f, 1e-6f);
            }
}

// Bands outside the image must still sample inside it (the sanitizer build
// catches any read past the rows).
TEST(MakeCubeMap, BandsOutsideTheImageSampleItsEdges) {
    const char* const calls[] = {
        "MakeCubeMap($lum, 8, top=1, bottom=1)",     "MakeCubeMap($lum, 8, top=-2, bottom=3)",
        "MakeCubeMap($lum, 8, top=0.9, bottom=0.1)", "MakeCubeMap($lum, 5, top=1e30, bottom=-1e30)",
        "MakeCubeMap($lum, 3, top=0, bottom=0.999)",
    };
    for (const char* call : calls) {
        Scene scene;
        TexChunk* const texture = scene.addTexture("sky.tga", {panorama(7, 5)});
        ASSERT_TRUE(scene.run(call)) << call << scene.text();
        for (int face = 0; face < 6; ++face) {
            const Image* const image = texture->image(face, 0);
            for (int r = 0; r < image->height; ++r)
                for (int c = 0; c < image->width; ++c) {
                    const Colour p = pixel(image, c, r);
                    // Whatever band or interpolation is used, a read inside the 7 x 5 image gives
                    // red 0 to 6 and green 0 to 4. A value outside these ranges came from beyond
                    // the rows or columns.
                    EXPECT_TRUE(p.x >= 0.0f && p.x <= 6.0f && p.y >= 0.0f && p.y <= 4.0f) << call;
                }
        }
    }
}

TEST(MakeCubeMap, SizesBelowOneOrPastTheCallsMemoryAreScriptErrors) {
    const std::pair<const char*, const char*> calls[] = {
        {"MakeCubeMap($lum, 0)", "is less than 1"},
        {"MakeCubeMap($lum, -4)", "is less than 1"},
        {"MakeCubeMap($lum, 8192)", "Cube faces of 8192x8192 would take more than the 2048 MiB one call may allocate"},
        {"MakeCubeMap($lum, 2147483647)", "Cube faces of 2147483647x2147483647 would take more than"},
    };
    // A face of 8192 x 8192 float pixels is 1 GiB, so six are 6 GiB. 2147483647 squared times 96
    // bytes is past the range of 64-bit integers and must still be refused, not wrapped. A refusal
    // leaves the texture with one face and no cube-map mark.
    for (const auto& [call, message] : calls) {
        Scene scene;
        TexChunk* const texture = scene.addTexture("sky.tga", {panorama(8, 4)});
        EXPECT_FALSE(scene.run(call));
        EXPECT_TRUE(scene.shows(message)) << scene.text();
        EXPECT_EQ(texture->faceCount(), 1);
        EXPECT_TRUE(texture->getStringAttr(StringToken("_cubemap")).empty());
    }
    Scene scene;
    scene.addTexture("");
    EXPECT_TRUE(scene.run("MakeCubeMap($lum, 4)"));  // a texture without an image is left alone
}
