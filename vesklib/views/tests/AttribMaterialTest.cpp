// The Attributes pane's material page and texture pages, and its "All
// Attributes" switch kept in the document's settings.
#include "TestShaders.h"
#include "ViewsTestUtil.h"

#include "vesklib/docs/LumDoc.h"
#include "vesklib/views/AttribView.h"
#include "vesklib/views/ParamEdit.h"
#include "vesklib/views/TextureTypeRegistry.h"
#include "vesklib/widgets/EnumParamWidget.h"
#include "vesklib/widgets/NumParamWidget.h"

#include "scene/chunks/MatChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/chunks/ToolChunk.h"
#include "scene/lum/LumParameter.h"
#include "scene/model/ChunkTag.h"

#include "pixelgrove/image.h"
#include "pixelgrove/image_factory.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Tests mark a chunk as selected by setting its "sel" attribute to this token, as the material
// tests below do.
const StringToken sel("sel");
const StringToken shaderName("shader");

NumLumParameter& shininess()
{
    // Static parameters, because the shaders registered in each test keep their address.
    static NumLumParameter parameter(StringToken("shininess"), 0.0f, 100.0f, 1, false, StringToken(), "Shininess");
    return parameter;
}

NumLumParameter& gloss()
{
    static NumLumParameter parameter(StringToken("gloss"), 0.0f, 1.0f, 1, false, StringToken(), "Gloss");
    return parameter;
}

// Three shaders: "detail" takes a texture and a cube map and has one
// material parameter among others; "plain" is not mappable; "Bright" sorts
// before "detail" without regard to case.
void registerTestShaders(RegisteredShaders& shaders)
{
    Shader& detail = shaders.add("detail");
    detail.defines.set(tokMappable.id(), tokTrue.id());
    detail.defines.set(tokGroup.id(), StringToken("terrain").id());
    ShaderParameter material;
    material.sourceKind = 1;
    material.parameter = &shininess();
    ShaderParameter internal;
    internal.sourceKind = 2;
    internal.parameter = &gloss();
    ShaderParameter builtIn;
    builtIn.sourceKind = 5;
    // Only the source-kind-1 entry that has a parameter reaches the material page, so the page
    // shows shininess alone; the kind-2 and kind-5 entries stay off it.
    detail.parameters = {builtIn, material, internal};
    ShaderTexture base;
    base.name = StringToken("base").id();
    ShaderTexture reflection;
    reflection.name = StringToken("reflection").id();
    // Type 1 makes the second input expect a cube map, which the title test below reports as
    // "texture should be cubemap".
    reflection.type = 1;
    detail.textures = {base, reflection};
    // "plain" has no mappable define, so the shader choice leaves it out.
    shaders.add("plain");
    shaders.add("Bright").defines.set(tokMappable.id(), tokTrue.id());
    registerTextureType("normalmap", {});
    // The choices checked below are rebuilt only after the shaders and the "normalmap" type are
    // registered.
    rebuildAttribChoices();
}

// A texture of the given faces, each with mips levels halving from size.
TexChunk* newTexture(int faces, int size, int mips)
{
    auto* texture = new TexChunk;
    texture->setFaceCount(faces, false);
    for (int face = 0; face < faces; ++face) {
        texture->setLayerCount(face, mips, false);
        for (int level = 0; level < mips; ++level) {
            // Each level halves the side but never goes below 1: a size of 256 with 9 levels runs
            // from 256 down to 1.
            const int side = std::max(size >> level, 1);
            texture->setImage(createImage(IMAGE_INT, side, side, nullptr, nullptr, 0), face, level);
        }
    }
    // Six faces get the _cubemap attribute, which decides the texture kind when no catalog
    // callback is set.
    if (faces == 6)
        texture->setStringAttr(StringToken("_cubemap"), StringToken("true"), false);
    return texture;
}

MatChunk* addMaterial(RootChunk* root, const char* shader, std::vector<TexChunk*> textures)
{
    auto* material = new MatChunk;
    root->addKid(material);
    material->setStringAttr(shaderName, StringToken(shader), false);
    for (TexChunk* texture : textures) {
        auto* box = new TBoxChunk;
        material->addKid(box);
        // A null entry gives a box without a texture, added to the material only.
        if (texture) {
            root->addKid(texture);
            box->setTexture(texture);
        }
    }
    return material;
}

struct Pane {
    explicit Pane(RootChunk* root) : view(nullptr, &owner, &doc, root) {}
    void select(int32_t kind) { view.update(EditType(EditType::selection, kind, nullptr), nullptr); }
    QString title(size_t page) const { return view.pages().at(page).page->titleLabel()->text(); }
    TestOwner owner;
    TestDoc doc;
    // Members are built in declaration order, so owner and doc exist before the view receives
    // their addresses.
    AttribView view;
};

class AttribMaterialTest : public testing::Test {
protected:
    void SetUp() override { registerTestShaders(shaders); }
    RegisteredShaders shaders;
};

TEST_F(AttribMaterialTest, MaterialPageAndOnePagePerTextureBox)
{
    RefCount<RootChunk> root(new RootChunk);
    // Three boxes hold a plain texture, a six-face cube map and no texture, giving the material
    // page plus three texture pages.
    MatChunk* material = addMaterial(root.get(), "detail", {newTexture(1, 256, 9), newTexture(6, 256, 9), nullptr});
    material->setStringAttr(sel, sel, false);
    Pane pane(root.get());
    pane.select(ChunkTag::MAT);

    const auto& pages = pane.view.pages();
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0].kind, ChunkTag::MAT);
    EXPECT_EQ(pages[0].key, StringToken("detail"));
    EXPECT_EQ(pane.title(0), "<b>material");

    // The shader choice lists the mappable shaders by name, with their group.
    auto* choice = dynamic_cast<EnumParamWidget*>(pages[0].page->editors().at(0));
    ASSERT_NE(choice, nullptr);
    // "Bright" sorts first despite its capital letter, "detail" carries its group as a prefix, and
    // "plain" is absent.
    const std::vector<StringToken> mappable = {StringToken("Bright"), StringToken("terrain/detail")};
    EXPECT_EQ(shaderChoiceParameter().choices, mappable);
    EXPECT_EQ(choice->values().strings.at(0).second, "detail");
    // The shader's material parameters: source kind 1 with a descriptor.
    ASSERT_EQ(pages[0].page->editors().size(), 2u);
    EXPECT_EQ(pages[0].page->editors()[1]->parameter(), &shininess());

    const std::string intName = imageTypeNames[IMAGE_INT];
    // The sizes come from the first level, and the six-face texture adds "x6".
    EXPECT_EQ(pane.title(1).toStdString(), "<b>base</b> - 256x256, 9 mips, " + intName);
    EXPECT_EQ(pane.title(2).toStdString(), "<b>reflection</b> - 256x256x6, 9 mips, " + intName);
    EXPECT_EQ(pages[1].key, StringToken("default"));
    EXPECT_TRUE(pages[1].page->isVisibleTo(&pane.view));
    // A box without texture has an empty page that stays hidden.
    EXPECT_EQ(pages[3].object, nullptr);
    EXPECT_FALSE(pages[3].page->isVisibleTo(&pane.view));

    // Texture type choice: "default" first, then the registered types.
    const auto& types = textureTypeParameter().choices;
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0], StringToken("default"));
    EXPECT_EQ(types[1], StringToken("normalmap"));
}

TEST_F(AttribMaterialTest, TitlesReportWrongKindsUnwantedAndMissingTextures)
{
    RefCount<RootChunk> root(new RootChunk);
    // The first input wants a plain texture but gets a cube; the second wants a cube but gets a
    // texture with no faces; the third has no matching input in the shader.
    TexChunk* cube = newTexture(6, 64, 1);
    TexChunk* empty = new TexChunk;
    TexChunk* extra = newTexture(1, 32, 1);
    MatChunk* material = addMaterial(root.get(), "detail", {cube, empty, extra});
    const std::string text = AttribView::textureTitle(material, 0, cube).toStdString();
    // rfind with position 0 returns 0 only when the title starts with the text, so the mips and
    // format part stays unchecked.
    EXPECT_EQ(text.rfind("<font color=red>Error: cubemap should be texture</font><br><br>base</b> - 64x64x6", 0), 0u)
        << text;
    EXPECT_EQ(AttribView::textureTitle(material, 1, empty).toStdString(),
              "<font color=red>Error: texture should be cubemap</font><br><br>reflection</b> - missing texture");
    EXPECT_EQ(AttribView::textureTitle(material, 2, extra).toStdString().rfind(
                  "<font color=red>unwanted texture</b> - 32x32, ", 0),
              0u);
}

TEST_F(AttribMaterialTest, EditingTheMaterialIsUndoableAndKeepsThePages)
{
    RefCount<RootChunk> root(new RootChunk);
    MatChunk* material = addMaterial(root.get(), "detail", {newTexture(1, 16, 1)});
    material->setStringAttr(sel, sel, false);
    Pane pane(root.get());
    pane.select(ChunkTag::MAT);
    ParamEdit* page = pane.view.pages().at(0).page;
    auto* field = dynamic_cast<NumParamWidget*>(page->editors().at(1));
    ASSERT_NE(field, nullptr);
    field->set(7.0f);
    // The value reaches the material only once changed() is called.
    field->changed();
    EXPECT_EQ(material->getNumberAttr(StringToken("shininess")), 7.0f);
    // The page object survives the edit, because the view does not rebuild its pages for its own
    // change.
    EXPECT_EQ(pane.view.pages().at(0).page, page);
    pane.doc.undo();
    EXPECT_EQ(material->getNumberAttr(StringToken("shininess")), 0.0f);
    pane.doc.redo();

    // The material leaves the tree; undo and redo still write a live chunk.
    RefCount<MatChunk> watch(material);
    root->removeKid(material);
    pane.select(ChunkTag::MAT);
    EXPECT_TRUE(pane.view.pages().empty());
    watch = nullptr;
    pane.doc.undo();
    pane.doc.redo();
    pane.doc.undo();
    material = addMaterial(root.get(), "detail", {});

    // Two selected materials leave no single material: no pages.
    material->setStringAttr(sel, sel, false);
    pane.select(ChunkTag::MAT);
    // One material with no boxes gives the material page alone.
    ASSERT_EQ(pane.view.pages().size(), 1u);
    MatChunk* other = addMaterial(root.get(), "plain", {});
    other->setStringAttr(sel, sel, false);
    pane.select(ChunkTag::MAT);
    EXPECT_TRUE(pane.view.pages().empty());
}

TEST_F(AttribMaterialTest, LoadedSceneShowsTheSelectedMaterialsPages)
{
    LumDoc doc;
    ASSERT_TRUE(doc.read(VESK_TESTDATA_DIR "/vesklib/views_scene.lum"));
    selectScene(doc.root(), "detail");
    TestOwner owner;
    AttribView view(nullptr, &owner, &doc, doc.root());
    // A scene document keeps the selection kind; the view takes its pages from it.
    doc.update(EditType(EditType::selection, ChunkTag::MAT, nullptr), nullptr);
    view.update(EditType(EditType::selection, ChunkTag::MAT, nullptr), nullptr);
    // The material page and one texture page for its single box.
    ASSERT_EQ(view.pages().size(), 2u);
    EXPECT_EQ(view.pages()[0].key, StringToken("detail"));
    EXPECT_EQ(view.pages()[1].kind, ChunkTag::TEX);
    EXPECT_EQ(view.pages()[1].page->titleLabel()->text(), "<b>base</b> - missing texture");
}

TEST(AttribViewSettings, AllAttributesIsKeptInTheDocument)
{
    TestOwner owner;
    LumDoc doc;
    doc.newDocument();
    {
        // The inner scope destroys this view before the settings are read back, so only the stored
        // chunk carries the value.
        AttribView view(nullptr, &owner, &doc, doc.root());
        view.advancedCommand();
        view.storeSettings(2);
    }
    // Settings number 2 are kept in a chunk found by the view's name and that number.
    ToolChunk* settings = doc.numberedSettingsChunk("AttribView", 2, false);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->getStringAttr(StringToken("advanced")), StringToken("true"));
    AttribView restored(nullptr, &owner, &doc, doc.root());
    restored.restoreSettings(2);
    EXPECT_TRUE(restored.advanced());
    restored.advancedCommand();
    restored.storeSettings(2);
    // Switching the option off stores no value, so the attribute reads as the empty token.
    EXPECT_EQ(settings->getStringAttr(StringToken("advanced")).id(), 0);
}

} // namespace
