/*
 * Tests what happens to the chunks that point at a material or texture once it leaves the tree.
 * WornScene builds a root with two materials and a node whose two faces each carry a garb wearing
 * the first material. Each test then removes chunks and checks the garbs' material pointer, their
 * id text, their dump output and the faces' group layouts. A deleted material should leave its
 * garbs with a null pointer and its id. A material or texture still held outside its tree should
 * stay readable through the chunks that wear it.
 */
#include "SceneTestUtil.h"

#include "scene/base/MessageOutput.h"
#include "scene/base/TokenSetWalk.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/chunks/VertChunk.h"
#include "scene/lum/LumFile.h"
#include "scene/model/ChunkVisitor.h"
#include "scene/model/RootChunk.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A root with two materials and one node whose two faces each wear the first.
struct WornScene {
    RefCount<RootChunk> root{new RootChunk};
    MatChunk* worn = nullptr;
    MatChunk* other = nullptr;
    FaceChunk* faces[2] = {};
    GarbChunk* garbs[2] = {};

    WornScene() {
        worn = new MatChunk;
        // The shader value lets a later test read this material back through a face layout after
        // the tree is gone.
        worn->setStringAttr(tokShader, StringToken("detail"), true);
        root->addKid(worn);
        other = new MatChunk;
        root->addKid(other);
        auto* const node = new NodeChunk;
        root->addKid(node);
        auto* const verts = new VertChunk;
        node->addKid(verts);
        for (const Tallix::cVector3& p : {Tallix::cVector3(0, 0, 0), Tallix::cVector3(1, 0, 0), Tallix::cVector3(0, 1, 0)})
            verts->addVertex(p);
        // Both faces use the same triangle over the three vertices just added.
        const int32_t corners[] = {0, 1, 2};
        for (int i = 0; i < 2; ++i) {
            faces[i] = new FaceChunk;
            faces[i]->setVertices(1, 1, 1, 0, 0, corners);
            node->addKid(faces[i]);
            garbs[i] = new GarbChunk;
            // Each face's layout then lists this material once, which the first test asserts
            // before deleting it.
            garbs[i]->setMaterial(worn);
            faces[i]->addKid(garbs[i]);
        }
    }
};

// Captures a chunk's dump text so tests can compare it character for character.
std::string dumped(Chunk* chunk) {
    StringMessageOutput out;
    chunk->dump(out);
    return out.text();
}

// Compares each layout entry's material only as an integer address, so no material object is
// dereferenced after its removal.
bool anyLayoutLists(uintptr_t address) {
    bool listed = false;
    forEachFaceLayout([&](const FaceLayout& layout) {
        for (int i = 0; i < layout.count; ++i)
            listed = listed || reinterpret_cast<uintptr_t>(layout.entries[i].material) == address;
    });
    return listed;
}

TEST(SceneGarbMaterial, DeletedMaterialLeavesItsWearersWithItsId) {
    WornScene scene;
    // The id and address are taken now, because after deletion the garbs keep only the id text.
    const std::string id = scene.worn->idText();
    const auto address = reinterpret_cast<uintptr_t>(scene.worn);
    ASSERT_EQ(scene.faces[0]->groupKey().layout->count, 1);

    // What the chunk-deleting script command does with each visited MAT.
    ChunkVisitType type("MAT");
    int deleted = 0;
    chunkVisitor(
        scene.root.get(),
        [&](Chunk* chunk) {
            // Only the worn material is removed, so a successful removal counts exactly one.
            if (chunk == scene.worn && removeChunkFromParent(chunk))
                ++deleted;
        },
        type, visitConditionTable[0]);
    ASSERT_EQ(deleted, 1);
    EXPECT_EQ(scene.root->materials().count(), 1);

    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(scene.garbs[i]->material(), nullptr);
        EXPECT_EQ(scene.garbs[i]->materialId(), id);
        // A garb that has lost its material dumps "Material id: <id>" instead of the "Material:
        // <id> (<shader>)" form seen while it still holds one.
        EXPECT_EQ(dumped(scene.garbs[i]), "Material id: " + id + "\n\nGroup: 0\nLayer: 0\n");
        // The count falls from the 1 asserted before the deletion to 0.
        EXPECT_EQ(scene.faces[i]->groupKey().layout->count, 0);
    }
    EXPECT_FALSE(anyLayoutLists(address));

    // Saved, the garbs name the missing material, which loading leaves unresolved.
    SceneTempDir dir;
    const std::string path = dir.file("left.lum");
    ASSERT_TRUE(saveLumFile(scene.root.get(), path.c_str()));
    const RefCount<RootChunk> loaded(loadLumFile(path.c_str()));
    ASSERT_TRUE(loaded);
    const GarbChunk* const garb = loaded->nodes().first()->faces().first()->garbs().first();
    ASSERT_TRUE(garb);
    EXPECT_EQ(garb->material(), nullptr);
    EXPECT_EQ(garb->materialId(), id);
}

TEST(SceneGarbMaterial, WornMaterialOutlivesItsTree) {
    RefCount<GarbChunk> garb;
    RefCount<FaceChunk> face;
    {
        WornScene scene;
        // These references keep the garb and face alive past the scene's end of scope.
        garb = scene.garbs[0];
        face = scene.faces[1];
        // With id "1.1" and shader "detail", the dump below reads "Material: 1.1 (detail)".
        scene.worn->idKid()->setIdText("1.1");
    }
    // The tree is gone; the garb and the face kept out of it still read their material.
    EXPECT_EQ(dumped(garb.get()), "Material: 1.1 (detail)\n\nGroup: 0\nLayer: 0\n");
    ASSERT_EQ(face->groupKey().layout->count, 1);
    EXPECT_EQ(face->groupKey().layout->entries[0].material->getStringAttr(tokShader), StringToken("detail"));
}

TEST(SceneGarbMaterial, MaterialsLeftAloneKeepTheirWearers) {
    WornScene scene;
    // Removing another material, or a garb, leaves the rest as they were.
    scene.root->removeKid(scene.other);
    EXPECT_EQ(scene.garbs[0]->material(), scene.worn);
    // While the material is still attached, the garb keeps no id text of its own.
    EXPECT_TRUE(scene.garbs[0]->materialId().empty());

    // This reference keeps the garb alive after the face lets go of it.
    const RefCount<GarbChunk> removed(scene.garbs[0]);
    scene.faces[0]->removeKid(removed.get());
    // Face 0's only garb is gone, so its layout lists no material.
    EXPECT_EQ(scene.faces[0]->groupKey().layout->count, 0);
    EXPECT_EQ(scene.garbs[1]->material(), scene.worn);

    // A garb that wears another material is no longer told about the first.
    const RefCount<MatChunk> replacement(new MatChunk);
    // After the garb switches to another material, deleting the first no longer touches it, while
    // garbs[1] loses its pointer and gains the id.
    removed->setMaterial(replacement.get());
    scene.root->removeKid(scene.worn);
    EXPECT_EQ(removed->material(), replacement.get());
    EXPECT_EQ(scene.garbs[1]->material(), nullptr);
    EXPECT_FALSE(scene.garbs[1]->materialId().empty());
}

TEST(SceneTextureBox, DeletedTextureStaysReadableThroughItsBoxes) {
    RefCount<RootChunk> root(new RootChunk);
    auto* const texture = new TexChunk;
    texture->setFilename("grid.tga");
    texture->idKid()->setIdText("2.2");
    root->addKid(texture);
    auto* const material = new MatChunk;
    root->addKid(material);
    auto* const box = new TBoxChunk;
    box->setTexture(texture);
    material->addKid(box);

    root->removeKid(texture);
    EXPECT_EQ(root->textures().count(), 0);
    // "Texture: 2.2\n" is 13 characters, so only the dump's first line is compared.
    EXPECT_EQ(dumped(box).substr(0, 13), "Texture: 2.2\n");
    EXPECT_EQ(box->texture()->filename(), "grid.tga");
}

}  // namespace
