// GenerateMipmaps: 2D chains, volume chains, filter names and the faces it
// refuses.
#include "ImageWitnessTestSupport.h"

#include "malvor/witness/image/mipmap/GenerateMipmapsWitness.h"

#include <gtest/gtest.h>

using namespace imagetest;

namespace {

// A uniform colour, so any filter's averages return the same red at every level.
Image* flat(int width, int height, float red = 0.5f) {
    return makeFloat(width, height, [red](int, int) { return Colour(red, 0, 0, 1); });
}

// Lists one (width, height) per layer of the face, with (-1, -1) for a layer that has no image, so
// an empty level shows up in the comparison instead of crashing.
std::vector<std::pair<int, int>> levelSizes(TexChunk* texture, int face) {
    std::vector<std::pair<int, int>> sizes;
    for (int layer = 0; layer < texture->layerCount(face); ++layer) {
        const Image* const image = texture->image(face, layer);
        sizes.emplace_back(image ? image->width : -1, image ? image->height : -1);
    }
    return sizes;
}

}  // namespace

TEST(GenerateMipmaps, HalvesUntilBothSidesAreOne) {
    Scene scene;
    TexChunk* const wide = scene.addTexture("wide.tga", {flat(256, 64)});
    TexChunk* const single = scene.addTexture("single.tga", {flat(1, 1)});
    ASSERT_TRUE(scene.run("GenerateMipmaps($lum)")) << scene.text();
    // Each side halves until it reaches 1 and then stays there: 256 x 64 takes six steps to 4 x 1,
    // then 2 x 1 and 1 x 1, making nine levels. A 1 x 1 source gets no extra levels.
    const std::vector<std::pair<int, int>> expected = {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4},
                                                       {8, 2},    {4, 1},    {2, 1},   {1, 1}};
    EXPECT_EQ(levelSizes(wide, 0), expected);
    EXPECT_EQ(single->layerCount(0), 1);
    for (int layer = 1; layer < 9; ++layer)
        EXPECT_EQ(wide->image(0, layer)->type(), IMAGE_FLOAT);
}

TEST(GenerateMipmaps, BoxAveragesTwoByTwoBlocksLevelByLevel) {
    Scene scene;
    TexChunk* const texture = scene.addTexture("b.tga", {makeBytes(4, 2, [](int x, int y) {
                                                          return IntColor{std::uint8_t(x * 16 + y * 64), 0, 0, 255};
                                                      })});
    // Red in the 4 x 2 source is 16x + 64y. Integer shifts truncate, and (40 + 72) >> 1 gives 56
    // exactly.
    GenerateMipmapsWitness::invoke(scene.session.malvor, lumVariable(scene.root), stringVariable("box"));
    ASSERT_EQ(texture->layerCount(0), 3);
    // (0 + 16 + 64 + 80) >> 2 = 40, (32 + 48 + 96 + 112) >> 2 = 72; then (40 + 72) >> 1.
    EXPECT_EQ(bytes(texture->image(0, 1), 0, 0).r, 40);
    EXPECT_EQ(bytes(texture->image(0, 1), 1, 0).r, 72);
    EXPECT_EQ(bytes(texture->image(0, 2), 0, 0).r, 56);
}

TEST(GenerateMipmaps, FilterNamesAreExact) {
    for (const char* filter : {"point", "gauss", "box"}) {
        Scene scene;
        TexChunk* const texture = scene.addTexture("t.tga", {flat(4, 4)});
        // Each lower-case name builds a three-level chain from 4 x 4 and keeps a uniform 0.5.
        ASSERT_TRUE(scene.run(std::string("GenerateMipmaps($lum, ") + filter + ")")) << filter;
        EXPECT_EQ(texture->layerCount(0), 3);
        EXPECT_NEAR(pixel(texture->image(0, 2), 0, 0).x, 0.5f, 1e-6f) << filter;
    }
    Scene scene;
    TexChunk* const texture = scene.addTexture("t.tga", {flat(4, 4)});
    // Names are case-sensitive: Box is refused as a script error, the trailing block is skipped
    // and the texture keeps one level.
    EXPECT_FALSE(scene.run("GenerateMipmaps($lum, Box) { $ran = 1 }"));
    EXPECT_TRUE(scene.shows("Unknown filter type Box"));
    EXPECT_EQ(scene.session.variable("ran"), "<unset>");
    EXPECT_EQ(texture->layerCount(0), 1);
}

TEST(GenerateMipmaps, ClampedEdgesComeFromTheOutermostSourcePixels) {
    Scene scene;
    // Red is the column; point sampling 8 -> 4 takes 0, 2, 4, 6, clamped 0 ... 7.
    TexChunk* const texture =
        scene.addTexture("c.tga", {makeFloat(8, 1, [](int x, int) { return Colour(float(x), 0, 0, 1); })});
    texture->setStringAttr(StringToken("clamp_u"), StringToken("true"), true);
    ASSERT_TRUE(scene.run("GenerateMipmaps($lum, point)"));
    // With clamping, the outermost output pixels must come from source columns 0 and 7; without it
    // the last would be column 6.
    EXPECT_EQ(pixel(texture->image(0, 1), 0, 0).x, 0.0f);
    EXPECT_EQ(pixel(texture->image(0, 1), 2, 0).x, 4.0f);
    EXPECT_EQ(pixel(texture->image(0, 1), 3, 0).x, 7.0f);
}

TEST(GenerateMipmaps, NonPowerOfTwoFacesAreSkippedWithAMessage) {
    Scene scene;
    // The checks run per face: the 100 x 64 face is skipped with the message, while the 4 x 4 face
    // of the same texture still gets three levels.
    TexChunk* const odd = scene.addTexture("odd.tga", {flat(100, 64), flat(4, 4)});
    TexChunk* const again = scene.addTexture("again.tga", {flat(8, 8)});
    // Five layer slots with only level 0 filled trigger the already-mipmapped message, yet the
    // chain is rebuilt to the four levels an 8 x 8 face needs.
    again->setLayerCount(0, 5, false);
    ASSERT_TRUE(scene.run("GenerateMipmaps($lum)")) << scene.text();
    EXPECT_TRUE(scene.shows("odd.tga is not a power of two"));
    EXPECT_EQ(odd->layerCount(0), 1);
    EXPECT_EQ(odd->layerCount(1), 3);
    EXPECT_TRUE(scene.shows("GenerateMipmaps got a texture which already has mipmaps!"));
    EXPECT_EQ(levelSizes(again, 0), (std::vector<std::pair<int, int>>{{8, 8}, {4, 4}, {2, 2}, {1, 1}}));
}

TEST(GenerateMipmaps, VolumeSlicesHalveInDepthToo) {
    Scene scene;
    std::vector<Image*> slices;
    for (int slice = 0; slice < 4; ++slice)
        slices.push_back(flat(8, 8, float(slice)));
    // With _volume set, the faces are depth slices 0 to 3, with red equal to their index. Each
    // level halves width, height and slice count. Level 1 has two 4 x 4 slices, (0 + 1) / 2 = 0.5
    // and (2 + 3) / 2 = 2.5. Level 2 has one 2 x 2 slice of 1.5, and level 3 stays at one slice of
    // 1.5.
    TexChunk* const volume = scene.addTexture("v.tga", slices);
    volume->setStringAttr(StringToken("_volume"), StringToken("true"), true);
    ASSERT_TRUE(scene.run("GenerateMipmaps($lum)")) << scene.text();
    EXPECT_EQ(levelSizes(volume, 0), (std::vector<std::pair<int, int>>{{8, 8}, {4, 4}, {2, 2}, {1, 1}}));
    EXPECT_EQ(levelSizes(volume, 1), (std::vector<std::pair<int, int>>{{8, 8}, {4, 4}}));
    EXPECT_EQ(volume->layerCount(2), 1);
    EXPECT_EQ(pixel(volume->image(0, 1), 0, 0).x, 0.5f);  // slices 0 and 1
    EXPECT_EQ(pixel(volume->image(1, 1), 3, 3).x, 2.5f);  // slices 2 and 3
    EXPECT_EQ(pixel(volume->image(0, 2), 0, 0).x, 1.5f);
    EXPECT_EQ(pixel(volume->image(0, 3), 0, 0).x, 1.5f);
}

TEST(GenerateMipmaps, ClampedVolumesKeepTheirOuterSlices) {
    Scene scene;
    std::vector<Image*> slices;
    for (int slice = 0; slice < 4; ++slice)
        slices.push_back(flat(2, 2, float(slice)));
    TexChunk* const volume = scene.addTexture("v.tga", slices);
    volume->setStringAttr(StringToken("_volume"), StringToken("true"), true);
    volume->setStringAttr(StringToken("clamp_w"), StringToken("true"), true);
    ASSERT_TRUE(scene.run("GenerateMipmaps($lum)"));
    // clamp_w keeps the outer slices 0 and 3 at level 1 instead of averaging pairs, which would
    // give 0.5 and 2.5.
    EXPECT_EQ(pixel(volume->image(0, 1), 0, 0).x, 0.0f);
    EXPECT_EQ(pixel(volume->image(1, 1), 0, 0).x, 3.0f);
    EXPECT_EQ(volume->layerCount(2), 1);  // 1 x 1 ends the chain with two slices left
}

TEST(GenerateMipmaps, VolumesThatCannotBeMipmappedAreLeftWithAMessage) {
    struct Case {
        std::vector<std::pair<int, int>> slices;
        const char* message;
    };
    // With no slices the filename stays empty, so the message starts with its space, and a slice
    // count of zero is refused too.
    const Case cases[] = {
        {{{8, 8}, {8, 8}, {8, 8}}, "v.tga face count is not a power of two"},
        {{}, " face count is not a power of two"},
        {{{8, 8}, {4, 4}}, "v.tga has different sized volume faces"},
        {{{8, 6}, {8, 6}}, "v.tga is not a power of two"},
    };
    for (const Case& c : cases) {
        Scene scene;
        std::vector<Image*> slices;
        for (const auto& [w, h] : c.slices)
            slices.push_back(flat(w, h));
        TexChunk* const volume = scene.addTexture("", slices);
        if (!c.slices.empty())
            volume->setFilename("v.tga");
        volume->setStringAttr(StringToken("_volume"), StringToken("true"), true);
        EXPECT_TRUE(scene.run("GenerateMipmaps($lum)"));
        EXPECT_TRUE(scene.shows(c.message)) << c.message << "\n" << scene.text();
        // Every refusal leaves all faces at their single level.
        for (int face = 0; face < volume->faceCount(); ++face)
            EXPECT_EQ(volume->layerCount(face), 1);
    }
}

TEST(GenerateMipmaps, DeepVolumesStopWhenTheSlicesReachOnePixel) {
    Scene scene;
    std::vector<Image*> slices;
    for (int slice = 0; slice < 8; ++slice)
        slices.push_back(flat(2, 2));
    TexChunk* const volume = scene.addTexture("v.tga", slices);
    volume->setStringAttr(StringToken("_volume"), StringToken("true"), true);
    // 2 x 2 reaches 1 x 1 after one level, which ends the chain while four slices remain: slices 0
    // to 3 hold that level and slices 4 to 7 get none.
    ASSERT_TRUE(scene.run("GenerateMipmaps($lum)"));
    for (int slice = 0; slice < 8; ++slice)
        EXPECT_EQ(volume->layerCount(slice), slice < 4 ? 2 : 1);
}
