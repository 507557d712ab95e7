/*
 * Tests importing OVM model files into a chunk tree. Each test has a Python writer from the test
 * data directory produce an OVM file for a named scenario, then imports it through the fixture's
 * import helper. It checks the resulting materials, nodes, faces, logs and live chunk counts,
 * sometimes after saving the scene as LUM and walking or reloading it. Leak checks compare
 * Chunk::liveCount from before the import with its value after the root is released.
 */
#include "SceneTestUtil.h"

#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/chunks/LogChunk.h"
#include "scene/lum/LumFile.h"
#include "scene/chunks/MatChunk.h"
#include "scene/base/MessageOutput.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/ovm/OvmImport.h"
#include "scene/model/RootChunk.h"
#include "scene/chunks/VertChunk.h"

#include <cstdio>

namespace {

const std::string writerScript = std::string(VESK_TESTDATA_DIR) + "/ovm/ovm_writer.py";
const std::string walkScript = std::string(VESK_TESTDATA_DIR) + "/ovm/lum_walk.py";


class SceneOvmImport : public ::testing::Test {
protected:
    // Runs the writer for a scenario into the temp directory. A failing writer fails the test, but
    // the path is still returned.
    std::string writeOvm(const std::string& scenario) {
        const std::string path = dir.file(scenario + ".ovm");
        std::string output;
        EXPECT_EQ(runCommand(std::string(VESK_PYTHON) + " " + writerScript + " " + scenario + " " + path, output), 0) << output;
        return path;
    }

    // Imports into a root owned by the result.
    RefCount<RootChunk> import(const std::string& path) {
        // importOvmModel hands back a root counted once. Wrapping it adds a second count and the
        // release removes it, so the returned RefCount is the sole owner, or empty on failure.
        RootChunk* const root = importOvmModel(path.c_str());
        RefCount<RootChunk> held(root);
        if (root)
            root->release();
        return held;
    }

    SceneTempDir dir;
};

// A null of the root's pointer type, for the pointer comparison below.
RootChunk* const noRoot = nullptr;

TEST_F(SceneOvmImport, HeaderOnlyFileGivesDefaultMaterialAndImportLog) {
    const std::string path = writeOvm("header");
    // Reads the raw reference count before taking ownership, which the import helper would hide.
    RootChunk* const raw = importOvmModel(path.c_str());
    ASSERT_NE(raw, noRoot);
    EXPECT_EQ(raw->refCount(), 1);
    const RefCount<RootChunk> root(raw);
    raw->release();

    ASSERT_EQ(root->materials().count(), 1);
    EXPECT_EQ(root->materials().first()->getStringAttr(tokShader), tokColor);
    ASSERT_NE(root->logKid(), nullptr);
    ASSERT_EQ(root->logKid()->entries().size(), 1u);
    EXPECT_EQ(root->logKid()->entries()[0].text, "Imported " + path);
    EXPECT_EQ(root->filename(), path);
    EXPECT_EQ(root->nodes().count(), 0);
}

// Each scenario is written by the Python writer, imported, saved as LUM and
// walked by an independent Python reader that checks the expected tree.
TEST_F(SceneOvmImport, ImportedScenesSaveAsExpectedLumTrees) {
    for (const char* scenario : {"header", "mesh", "placed", "faceme", "bezier", "bones"}) {
        SCOPED_TRACE(scenario);
        const std::string ovm = writeOvm(scenario);
        const RefCount<RootChunk> root = import(ovm);
        ASSERT_TRUE(root);
        const std::string lum = dir.file(std::string(scenario) + ".lum");
        ASSERT_TRUE(saveLumFile(root.get(), lum.c_str()));
        std::string output;
        // The walk script gets the scenario, the LUM file and the OVM source, and its exit code
        // decides the check.
        EXPECT_EQ(runCommand(std::string(VESK_PYTHON) + " " + walkScript + " " + scenario + " " + lum + " " + ovm, output), 0)
            << output;
        ASSERT_TRUE(RefCount<RootChunk>(loadLumFile(lum.c_str()))) << "saved file reads back";
    }
}

TEST_F(SceneOvmImport, DumpOfSavedMeshShowsImportedRecords) {
    const std::string ovm = writeOvm("mesh");
    const RefCount<RootChunk> root = import(ovm);
    ASSERT_TRUE(root);
    const std::string lum = dir.file("mesh.lum");
    ASSERT_TRUE(saveLumFile(root.get(), lum.c_str()));

    StringMessageOutput dump;
    // Loading with a message output collects a text dump of the records read.
    const RefCount<RootChunk> loaded(loadLumFile(lum.c_str(), &dump));
    ASSERT_TRUE(loaded);
    const std::string text = dump.text();
    for (const char* expected : {"5 bytes of unknown format data", "ovmname = 'Widget'", "name = 'box'",
                                 "sel = 'hidden'", "shader = 'alphatexture'", "Filename: textures/brick.tga",
                                 "hardness = 1", "speed = -1.5", "Imported ", "alice - OldTool 2.1 - Mon Jan 1: created"})
        EXPECT_NE(text.find(expected), std::string::npos) << "missing: " << expected;
}

TEST_F(SceneOvmImport, BoneBindGarbHoldsMaterialIdUntilResolved) {
    const RefCount<RootChunk> root = import(writeOvm("bones"));
    ASSERT_TRUE(root);
    MatChunk* boneMaterial = nullptr;
    // Keeps the last material whose shader is bone-bind.
    for (MatChunk* material = root->materials().first(); material; material = KidList<MatChunk>::nextOf(material))
        if (material->getStringAttr(tokShader) == tokBoneBind)
            boneMaterial = material;
    ASSERT_NE(boneMaterial, nullptr);
    const std::string id = boneMaterial->idText();
    ASSERT_EQ(id.substr(id.size() - 2), ".b");

    const NodeChunk* const node = root->nodes().first();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->faces().first(), nullptr);
    // Until resolve runs, the garb holds only the material's ID text and no material.
    const GarbChunk* const garb = node->faces().first()->garbs().first();
    ASSERT_NE(garb, nullptr);
    EXPECT_EQ(garb->material(), nullptr);
    EXPECT_EQ(garb->materialId(), id);

    root->resolve(root.get());
    EXPECT_EQ(garb->material(), boneMaterial);
}

TEST_F(SceneOvmImport, WeldingMergesWithinToleranceOnly) {
    const RefCount<RootChunk> root = import(writeOvm("mesh"));
    ASSERT_TRUE(root);
    NodeChunk* box = nullptr;
    for (NodeChunk* node = root->nodes().first(); node; node = KidList<NodeChunk>::nextOf(node))
        if (node->getStringAttr(tokName) == StringToken("box"))
            box = node;
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->faces().count(), 4) << "short face and face outside the list skipped";

    int32_t used = 0;
    // A vertex counts as used when at least one face locks it.
    for (int32_t i = 0; i < box->vertices()->vertexCount(); ++i)
        used += box->vertices()->vertex(i).faceLocks.empty() ? 0 : 1;
    EXPECT_EQ(used, 7) << "two copies merged, the vertex 2e-6 away kept";

    int32_t hard = 0;
    for (EdgeChunk* const edge : box->edges())
        hard += edge->getNumberAttr(tokHardness) == 1.0f ? 1 : 0;
    EXPECT_EQ(hard, 2) << "only seams closed by welding";
}

// The mesh under a dropped face goes with it; later steps of the import must
// not meet it freed.
TEST_F(SceneOvmImport, DroppedFaceTakesItsKidsAlong) {
    // The count is compared outside the scope, after the root and everything it owns have been
    // released.
    const int32_t before = Chunk::liveCount();
    {
        const RefCount<RootChunk> root = import(writeOvm("node_in_face"));
        ASSERT_TRUE(root);
        NodeChunk* const outer = root->nodes().first();
        ASSERT_NE(outer, nullptr);
        EXPECT_EQ(outer->getStringAttr(tokName), StringToken("outer"));
        EXPECT_EQ(outer->faces().count(), 1);
    }
    EXPECT_EQ(Chunk::liveCount(), before);
}

// Garbs inside the material they name do not hold it, or the two would
// never be freed.
TEST_F(SceneOvmImport, GarbsInsideTheirMaterialDoNotLeak) {
    const int32_t before = Chunk::liveCount();
    EXPECT_TRUE(import(writeOvm("garb_in_material")));
    EXPECT_EQ(Chunk::liveCount(), before);
}

TEST_F(SceneOvmImport, MalformedFilesFailWithoutLeaks) {
    const int32_t before = Chunk::liveCount();
    // Each malformed file must yield no root and leave no chunks behind.
    for (const char* scenario : {"truncated", "oversized", "overread", "hugeface", "deep_bad", "badmagic"}) {
        SCOPED_TRACE(scenario);
        EXPECT_FALSE(import(writeOvm(scenario)));
    }
    EXPECT_FALSE(import(dir.file("missing.ovm")));
    EXPECT_EQ(Chunk::liveCount(), before);
    // Runs after the failures, so a leak from one of them would already have shown above.
    EXPECT_TRUE(import(writeOvm("deep_ok"))) << "moderate nesting still reads";
    EXPECT_EQ(Chunk::liveCount(), before);
}

}  // namespace
