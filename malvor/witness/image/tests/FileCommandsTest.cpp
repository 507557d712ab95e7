// LoadImage builds materials, textures and boxes; SaveTextures names its
// files by face and level and can point the textures at them.
#include "ImageWitnessTestSupport.h"

#include "malvor/witness/image/file/LoadImageWitness.h"

#include "scene/chunks/MatChunk.h"
#include "scene/chunks/TBoxChunk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace imagetest;

TEST(LoadImage, MakesOneMaterialTextureAndBoxPerFile) {
    Scene scene;
    stringListVariable names;
    names.appendString("maps/a.tga");
    names.appendString("b.bmp");
    // The flags false then true yield clamp_u set and clamp_v unset. No files are created here;
    // the assertions look only at the chunks built from the names.
    const lumVariable lum =
        LoadImageWitness::invoke(scene.session.malvor, names, TypedVariable<bool>(false), TypedVariable<bool>(true));
    RootChunk* const root = lum.root();
    ASSERT_NE(root, nullptr);
    std::vector<TexChunk*> textures;
    // Textures are walked in kid order, which follows the order of the names.
    for (TexChunk* texture = root->textures().first(); texture; texture = KidList<TexChunk>::nextOf(texture))
        textures.push_back(texture);
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0]->filename(), "maps/a.tga");
    EXPECT_EQ(textures[0]->getStringAttr(StringToken("SourceFile")), StringToken("maps/a.tga"));
    EXPECT_EQ(textures[0]->getStringAttr(StringToken("clamp_u")), StringToken("true"));
    EXPECT_TRUE(textures[0]->getStringAttr(StringToken("clamp_v")).empty());
    // Only the first material is checked: it holds one texture box, pointing at the first texture.
    MatChunk* const material = root->materials().first();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getStringAttr(StringToken("shader")), StringToken("alphatexture"));
    ASSERT_EQ(material->textureBoxes().size(), 1u);
    EXPECT_EQ(material->textureBoxes()[0]->texture(), textures[0]);

    // From a script the result is a LUM file value.
    ASSERT_TRUE(scene.run("$none = LoadImage([])")) << scene.text();
    EXPECT_EQ(scene.session.typeOf("none"), "LUM file");
}

TEST(SaveTextures, NamesFilesByFaceAndLevelAndRelocates) {
    malvortest::TempDir dir;
    Scene scene;
    std::vector<Image*> faces;
    for (int face = 0; face < 6; ++face)
        faces.push_back(makeFloat(2, 2, [](int, int) { return Colour(1, 0, 0, 1); }));
    // The backslash counts as a path separator, so the base name is sky.tga. A multi-face texture
    // adds _face to its files, and _face_level with two digits for levels past 0. A single-face,
    // single-level texture gets only .tga.
    TexChunk* const cube = scene.addTexture("maps\\sky.tga", faces);
    cube->setLayerCount(0, 2, false);
    cube->setImage(makeFloat(1, 1, [](int, int) { return Colour(0, 1, 0, 1); }), 0, 1);
    TexChunk* const wall = scene.addTexture("maps/wall.bmp", {makeFloat(2, 1, [](int, int) { return Colour(0, 0, 1, 1); })});
    ASSERT_TRUE(scene.run("SaveTextures($lum, dir=\"" + dir.path + "\", relocate=true)")) << scene.text();
    for (const char* name : {"sky.tga_0.tga", "sky.tga_0_01.tga", "sky.tga_5.tga", "wall.bmp.tga"})
        EXPECT_TRUE(std::filesystem::exists(dir.path + "/" + name)) << name;
    // Relocation points a texture at its face 0, level 0 file.
    EXPECT_EQ(cube->filename(), dir.path + "/sky.tga_0.tga");
    EXPECT_EQ(wall->filename(), dir.path + "/wall.bmp.tga");

    // filename= replaces the base name, and mipmaps=false writes no files for levels past 0.
    ASSERT_TRUE(scene.run("SaveTextures($lum, filename=\"" + dir.path + "/forced\", mipmaps=false)"));
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/forced_3.tga"));
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/forced_0_01.tga"));

    // A folder that does not exist loses the files, with a message, not silently.
    EXPECT_TRUE(scene.run("SaveTextures($lum, dir=\"" + dir.path + "/missing\")"));
    EXPECT_TRUE(scene.shows("Error saving " + dir.path + "/missing/wall.bmp.tga")) << scene.text();

    // Relocating points a texture only at a file that was written; an empty
    // directory is the current one.
    ASSERT_TRUE(scene.run("SaveTextures($lum, dir=\"" + dir.path + "/missing\", relocate=true)"));
    EXPECT_EQ(wall->filename(), dir.path + "/wall.bmp.tga");
    // The working directory is restored right after, so the rest of the program runs where it
    // started. By this point the cube already points at sky.tga_0.tga, so that becomes its base
    // name, and face 0 is written as sky.tga_0.tga_0.tga.
    const std::string previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    EXPECT_TRUE(scene.run("SaveTextures($lum, dir=\"\", relocate=true, mipmaps=false)"));
    std::filesystem::current_path(previous);
    EXPECT_EQ(wall->filename(), "wall.bmp.tga");
    EXPECT_EQ(cube->filename(), "sky.tga_0.tga_0.tga");
}

TEST(SaveTextures, TexturesOfOneBaseNameGetFilesOfTheirOwn) {
    malvortest::TempDir dir;
    Scene scene;
    const auto grey = [](float value) {
        return makeFloat(1, 1, [value](int, int) { return Colour(value, value, value, 1); });
    };
    TexChunk* const first = scene.addTexture("x/wall.tga", {grey(0.0f)});
    TexChunk* const second = scene.addTexture("y\\wall.tga", {grey(1.0f)});
    // Its own name is the one the second texture was moved to.
    TexChunk* const third = scene.addTexture("wall_2.tga", {grey(0.5f)});
    ASSERT_TRUE(scene.run("SaveTextures($lum, dir=\"" + dir.path + "\", relocate=true)")) << scene.text();
    // x/wall.tga takes wall.tga, and y\wall.tga collides and gets wall_2.tga. The third texture,
    // whose own name is wall_2.tga, then collides with that and gets wall_2_2.tga.
    EXPECT_TRUE(scene.shows(dir.path + "/wall.tga is taken by another texture: saving y\\wall.tga as " + dir.path +
                            "/wall_2.tga"))
        << scene.text();
    const struct {
        TexChunk* texture;
        const char* file;
        float value;
    } expected[] = {{first, "wall.tga", 0.0f}, {second, "wall_2.tga", 1.0f}, {third, "wall_2_2.tga", 0.5f}};
    for (const auto& want : expected) {
        EXPECT_EQ(want.texture->filename(), dir.path + "/" + want.file);
        const RefCount<Image> saved(Image::load((dir.path + "/" + want.file).c_str()));
        ASSERT_TRUE(saved) << want.file;
        // Grey is read back from an 8-bit file, where 0.5 becomes 127 or 128 out of 255, within
        // 0.01 of 0.5.
        EXPECT_NEAR(pixel(saved.get(), 0, 0).x, want.value, 0.01) << want.file;
    }
}

TEST(SaveTextures, AFailedSaveKeepsTheOldFileAndTheTexture) {
    malvortest::TempDir dir;
    const std::string old = dir.write("wide.tga", "the previous file");
    Scene scene;
    // Wider than a TGA can describe: the writer refuses it part way.
    TexChunk* const wide = scene.addTexture("maps/wide.tga", {makeBytes(70000, 1, [](int, int) {
        return IntColor{1, 2, 3, 4};
    })});
    // 70000 columns exceed the 16-bit width field of a TGA header, so the save fails even with
    // relocate=true.
    ASSERT_TRUE(scene.run("SaveTextures($lum, dir=\"" + dir.path + "\", relocate=true)")) << scene.text();
    EXPECT_TRUE(scene.shows("Error saving " + old)) << scene.text();
    std::ifstream file(old, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "the previous file");
    EXPECT_EQ(wide->filename(), "maps/wide.tga");
    // One entry means the failed save left no partial or extra file beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 1);
}
