/*
 * Tests the filter commands in two ways. Scripts run through runMalvor and are judged by exit
 * status and printed lines; direct invoke calls on a scene built in process are judged by which
 * chunks carry the hidden attribute. The scripts check that a filter hides rejected chunks only
 * while its block runs and prints "Undoing" when it gives them back. The in-process tests trace
 * each filter's rule over textures, materials and garbs, and the pixel rules behind the alpha
 * states.
 */
#include "SceneTestSupport.h"

#include "malvor/MalvorWitnesses.h"
#include "malvor/witness/scene/ChunkFilterWitnesses.h"
#include "malvor/witness/scene/FilterWitness.h"
#include "malvor/witness/scene/SceneWitnesses.h"

#include "pixelgrove/image_factory.h"
#include "pixelgrove/template_image.h"
#include "scene/chunks/TBoxChunk.h"

#include <gtest/gtest.h>

namespace {

using namespace scenetest;

// Builds a script line that loads the LUM file at path into $lum, with the path quoted unchanged.
std::string loadLine(const std::string& path) {
    return "$lum = LoadLUM(\"" + path + "\")";
}

TEST(SceneFilterScripts, FilterHidesTheRejectedChunksForItsBlockOnly) {
    TempDir dir;
    const std::string lum = save(dir, materialScene(), "mats.lum");
    const std::string out = dir.path + "/out.lum";
    // msg_Filter=v and msg_SetNum=v turn on the messages the checks below look for. The block's
    // SetNum sees only the one accepted material.
    const Outcome outcome = runMalvor(dir, {
        "msg_Filter=v",
        "msg_SetNum=v",
        loadLine(lum),
        "Filter($lum, MAT, \"kind=a\") {",
        "  $inside = CountChunks($lum, MAT)",
        "  SetNum($lum, MAT, weight, 3)",
        "}",
        "$outside = CountChunks($lum, MAT)",
        "SaveLUM($lum, \"" + out + "\")",
    });
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    // The summary says "chunk" for a count of 1. $outside is read after the undo, so all 3
    // materials are back.
    for (const char* line : {"<Filter>\taccepted 1 MAT chunk, hid 2\n", "$inside = 1\n", "set 1 MAT attribute\n",
                             "Undoing Filter\n", "$outside = 3\n"})
        EXPECT_TRUE(shows(outcome, line)) << line << "\n" << outcome.output;
    // The save happens after the filter ended, so no material keeps the hidden attribute and only
    // m1, accepted inside the block, has weight 3.
    const RefCount<RootChunk> saved = load(out);
    ASSERT_TRUE(saved);
    int weighted = 0;
    for (MatChunk* material = saved->materials().first(); material; material = KidList<MatChunk>::nextOf(material)) {
        EXPECT_EQ(material->getStringAttr(tokHidden), tokEmpty);
        if (material->getNumberAttr(StringToken("weight")) == 3.0f) {
            ++weighted;
            EXPECT_EQ(material->getStringAttr(tokName), StringToken("m1"));
        }
    }
    EXPECT_EQ(weighted, 1);
}

TEST(SceneFilterScripts, FilterCasesAndErrors) {
    TempDir dir;
    const std::string lum = save(dir, materialScene(), "mats.lum");
    const struct {
        std::string script;
        std::vector<std::string> shown;
        int status;
    } cases[] = {
        // Nested: the inner filter narrows what the outer left; each undoes its own.
        {"Filter($lum, MAT, \"kind=b\") { Filter($lum, MAT, \"name=m3\") { $in = CountChunks($lum, MAT) } "
         "$mid = CountChunks($lum, MAT) } $out = CountChunks($lum, MAT)",
         {"$in = 1\n", "$mid = 2\n", "$out = 3\n"}, 0},
        // Another attribute marks instead of hiding.
        {"Filter($lum, MAT, \"kind=a\", var=sel, value=true) { $visible = CountChunks($lum, MAT) "
         "Filter($lum, MAT, \"sel\") { $marked = CountChunks($lum, MAT) } }",
         {"$visible = 3\n", "$marked = 2\n"}, 0},
        // Lazy with nothing accepted: no summary and no block, but still undone.
        {"Filter($lum, MAT, \"name=zz\", lazy=true) { msg(inside) }", {"Undoing Filter\n"}, 0},
        {"Filter($lum, MAT, \"name=zz\") { msg(inside) }", {"accepted 0 MAT chunks, hid 3\n", "inside\n"}, 0},
        {"Filter($lum, mat, \"name=m1\") { msg(inside) }", {"<ARMAGEDDON>\tInvalid filter chunk type\n"}, 1},
        {"Filter($lum, MAT, \"(name=m1\") { msg(inside) }",
         {"<ARMAGEDDON>\tInvalid filter condition '(name=m1'\n", "Undoing Filter\n"}, 1},
        {"FilterTexByAlpha($lum, [solid, opaque]) { msg(inside) }",
         {"<ARMAGEDDON>\tUnknown alpha filter type 'opaque': should be solid, masked, zero, or trans\n",
          "Undoing FilterTexByAlpha\n"}, 1},
        {"FilterTexByMat($lum)", {"accepted 0 texture chunks, hid 1\n", "Undoing FilterTexByMat\n"}, 0},
    };
    // Each case runs alone after loading the same saved scene, with all messages on, so no case
    // sees what an earlier one changed.
    for (const auto& c : cases) {
        const Outcome outcome = runMalvor(dir, {"msg=v", loadLine(lum), c.script});
        EXPECT_EQ(outcome.status, c.status) << c.script << "\n" << outcome.output;
        for (const std::string& line : c.shown)
            EXPECT_TRUE(shows(outcome, line)) << c.script << "\n" << line << "\n" << outcome.output;
        // A case expects its block to run only when its second expected line is "inside". For
        // example, the non-lazy "name=zz" case accepts 0 chunks and still runs its block, while
        // the lazy case lists only "Undoing Filter", so its msg line must be missing.
        const bool blockRuns = c.shown.size() > 1 && c.shown[1] == "inside\n";
        EXPECT_EQ(shows(outcome, "<msg>\tinside"), blockRuns) << c.script << "\n" << outcome.output;
    }
}

TEST(SceneFilterScripts, AChunkDeletedInsideTheBlockIsGivenBackSafely) {
    TempDir dir;
    const std::string lum = save(dir, nodeScene(), "nodes.lum");
    // The NODE filter leaves only n1 visible, and the FACE filter inside it hides every face.
    // DeleteChunks then removes n1 while both filters still hold hidden chunks, so both undos run
    // after part of what they changed is gone.
    const Outcome outcome = runMalvor(dir, {
        loadLine(lum),
        "Filter($lum, FACE, \"name=none\", lazy=true) { }",
        "Filter($lum, NODE, \"name=n1\") { Filter($lum, FACE, \"name=none\") { DeleteChunks($lum, NODE) } }",
        "$left = CountChunks($lum, NODE)",
        "$faces = CountChunks($lum, FACE)",
    });
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(shows(outcome, "$left = 2\n")) << outcome.output;
    EXPECT_TRUE(shows(outcome, "$faces = 2\n")) << outcome.output;
}

// The chunk filters work in process on a scene made here: materials with
// texture boxes, textures with images, garbs on two layers.
struct FilterScene {
    malvortest::Session session;
    RefCount<RootChunk> root{new RootChunk};
    // Pointers into the tree under root, kept in a fixed order so pattern() can spell out which
    // chunks are hidden.
    TexChunk* textures[3] = {};
    MatChunk* materials[3] = {};
    GarbChunk* garbs[2] = {};

    FilterScene() {
        registerMalvorWitnesses(session.malvor);
        registerSceneWitnesses(session.malvor);
        // Alpha values of each texture's two pixels: t0 is all 255 (solid), t1 mixes 255 and 0
        // (masked), and t2 has 128 (trans), matching the alpha-state cases below.
        const int alphas[3][2] = {{255, 255}, {255, 0}, {255, 128}};
        for (int i = 0; i < 3; ++i) {
            textures[i] = named<TexChunk>(("t" + std::to_string(i)).c_str());
            Image* const image = createImage(IMAGE_INT, 2, 1, nullptr, nullptr, 0);
            for (int x = 0; x < 2; ++x)
                static_cast<IntImage*>(image)->pixelAddress(x, 0)->set(10, 20, 30, alphas[i][x]);
            textures[i]->setFaceCount(1, false);
            textures[i]->setLayerCount(0, 1, false);
            textures[i]->setImage(image, 0, 0);
            root->addKid(textures[i]);
        }
        // m0 uses t0 and t1, m1 uses t2, m2 has no texture.
        for (int i = 0; i < 3; ++i) {
            materials[i] = named<MatChunk>(("m" + std::to_string(i)).c_str());
            root->addKid(materials[i]);
        }
        addBox(materials[0], textures[0]);
        addBox(materials[0], textures[1]);
        addBox(materials[1], textures[2]);
        NodeChunk* const node = meshNode("n", square(0));
        root->addKid(node);
        // Two garbs sit on the node's first face. Garb 0 is on layer group 5 wearing m0, garb 1 is
        // on group 6 wearing m1, and no garb wears m2.
        for (int i = 0; i < 2; ++i) {
            garbs[i] = new GarbChunk;
            garbs[i]->setLayerGroup(i == 0 ? 5 : 6);
            node->faces().first()->addKid(garbs[i]);
            garbs[i]->setMaterial(materials[i]);
        }
    }

    static void addBox(MatChunk* material, TexChunk* texture) {
        auto* const box = new TBoxChunk;
        material->addKid(box);
        box->setTexture(texture);
    }

    static bool hidden(const Chunk* chunk) { return chunk->getStringAttr(tokHidden) == tokTrue; }

    // Gives one character per chunk in array order, 'h' when hidden and '-' otherwise. For
    // textures, "-hh" means t0 is visible and t1 and t2 are hidden.
    template <class T, size_t N>
    static std::string pattern(T* const (&chunks)[N]) {
        std::string text;
        for (T* const chunk : chunks)
            text += hidden(chunk) ? 'h' : '-';
        return text;
    }
};

TEST(SceneChunkFilters, EachFilterHidesByItsRuleAndGivesBack) {
    FilterScene scene;
    const lumVariable lum(scene.root.get());
    std::unique_ptr<Witness> slot;
    Malvor& malvor = scene.session.malvor;
    stringListVariable words;
    const int32_t changes = scene.textures[1]->changeCount();

    // With only solid, FilterTexByAlpha keeps t0. The second call into the same slot adds masked,
    // and t1 is visible too.
    words.appendString("solid");
    FilterTexByAlphaWitness::invoke(malvor, slot, lum, words);
    EXPECT_EQ(FilterScene::pattern(scene.textures), "-hh");
    words.appendString("masked");
    FilterTexByAlphaWitness::invoke(malvor, slot, lum, words);
    EXPECT_EQ(FilterScene::pattern(scene.textures), "--h");

    // Inside the alpha filter: materials by their textures.
    std::unique_ptr<Witness> inner;
    // Materials are judged while t2 is still hidden. m0 keeps its visible textures, m1's only
    // texture is hidden, and m2 has none; with the last argument true, the textureless m2 stays
    // visible as well.
    FilterMatByTexWitness::invoke(malvor, inner, lum, true, false);
    EXPECT_EQ(FilterScene::pattern(scene.materials), "-hh");
    FilterMatByTexWitness::invoke(malvor, inner, lum, true, true);
    EXPECT_EQ(FilterScene::pattern(scene.materials), "-h-");
    // Releasing the witnesses, inner one first, gives back every chunk either filter hid.
    inner.reset();
    slot.reset();
    EXPECT_EQ(FilterScene::pattern(scene.textures), "---");
    EXPECT_EQ(FilterScene::pattern(scene.materials), "---");
    // Hiding and giving back leave the change count alone.
    EXPECT_EQ(scene.textures[1]->changeCount(), changes);

    // m1 is hidden by hand. FilterTexByMat then hides t2, whose only box is under m1, and
    // FilterGarbByMat hides garb 1, which wears m1. The hand-set flag is cleared once the filters
    // are released.
    scene.materials[1]->setStringAttr(tokHidden, tokTrue, true);
    FilterTexByMatWitness::invoke(malvor, slot, lum);
    EXPECT_EQ(FilterScene::pattern(scene.textures), "--h");
    FilterGarbByMatWitness::invoke(malvor, slot, lum);
    EXPECT_EQ(FilterScene::pattern(scene.garbs), "-h");
    slot.reset();
    scene.materials[1]->setStringAttr(tokHidden, tokEmpty, true);

    stringListVariable layers;
    layers.appendString("6");
    // With layer list [6] and the last argument false, garb 0 on group 5 is hidden. With true the
    // choice turns round and garb 1 is hidden instead.
    FilterGarbChannelsWitness::invoke(malvor, slot, lum, layers, false);
    EXPECT_EQ(FilterScene::pattern(scene.garbs), "h-");
    FilterGarbChannelsWitness::invoke(malvor, slot, lum, layers, true);
    EXPECT_EQ(FilterScene::pattern(scene.garbs), "-h");

    // Every texture holds an IMAGE_INT image, so "!INT" hides all three and "type==INT && INT"
    // keeps all three.
    FilterTexByTypeWitness::invoke(malvor, slot, lum, "!INT");
    EXPECT_EQ(FilterScene::pattern(scene.textures), "hhh");
    FilterTexByTypeWitness::invoke(malvor, slot, lum, "type==INT && INT");
    EXPECT_EQ(FilterScene::pattern(scene.textures), "---");
    slot.reset();
    EXPECT_EQ(FilterScene::pattern(scene.garbs), "--");
    EXPECT_FALSE(malvor.errorFlag) << scene.session.text();
}

TEST(SceneChunkFilters, AlphaStatesFollowThePixels) {
    const struct {
        std::vector<int> alphas;
        AlphaState state;
    } cases[] = {
        {{255, 255}, AlphaState::Solid}, {{0, 255, 0}, AlphaState::Masked}, {{0, 0}, AlphaState::Zero},
        {{255, 254}, AlphaState::Trans}, {{0, 0, 1}, AlphaState::Trans},
    };
    // Pixels all 255 are solid, 0 mixed with 255 is masked, and all 0 is zero. Any value in
    // between, even 254 or 1, makes the image trans. The float copy must classify the same way,
    // and a null image is None.
    for (const auto& c : cases) {
        const int width = static_cast<int>(c.alphas.size());
        const RefCount<Image> image(createImage(IMAGE_INT, width, 1, nullptr, nullptr, 0));
        for (int x = 0; x < width; ++x)
            static_cast<IntImage*>(image.get())->pixelAddress(x, 0)->set(0, 0, 0, c.alphas[static_cast<size_t>(x)]);
        EXPECT_EQ(alphaStateOf(image.get()), c.state);
        const RefCount<Image> floats(createImage(IMAGE_FLOAT, width, 1, nullptr, nullptr, 0));
        copyImage(image.get(), floats.get(), 0, 0, 0, 0, -1, -1);
        EXPECT_EQ(alphaStateOf(floats.get()), c.state);
    }
    EXPECT_EQ(alphaStateOf(nullptr), AlphaState::None);
}

}  // namespace
