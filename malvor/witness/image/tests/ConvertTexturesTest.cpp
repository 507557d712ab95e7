// ConvertTextures, ReplaceImageColor and ImageColorMatrix on a scene's
// textures, from scripts and through the direct-call entries.
#include "ImageWitnessTestSupport.h"

#include "malvor/witness/image/convert/ConvertTexturesWitness.h"
#include "malvor/witness/image/convert/ReplaceImageColorWitness.h"

#include "pixelgrove/pal_image.h"

#include <gtest/gtest.h>

using namespace imagetest;

namespace {

// A 2 x 2 byte image whose four pixels differ: red is 255 where x is 1, green is 255 where y is 1,
// and blue 40 and alpha 255 hold throughout. Pixel (1, 0), {255, 0, 40, 255}, serves as a known
// colour.
Image* fourColours() {
    return makeBytes(2, 2, [](int x, int y) {
        return IntColor{std::uint8_t(x * 255), std::uint8_t(y * 255), 40, 255};
    });
}

}  // namespace

TEST(ConvertTextures, TypeNamesMatchWithoutRegardToCase) {
    Scene scene;
    // The list gives face 0 and face 1, and face 1 then gets a second layer, so three images must
    // all change type even though the type name is written in lower case.
    TexChunk* const texture = scene.addTexture("a.tga", {fourColours(), fourColours()});
    texture->setLayerCount(1, 2, false);
    texture->setImage(fourColours(), 1, 1);
    ASSERT_TRUE(scene.run("ConvertTextures($lum, \"rgba16\")")) << scene.text();
    for (const auto& [face, layer] : {std::pair{0, 0}, {1, 0}, {1, 1}})
        EXPECT_EQ(texture->image(face, layer)->type(), IMAGE_RGBA16);
    EXPECT_TRUE(scene.shows("converting a.tga"));

    // The renderer's own call: a format of its choice.
    ConvertTexturesWitness::invoke(scene.session.malvor, lumVariable(scene.root), stringVariable("RGBA16"),
                                   stringVariable("B4G4R4A4"), TypedVariable<int>(0));
    // After the direct call with RGBA16 and the B4G4R4A4 string, the image at face 1, layer 1
    // reports B4G4R4A4 as its format, and no error is flagged.
    char format[256];
    EXPECT_STREQ(texture->image(1, 1)->getFormat(format), "B4G4R4A4");
    EXPECT_FALSE(scene.session.malvor.errorFlag);
}

TEST(ConvertTextures, NoneIsAcceptedAndUnknownNamesTouchNothing) {
    {
        Scene scene;
        TexChunk* const texture = scene.addTexture("a.tga", {fourColours()});
        // NONE is a known name: the block runs and the texture is announced, but the image keeps
        // its INT type.
        EXPECT_TRUE(scene.run("ConvertTextures($lum, NONE) { $ran = 1 }")) << scene.text();
        EXPECT_EQ(scene.session.variable("ran"), "1");
        EXPECT_TRUE(scene.shows("converting a.tga"));
        EXPECT_EQ(texture->image(0, 0)->type(), IMAGE_INT);  // no image of type NONE can be made
    }
    Scene scene;
    TexChunk* const texture = scene.addTexture("a.tga", {fourColours()});
    // An unknown name fails before anything happens: no texture is announced, the nested block
    // never sets $ran, and the image stays INT.
    EXPECT_FALSE(scene.run("ConvertTextures($lum, RGBA17) { $ran = 1 }"));
    EXPECT_TRUE(scene.shows("Unknown image type 'RGBA17'"));
    EXPECT_FALSE(scene.shows("converting"));
    EXPECT_EQ(scene.session.variable("ran"), "<unset>");
    EXPECT_EQ(texture->image(0, 0)->type(), IMAGE_INT);
}

TEST(ConvertTextures, PalettisedTypesShareOnePalettePerTexture) {
    struct Case {
        const char* call;
        int type;
        int colours;
    };
    // Without pal the palette holds 256 entries for PAL8 and 16 for PAL4. Setting pal=5 caps both
    // at 5, and pal4 in lower case is accepted too.
    const Case cases[] = {
        {"ConvertTextures($lum, PAL8)", IMAGE_PAL8, 256},
        {"ConvertTextures($lum, pal4)", IMAGE_PAL4, 16},
        {"ConvertTextures($lum, PAL8, pal=5)", IMAGE_PAL8, 5},
        {"ConvertTextures($lum, PAL4, pal=5)", IMAGE_PAL4, 5},
    };
    for (const Case& c : cases) {
        Scene scene;
        // Face 0 gets a 1 x 1 second layer beside its 2 x 2 top, and an empty-named texture is
        // added next to it. After the call all three images share one palette pointer, and the
        // empty texture still has no faces.
        TexChunk* const texture = scene.addTexture("p.tga", {fourColours(), fourColours()});
        texture->setLayerCount(0, 2, false);
        texture->setImage(makeBytes(1, 1, [](int, int) { return IntColor{9, 9, 9, 255}; }), 0, 1);
        TexChunk* const empty = scene.addTexture("");
        ASSERT_TRUE(scene.run(c.call)) << c.call << scene.text();
        EXPECT_TRUE(scene.shows("palettizing p.tga"));
        const Palette* const shared = texture->image(0, 0)->asPalImage()->palette();
        EXPECT_EQ(shared->getCount(), c.colours) << c.call;
        for (const auto& [face, layer] : {std::pair{0, 0}, {0, 1}, {1, 0}}) {
            EXPECT_EQ(texture->image(face, layer)->type(), c.type);
            EXPECT_EQ(texture->image(face, layer)->asPalImage()->palette(), shared);
        }
        EXPECT_EQ(empty->faceCount(), 0);
    }
}

TEST(ReplaceImageColor, MatchesBytesExactlyOnIntAndNearOnFloat) {
    Scene scene;
    TexChunk* const ints = scene.addTexture("i.tga", {makeBytes(3, 1, [](int x, int) {
                                                        return x == 1 ? IntColor{255, 0, 255, 255}
                                                                      : IntColor{254, 0, 255, 255};
                                                    })});
    TexChunk* const floats = scene.addTexture("f.tga", {makeFloat(2, 1, [](int x, int) {
                                                          return Colour(1.0f + float(x) * 1e-5f, 0, 1, 1);
                                                      })});
    // The first four numbers are the colour to find and the last four its replacement. On the INT
    // image 1.2 matches byte 255 exactly, so x=1 becomes (0, 127, 0, 255), with 0.5 × 255
    // truncated, and the 254 neighbours stay as they were. On the FLOAT image 1.2 is too far from
    // 1.0 to match.
    ASSERT_TRUE(scene.run("ReplaceImageColor($lum, 1.2, 0, 1, 1, 0, 0.5, 0, 1)")) << scene.text();
    EXPECT_EQ(bytes(ints->image(0, 0), 1, 0), (IntColor{0, 127, 0, 255}));
    EXPECT_EQ(bytes(ints->image(0, 0), 0, 0), (IntColor{254, 0, 255, 255}));
    // 1.2 is not near 1.0 on a FLOAT image.
    EXPECT_EQ(pixel(floats->image(0, 0), 0, 0).x, 1.0f);

    ReplaceImageColorWitness::Float one(1.0f), zero(0.0f), half(0.5f);
    // The direct call with target (1, 0, 1, 1) matches the first FLOAT pixel, but 1.00001 lies
    // outside the tolerance, so the second pixel keeps its red.
    ReplaceImageColorWitness::invoke(scene.session.malvor, lumVariable(scene.root), one, zero, one, one, half,
                                     half, half, half);
    EXPECT_EQ(pixel(floats->image(0, 0), 0, 0).x, 0.5f);
    EXPECT_NE(pixel(floats->image(0, 0), 1, 0).x, 0.5f);  // 1e-5 away
}

TEST(ReplaceImageColor, EditsTheSharedPaletteAndNotTheIndices) {
    Scene scene;
    TexChunk* const texture = scene.addTexture("p.tga", {fourColours()});
    texture->setLayerCount(0, 2, false);
    texture->setImage(fourColours(), 0, 1);
    ASSERT_TRUE(scene.run("ConvertTextures($lum, PAL8)"));
    Image* const level1 = texture->image(0, 1);
    // The index of pixel (1, 0) on level 1 is kept to show that the replacement edits the palette.
    // 0.156862745 is 40/255, the blue of that pixel's colour {255, 0, 40, 255}, and the new colour
    // shows through the same index.
    const int index = level1->asPalImage()->getIndex(1, 0);
    ASSERT_TRUE(scene.run("ReplaceImageColor($lum, 1, 0, 0.156862745, 1, 0, 0, 1, 1)")) << scene.text();
    EXPECT_EQ(level1->asPalImage()->getIndex(1, 0), index);
    const Colour replaced = pixel(level1, 1, 0);
    EXPECT_EQ(replaced.x, 0.0f);
    EXPECT_EQ(replaced.z, 1.0f);
    EXPECT_EQ(texture->image(0, 1)->type(), IMAGE_PAL8);
}

TEST(ImageColorMatrix, AppliesRowVectorTimesMatrixPlusOffset) {
    Scene scene;
    TexChunk* const ints = scene.addTexture("i.tga", {makeBytes(256, 1, [](int x, int) {
                                                        return IntColor{std::uint8_t(x), std::uint8_t(255 - x),
                                                                        std::uint8_t(x / 2), 255};
                                                    })});
    TexChunk* const floats = scene.addTexture("f.tga", {makeFloat(1, 1, [](int, int) { return Colour(1, 2, 3, 4); })});
    const std::string identity = "[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]";
    // The identity matrix must give back all 256 byte values of each channel with no rounding
    // drift.
    ASSERT_TRUE(scene.run("ImageColorMatrix($lum, " + identity + ")")) << scene.text();
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(bytes(ints->image(0, 0), x, 0), (IntColor{std::uint8_t(x), std::uint8_t(255 - x),
                                                            std::uint8_t(x / 2), 255}));

    ASSERT_TRUE(scene.run("ImageColorMatrix($lum, " + identity + ", [0.5, 0, 0, 0])"));
    // With offset 0.5 on red, x = 10 gives (10/255 + 0.5) × 255 = 137.5, which truncates to 137,
    // while x = 200 passes 1 and clamps to 255. The FLOAT pixel simply gets 1 + 0.5.
    EXPECT_EQ(bytes(ints->image(0, 0), 10, 0).r, 137);
    EXPECT_EQ(bytes(ints->image(0, 0), 200, 0).r, 255);
    EXPECT_EQ(pixel(floats->image(0, 0), 0, 0).x, 1.5f);

    // Column j of the matrix makes channel j: red into green, offset unclamped.
    ASSERT_TRUE(scene.run("ImageColorMatrix($lum, [0,1,0,0, 0,0,0,0, 0,0,1,0, 0,0,0,1], [0, 10, 0, 0])"));
    const Colour moved = pixel(floats->image(0, 0), 0, 0);
    // The FLOAT pixel is (1.5, 2, 3, 4) after the previous call. Only row 0 has a 1 in column 1,
    // so green = 1.5 + 10 = 11.5, and red, whose column is empty, is 0.
    EXPECT_EQ(moved.x, 0.0f);
    EXPECT_EQ(moved.y, 11.5f);
}

TEST(ImageColorMatrix, WrongListLengthsAreErrorsThatTouchNothing) {
    const char* const calls[] = {
        "ImageColorMatrix($lum, [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0])",
        "ImageColorMatrix($lum, [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1], [1, 2])",
    };
    const char* const messages[] = {"Got 15 matrix entries when expecting 16", "Got 2 offset entries when expecting 4"};
    // Each list of the wrong length, 15 matrix entries or 2 offsets, fails the run with its count
    // in the message, and the pixel's green 2 is left as it was.
    for (int index = 0; index < 2; ++index) {
        Scene scene;
        TexChunk* const texture = scene.addTexture("f.tga", {makeFloat(1, 1, [](int, int) { return Colour(1, 2, 3, 4); })});
        EXPECT_FALSE(scene.run(calls[index]));
        EXPECT_TRUE(scene.shows(messages[index])) << scene.text();
        EXPECT_EQ(pixel(texture->image(0, 0), 0, 0).y, 2.0f);
    }
}

TEST(TextureCommands, HiddenTexturesAreNeverTouched) {
    Scene scene;
    TexChunk* const hidden = scene.addTexture("h.tga", {fourColours()});
    // A texture marked hidden is skipped by ConvertTextures, so only the other one becomes FLOAT.
    hidden->setStringAttr(StringToken("hidden"), StringToken("true"), true);
    TexChunk* const shown = scene.addTexture("s.tga", {fourColours()});
    ASSERT_TRUE(scene.run("ConvertTextures($lum, FLOAT)"));
    EXPECT_EQ(hidden->image(0, 0)->type(), IMAGE_INT);
    EXPECT_EQ(shown->image(0, 0)->type(), IMAGE_FLOAT);
}
