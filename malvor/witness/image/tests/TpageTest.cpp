// The texture-page packer and the texture-box commands: layouts, DXT
// alignment, forced sizes, crop bookkeeping, boxes found on a sheet.
#include "ImageWitnessTestSupport.h"

#include "malvor/witness/image/tpage/BoxifyImagesWitness.h"

#include "scene/chunks/MatChunk.h"
#include "scene/chunks/TBoxChunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace imagetest;

namespace {

// A material with one box over the whole of a new texture.
TBoxChunk* addBoxedTexture(Scene& scene, const std::string& name, Image* image) {
    // Each call makes a material of its own under the root, so boxes of different textures never
    // share a material.
    TexChunk* const texture = scene.addTexture(name, {image});
    MatChunk* const material = newChunk<MatChunk>();
    scene.root->addKid(material);
    TBoxChunk* const box = newChunk<TBoxChunk>();
    box->setTexture(texture);
    material->addKid(box);
    return box;
}

Image* solid(int width, int height, float red) {
    return makeInt(width, height, [red](int, int) { return Colour(red, 0, 0, 1); });
}

struct PixelRect {
    int x, y, w, h;
};

PixelRect placeOf(const TBoxChunk* box) {
    // The const_cast lets texture() be called through a const box. The rectangle is scaled by the
    // level-0 image of whatever texture the box points at now, which is the page after packing.
    const Image* const page = const_cast<TBoxChunk*>(box)->texture()->image(0, 0);
    // Box edges are fractions of the image, rounded to the nearest pixel: 0.5 on a 128-wide page
    // gives column 64.
    return {int(std::lround(box->xMin * page->width)), int(std::lround(box->yMin * page->height)),
            int(std::lround((box->xMax - box->xMin) * page->width)),
            int(std::lround((box->yMax - box->yMin) * page->height))};
}

}  // namespace

TEST(ArrangeOnTpage, PacksTallestFirstOntoTheSquarestPage) {
    Scene scene;
    TBoxChunk* const a = addBoxedTexture(scene, "a.tga", solid(64, 64, 0.2f));
    TBoxChunk* const b = addBoxedTexture(scene, "b.tga", solid(64, 64, 0.6f));
    TBoxChunk* const wide = addBoxedTexture(scene, "wide.tga", solid(128, 32, 1.0f));
    // The command's result lands in $ok as a string.
    ASSERT_TRUE(scene.run("$ok = ArrangeOnTpage($lum)")) << scene.text();
    EXPECT_EQ(scene.session.variable("ok"), "true");
    // Three 4096-texel textures make 12288 texels, which fill 75% of the 16384-texel page.
    EXPECT_TRUE(scene.shows("arranged 3 textures (12288 texels) into a 128x128 tpage: 75% efficiency"))
        << scene.text();
    // A 64-wide page is refused; wide.tga alone is 128 wide.
    EXPECT_TRUE(scene.shows("width 64 no good!"));

    TexChunk* const page = a->texture();
    // All three boxes now point at one generated texture.
    EXPECT_EQ(page->filename(), "!!! generated tpage !!!");
    EXPECT_EQ(b->texture(), page);
    EXPECT_EQ(wide->texture(), page);
    const Image* const pixels = page->image(0, 0);
    ASSERT_EQ(pixels->width, 128);
    ASSERT_EQ(pixels->height, 128);
    const struct {
        TBoxChunk* box;
        PixelRect place;
        int red;
    } expected[] = {{a, {0, 0, 64, 64}, 51}, {b, {64, 0, 64, 64}, 153}, {wide, {0, 64, 128, 32}, 255}};
    for (const auto& want : expected) {
        const PixelRect place = placeOf(want.box);
        EXPECT_EQ(place.x, want.place.x);
        EXPECT_EQ(place.y, want.place.y);
        EXPECT_EQ(place.w, want.place.w);
        EXPECT_EQ(place.h, want.place.h);
        // Reading each box's bottom-right pixel shows that the copy reaches the far corner of its
        // place.
        EXPECT_EQ(bytes(pixels, place.x + place.w - 1, place.y + place.h - 1).r, want.red);
    }
}

TEST(ArrangeOnTpage, DxtLayoutsStartEveryBoxOnABlock) {
    Scene scene;
    std::vector<TBoxChunk*> boxes;
    // None of the widths is a multiple of 4, so alignment cannot come from the sizes themselves.
    const int sizes[][2] = {{5, 3}, {7, 7}, {3, 2}, {9, 5}, {1, 1}, {6, 6}};
    for (const auto& size : sizes)
        boxes.push_back(addBoxedTexture(scene, "t.tga", solid(size[0], size[1], 1.0f)));
    ASSERT_TRUE(scene.run("$ok = ArrangeOnTpageDXTn($lum)")) << scene.text();
    EXPECT_EQ(scene.session.variable("ok"), "true");
    const Image* const page = boxes[0]->texture()->image(0, 0);
    // Both sides are powers of two and at least one 4 × 4 block.
    EXPECT_TRUE(isPowerOfTwo(page->width) && page->width >= 4) << page->width;
    EXPECT_TRUE(isPowerOfTwo(page->height) && page->height >= 4) << page->height;
    std::vector<PixelRect> places;
    for (TBoxChunk* box : boxes) {
        const PixelRect place = placeOf(box);
        EXPECT_EQ(place.x % 4, 0);
        EXPECT_EQ(place.y % 4, 0);
        EXPECT_LE(place.x + place.w, page->width);
        EXPECT_LE(place.y + place.h, page->height);
        for (const PixelRect& other : places)
            EXPECT_FALSE(place.x < other.x + other.w && other.x < place.x + place.w && place.y < other.y + other.h &&
                         other.y < place.y + place.h);
        places.push_back(place);
    }
}

TEST(ArrangeOnTpage, ForcedSizesAndCropAttributes) {
    Scene scene;
    TBoxChunk* const box = addBoxedTexture(scene, "a.tga", solid(256, 64, 1.0f));
    // 0.25 of the 256-pixel texture is 64 pixels.
    box->setNumberAttr(StringToken("crop_left"), 0.25f, false);
    TBoxChunk* const plain = addBoxedTexture(scene, "b.tga", solid(64, 64, 1.0f));

    // Too low a height: nothing changes.
    ASSERT_TRUE(scene.run("$ok = ArrangeOnTpage($lum, force_width=300, force_height=16)")) << scene.text();
    EXPECT_EQ(scene.session.variable("ok"), "false");
    // The message gives the size that was asked for and the size the layout needed.
    EXPECT_TRUE(scene.shows("forced tpage height doesn't work: wanted 300x16, got 512x64")) << scene.text();
    EXPECT_EQ(box->texture()->filename(), "a.tga");

    ASSERT_TRUE(scene.run("$ok = ArrangeOnTpage($lum, force_width=100)"));
    EXPECT_EQ(scene.session.variable("ok"), "false");
    // A width of 100 cannot take the 256-wide texture.
    EXPECT_TRUE(scene.shows("forced tpage width of 100 doesn't work"));

    ASSERT_TRUE(scene.run("$ok = ArrangeOnTpage($lum, force_width=1024)"));
    EXPECT_EQ(scene.session.variable("ok"), "true");
    // 0.25 × 256 / 1024 = 0.0625: the same 64 pixels, now as a fraction of the 1024-wide page.
    EXPECT_FLOAT_EQ(box->getNumberAttr(StringToken("crop_left")), 0.0625f);
    // A box with no crop gains no number attributes from packing.
    EXPECT_TRUE(plain->numberAttributes()->empty());
}

TEST(ArrangeOnTpage, BoxesWithoutImagesAreSkippedAndNoBoxesGiveATinyPage) {
    Scene scene;
    MatChunk* const material = newChunk<MatChunk>();
    scene.root->addKid(material);
    TBoxChunk* const orphan = newChunk<TBoxChunk>();
    material->addKid(orphan);
    TBoxChunk* const missing = newChunk<TBoxChunk>();
    // The file does not exist, so this texture has no image to pack.
    missing->setTexture(scene.addTexture("/nonexistent/missing.tga"));
    material->addKid(missing);
    ASSERT_TRUE(scene.run("$ok = ArrangeOnTpageDXTn($lum)")) << scene.text();
    EXPECT_EQ(scene.session.variable("ok"), "true");
    EXPECT_TRUE(scene.shows("skipping a texture box without a texture image"));
    // With nothing to pack, the DXT page is still one 4 × 4 block.
    EXPECT_TRUE(scene.shows("arranged 0 textures (0 texels) into a 4x4 tpage")) << scene.text();
    // A skipped box keeps its null texture rather than getting the page.
    EXPECT_EQ(orphan->texture(), nullptr);
}

namespace {

// A sheet with a yellow grid: boxes of 3x2 at (1,1), 2x2 at (5,1), 6x2 at (1,4).
Image* yellowSheet() {
    return makeInt(8, 7, [](int x, int y) {
        // The lines are columns 0 and 7, rows 0, 3 and 6, and column 4 in the top band, leaving
        // three grey cells. Alpha varies by column only in the grey cells.
        const bool line = x == 0 || y == 0 || y == 3 || y == 6 || x == 7 || (y < 3 && x == 4);
        return line ? Colour(1, 1, 0, 1) : Colour(0.5f, 0.5f, 0.5f, float(x) / 8);
    });
}

}  // namespace

TEST(BoxifyImages, FindsBoxesOutlinedInYellow) {
    Scene scene;
    TBoxChunk* const earlier = addBoxedTexture(scene, "sheet.tga", yellowSheet());
    MatChunk* const material = static_cast<MatChunk*>(earlier->parent());
    TexChunk* const sheet = earlier->texture();
    BoxifyImagesWitness::invoke(scene.session.malvor, lumVariable(scene.root.get()), TypedVariable<float>(1.0f),
                                TypedVariable<float>(1.0f), TypedVariable<float>(0.0f), TypedVariable<bool>(false),
                                TypedVariable<bool>(false));
    EXPECT_TRUE(scene.shows("boxifying sheet.tga")) << scene.text();
    EXPECT_TRUE(scene.shows("found 3x2 box at 1,1"));
    // The material ends up with exactly the three found boxes, in scan order, and each one points
    // at the sheet texture.
    ASSERT_EQ(material->textureBoxes().size(), 3u);
    const PixelRect expected[] = {{1, 1, 3, 2}, {5, 1, 2, 2}, {1, 4, 6, 2}};
    for (int i = 0; i < 3; ++i) {
        TBoxChunk* const box = material->textureBoxes()[i].get();
        EXPECT_EQ(box->texture(), sheet);
        const PixelRect place = placeOf(box);
        EXPECT_EQ(place.x, expected[i].x);
        EXPECT_EQ(place.y, expected[i].y);
        EXPECT_EQ(place.w, expected[i].w);
        EXPECT_EQ(place.h, expected[i].h);
    }
}

TEST(BoxifyImages, CubeCrossAndVolumeCounts) {
    Scene scene;
    // A horizontal cross of 2x2 faces, each face filled with its index / 10.
    const int cross[6][2] = {{1, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {1, 2}};
    TexChunk* const cube = scene.addTexture("cube.tga", {makeFloat(13, 10, [&](int x, int y) {
        for (int face = 0; face < 6; ++face) {
            const int left = 1 + cross[face][0] * 3, top = 1 + cross[face][1] * 3;
            if (x >= left && x < left + 2 && y >= top && y < top + 2)
                return Colour(face / 10.0f, 0, 0, 1);
        }
        return Colour(1, 1, 0, 1);
    })});
    ASSERT_TRUE(scene.run("BoxifyImages($lum, cubemap=true)")) << scene.text();
    // The six boxes found become six faces of one texture, and the texture is marked _cubemap.
    ASSERT_EQ(cube->faceCount(), 6);
    EXPECT_EQ(cube->getStringAttr(StringToken("_cubemap")), StringToken("true"));
    // Found in scan order +Y, -X, +Z, +X, -Z, -Y; stored +X, -X, +Y, -Y, +Z, -Z.
    const int storedFrom[6] = {3, 1, 0, 5, 2, 4};
    for (int face = 0; face < 6; ++face) {
        ASSERT_EQ(cube->image(face, 0)->width, 2);
        // Stored face 0 holds 0.3, the value of the fourth face found.
        EXPECT_NEAR(pixel(cube->image(face, 0), 1, 1).x, storedFrom[face] / 10.0f, 1e-6) << face;
    }

    Scene volume;
    TexChunk* const slices = volume.addTexture("volume.tga", {yellowSheet()});
    ASSERT_TRUE(volume.run("BoxifyImages($lum, volume=true)"));
    // The yellow sheet yields 3 boxes, which are reported as volume faces; the run still succeeds.
    EXPECT_TRUE(volume.shows("eeek, volume texture got 3 faces!")) << volume.text();
    EXPECT_EQ(slices->faceCount(), 1);
    // The texture is left with one face that holds no image.
    EXPECT_EQ(slices->image(0, 0), nullptr);
}

TEST(CropTBoxes, TrimsTransparentEdgesAndRecordsThem) {
    Scene scene;
    // Opaque only in columns 16..199 and rows 8..119 of a 256 x 128 texture.
    TBoxChunk* const box = addBoxedTexture(scene, "a.tga", makeBytes(256, 128, [](int x, int y) {
        const bool inside = x >= 16 && x < 200 && y >= 8 && y < 120;
        return IntColor{10, 20, 30, std::uint8_t(inside ? 255 : 0)};
    }));
    TBoxChunk* const clear = addBoxedTexture(scene, "clear.tga", makeBytes(4, 4, [](int, int) {
        return IntColor{1, 2, 3, 0};
    }));
    TBoxChunk* const orphan = newChunk<TBoxChunk>();
    static_cast<MatChunk*>(clear->parent())->addKid(orphan);
    ASSERT_TRUE(scene.run("CropTBoxes($lum)")) << scene.text();
    const PixelRect place = placeOf(box);
    EXPECT_EQ(place.x, 16);
    EXPECT_EQ(place.y, 8);
    EXPECT_EQ(place.w, 184);
    EXPECT_EQ(place.h, 112);
    EXPECT_FLOAT_EQ(box->getNumberAttr(StringToken("crop_left")), 0.0625f);
    // Columns 200..255 are dropped, 56 of 256. crop_bottom counts rows 120..127, 8 of 128.
    EXPECT_FLOAT_EQ(box->getNumberAttr(StringToken("crop_right")), 56.0f / 256);
    EXPECT_FLOAT_EQ(box->getNumberAttr(StringToken("crop_bottom")), 8.0f / 128);
    // A fully transparent texture crops to a box of zero width and height.
    EXPECT_EQ(clear->xMax - clear->xMin, 0.0f);
    EXPECT_EQ(clear->yMax - clear->yMin, 0.0f);
    // The box added without a texture is skipped with this message.
    EXPECT_TRUE(scene.shows("skipping a texture box without a texture image"));
}

TEST(ExpandTBoxes, PadsIntoTexturesOfTheirOwn) {
    Scene scene;
    TBoxChunk* const box = addBoxedTexture(scene, "a.tga", makeFloat(8, 4, [](int x, int) {
        return Colour(float(x) / 8, 1, 0, 1);
    }));
    // On the 8-wide image, 0.5..1 selects columns 4..7, four pixels.
    box->setRect(0.5f, 0.0f, 1.0f, 1.0f);  // columns 4..7
    // Unset pads take pad_left's value, so right and bottom are 2 and top stays 0. Unset colour
    // channels are 0, which gives the fill (0, 0, 1, 0.5).
    ASSERT_TRUE(scene.run("ExpandTBoxes($lum, pad_left=2, pad_top=0, col_b=1, col_a=0.5)")) << scene.text();
    TexChunk* const own = box->texture();
    EXPECT_EQ(own->filename(), "!!! generated texture !!!");
    const Image* const image = own->image(0, 0);
    ASSERT_EQ(image->width, 8);   // 2 + 4 + 2
    ASSERT_EQ(image->height, 6);  // 0 + 4 + 2
    EXPECT_EQ(pixel(image, 0, 0), Colour(0, 0, 1, 0.5f));
    // Pixel (2, 0) is source column 4, red 4 / 8 = 0.5.
    EXPECT_EQ(pixel(image, 2, 0), Colour(0.5f, 1, 0, 1));
    EXPECT_EQ(pixel(image, 5, 3), Colour(7.0f / 8, 1, 0, 1));
    // Row 4 lies in the bottom pad.
    EXPECT_EQ(pixel(image, 5, 4), Colour(0, 0, 1, 0.5f));
    EXPECT_EQ(box->xMin, 0.0f);
    // The box now spans the whole of its own texture.
    EXPECT_EQ(box->xMax, 1.0f);
    // Padding shows as negative crops.
    EXPECT_FLOAT_EQ(box->getNumberAttr(StringToken("crop_left")), -2.0f / 8);
    // The 2-pixel bottom pad over the new height of 6.
    EXPECT_FLOAT_EQ(box->getNumberAttr(StringToken("crop_bottom")), -2.0f / 6);
    EXPECT_EQ(box->getNumberAttr(StringToken("crop_top")), 0.0f);

    // Below -1 a pad means nothing: an error, and no box changes.
    EXPECT_FALSE(scene.run("ExpandTBoxes($lum, pad_top=-2)"));
    EXPECT_TRUE(scene.shows("pad_top of -2 is not a padding")) << scene.text();
    EXPECT_EQ(box->texture(), own);

    // A padding past what an image can hold is refused before anything is allocated.
    ASSERT_TRUE(scene.run("ExpandTBoxes($lum, pad_left=2000000000)"));
    EXPECT_TRUE(scene.shows("skipping a 8x6 texture box that pads to")) << scene.text();
    EXPECT_EQ(box->texture(), own);
}

TEST(ExpandTBoxes, ANegativeLeftPadIsRefused) {
    Scene scene;
    TBoxChunk* const box = addBoxedTexture(scene, "a.tga", solid(4, 4, 1.0f));
    TexChunk* const texture = box->texture();
    // -1 would also become the other three pads and place the box at (-1, -1).
    EXPECT_FALSE(scene.run("ExpandTBoxes($lum, pad_left=-1)"));
    EXPECT_TRUE(scene.shows("pad_left of -1 is not a padding")) << scene.text();
    EXPECT_EQ(box->texture(), texture);
}

// Boxes are copied with start and size rounded separately, and their
// coordinates come from files: every copy must stay inside both images.
TEST(TextureBoxCommands, CopyOnlyWhatLiesInsideBothImages) {
    // NaN and ±1e30 edges give pixel positions that no int range can hold, yet each command must
    // still succeed.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float xMin, yMin, xMax, yMax;
    } boxes[] = {
        {0.5f, 0.0f, 1.0f, 1.0f},    // starts at column 2, 2 wide, on a 3-wide texture
        {0.5f, 0.5f, 2.0f, 3.0f},    // runs past the texture
        {-1.0f, -1.0f, 0.5f, 0.5f},  // starts before it
        {nan, 0.0f, 1.0f, nan},
        {-1e30f, 0.0f, 1.0f, 1.0f},
        {0.0f, 0.0f, 1e30f, 1.0f},
    };
    for (const char* command : {"ArrangeOnTpage($lum)", "ArrangeOnTpageDXTn($lum)", "ExpandTBoxes($lum)"}) {
        for (const auto& b : boxes) {
            Scene scene;
            TBoxChunk* const box = addBoxedTexture(scene, "a.tga", makeInt(3, 2, [](int x, int) {
                return Colour(float(x) / 4, 0, 0, 1);
            }));
            box->setRect(b.xMin, b.yMin, b.xMax, b.yMax);
            // Every run must succeed, and under the sanitizer build any read or write outside
            // either image would show.
            EXPECT_TRUE(scene.run(command)) << command << "\n" << scene.text();
        }
    }

    // What does lie inside is copied: column 2 of the texture, then the fill.
    Scene scene;
    TBoxChunk* const box = addBoxedTexture(scene, "a.tga", makeFloat(3, 2, [](int x, int) {
        return Colour(float(x) / 4, 0, 0, 1);
    }));
    // On the 3-wide texture, start 1.5 and width 1.5 both round to 2, so the box covers columns 2
    // and 3, and column 3 lies outside.
    box->setRect(0.5f, 0.0f, 1.0f, 1.0f);
    ASSERT_TRUE(scene.run("ExpandTBoxes($lum, col_g=1, col_a=1)")) << scene.text();
    const Image* const own = box->texture()->image(0, 0);
    ASSERT_EQ(own->width, 2);
    EXPECT_EQ(pixel(own, 0, 1), Colour(0.5f, 0, 0, 1));
    // The column outside the texture gets the fill colour (0, 1, 0, 1) rather than a read.
    EXPECT_EQ(pixel(own, 1, 1), Colour(0, 1, 0, 1));

    // A box no page can hold is left out of the packing.
    Scene huge;
    TBoxChunk* const giant = addBoxedTexture(huge, "a.tga", solid(3, 2, 1.0f));
    giant->setRect(0.0f, 0.0f, 1e30f, 1.0f);
    ASSERT_TRUE(huge.run("$ok = ArrangeOnTpage($lum)")) << huge.text();
    // The 1e30 width is held at 2147483647, the largest int, and the box keeps its own texture.
    EXPECT_TRUE(huge.shows("skipping a 2147483647x2 texture box, larger than any tpage")) << huge.text();
    EXPECT_EQ(giant->texture()->filename(), "a.tga");
}

TEST(UniqueImageColors, CountsColoursAcrossFacesAndLevels) {
    Scene scene;
    TexChunk* const texture = scene.addTexture("a.tga", {makeFloat(2, 2, [](int x, int) {
        // 0.5 + 5e-7 and 0.5 differ by less than 1e-6, so they count once.
        return Colour(x ? 0.5f : 0.5f + 5e-7f, 0, 0, 1);  // one colour within 1e-6
    }), makeFloat(1, 1, [](int, int) { return Colour(0, 0, 1, 1); })});
    texture->setLayerCount(0, 2, false);
    // This image differs from the first image's red only in its alpha of 0.9, so it counts as a
    // colour of its own.
    texture->setImage(makeFloat(1, 1, [](int, int) { return Colour(0.5f, 0, 0, 0.9f); }), 0, 1);
    TexChunk* const hidden = scene.addTexture("h.tga", {makeFloat(1, 1, [](int, int) { return Colour(1, 1, 1, 1); })});
    // Textures marked hidden are not counted, so this white adds nothing.
    hidden->setStringAttr(StringToken("hidden"), StringToken("true"), false);
    ASSERT_TRUE(scene.run("$n = UniqueImageColors($lum)")) << scene.text();
    // Red, blue, and the red with alpha 0.9 make three.
    EXPECT_EQ(scene.session.variable("n"), "3");
}
