/*
 * Tests the LUM-file commands by running short scripts against scenes saved to a temporary folder.
 * Each test checks the exit status, the printed lines and the files written. The cases cover
 * counting, reading and deleting only visible chunks, and ForEachChunk's one-chunk passes. They
 * also cover fatal errors that stop a script before its next line, null files from non-fatal
 * loads, search paths and new files, saving, OVM import and tessellation names.
 */
#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace scenetest;

TEST(SceneLumScripts, CountGetAndDeleteReadTheVisibleChunks) {
    TempDir dir;
    RefCount<RootChunk> root = materialScene();
    // The first material, m1, gets weight 2.5, so GetNum inside the name=m1 filter reads it.
    root->materials().first()->setNumberAttr(StringToken("weight"), 2.5f, true);
    const std::string lum = save(dir, root, "mats.lum");
    // Inside the filter exactly one material is visible, as GetNum and GetString need, and a
    // missing attribute reads 0. Setting hidden to true through SetString hides all three
    // materials, while ROOT still counts 1.
    const Outcome outcome = runMalvor(dir, {
        "$lum = LoadLUM(\"" + lum + "\")",
        "$mats = CountChunks($lum, MAT)",
        "Filter($lum, MAT, \"name=m1\") {",
        "  $weight = GetNum($lum, MAT, weight)",
        "  $name = GetString($lum, MAT, name)",
        "  $absent = GetNum($lum, MAT, nothing)",
        "}",
        "SetString($lum, MAT, hidden, true)",
        "$after_hide = CountChunks($lum, MAT)",
        "$roots = CountChunks($lum, ROOT)",
    });
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    for (const char* line : {"$mats = 3\n", "$weight = 2.500000\n", "$name = m1\n", "$absent = 0.000000\n",
                             "$after_hide = 0\n", "$roots = 1\n"})
        EXPECT_TRUE(shows(outcome, line)) << line << "\n" << outcome.output;
}

TEST(SceneLumScripts, DeleteChunksReportsItsCount) {
    TempDir dir;
    const std::string lum = save(dir, nodeScene(), "nodes.lum");
    const std::string out = dir.path + "/left.lum";
    // No garb is visible in the node scene, so the first delete reports 0 with a plural ending.
    // Inside the filter only n2 is visible, and the message says "chunk" for 1.
    const Outcome outcome = runMalvor(dir, {
        "msg_DeleteChunks=v",
        "$lum = LoadLUM(\"" + lum + "\")",
        "DeleteChunks($lum, GARB)",
        "Filter($lum, NODE, \"name=n2\") { DeleteChunks($lum, NODE) }",
        "$left = CountChunks($lum, NODE)",
        "SaveLUM($lum, \"" + out + "\")",
    });
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(shows(outcome, "deleted 0 GARB chunks\n")) << outcome.output;
    EXPECT_TRUE(shows(outcome, "deleted 1 NODE chunk\n")) << outcome.output;
    EXPECT_TRUE(shows(outcome, "$left = 2\n")) << outcome.output;
    // The nodes the filter hid come back visible; the deleted one is gone.
    const RefCount<RootChunk> saved = load(out);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->nodes().count(), 2);
    for (NodeChunk* node = saved->nodes().first(); node; node = KidList<NodeChunk>::nextOf(node)) {
        EXPECT_NE(node->getStringAttr(tokName), StringToken("n2"));
        EXPECT_EQ(node->getStringAttr(tokHidden), tokEmpty);
    }
}

TEST(SceneLumScripts, DeletingAWornMaterialLeavesItsGarbsNamingIt) {
    TempDir dir;
    RefCount<RootChunk> root = materialScene();
    MatChunk* const worn = root->materials().first();
    // The material's id text is kept so the dump and the reloaded garb can be matched against it.
    const std::string id = worn->idText();
    NodeChunk* const node = meshNode("n1", square(0));
    root->addKid(node);
    auto* const garb = new GarbChunk;
    garb->setMaterial(worn);
    node->faces().first()->addKid(garb);
    const std::string lum = save(dir, root, "worn.lum");
    const std::string out = dir.path + "/left.lum";
    // The filter leaves only m1, the material the garb wears, for DeleteChunks to remove. DumpLUM
    // then prints the garb's material id.
    const Outcome outcome = runMalvor(dir, {
        "$lum = LoadLUM(\"" + lum + "\")",
        "Filter($lum, MAT, \"name=m1\") { DeleteChunks($lum, MAT) }",
        "DumpLUM($lum, chunks=[FACE, GARB], recurse=[NODE], tess=true)",
        "SaveLUM($lum, \"" + out + "\")",
    });
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(shows(outcome, "Material id: " + id + "\n")) << outcome.output;
    const RefCount<RootChunk> saved = load(out);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->materials().count(), 2);
    const GarbChunk* const kept = saved->nodes().first()->faces().first()->garbs().first();
    ASSERT_TRUE(kept);
    // After the reload the garb points at no material but still holds the deleted one's id.
    EXPECT_EQ(kept->material(), nullptr);
    EXPECT_EQ(kept->materialId(), id);
}

TEST(SceneLumScripts, ForEachChunkShowsOneChunkPerPass) {
    TempDir dir;
    const std::string lum = save(dir, nodeScene(), "nodes.lum");
    const Outcome outcome = runMalvor(dir, {
        "$lum = LoadLUM(\"" + lum + "\")",
        "ForEachChunk($lum, NODE) { $seen = CountChunks($lum, NODE) $which = GetString($lum, NODE, name) }",
        "$all = CountChunks($lum, NODE)",
    });
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    // Counts each place "$seen = 1" appears, searching again one character after each find. The
    // expected result is one per pass over the three nodes.
    size_t passes = 0;
    for (size_t at = outcome.output.find("$seen = 1\n"); at != std::string::npos;
         at = outcome.output.find("$seen = 1\n", at + 1))
        ++passes;
    EXPECT_EQ(passes, 3u) << outcome.output;
    for (const char* line : {"$which = n1\n", "$which = n2\n", "$which = n3\n", "$all = 3\n"})
        EXPECT_TRUE(shows(outcome, line)) << line << "\n" << outcome.output;
}

TEST(SceneLumScripts, ForEachChunkStopsAtAnErrorAndShowsEverything) {
    TempDir dir;
    const std::string lum = save(dir, nodeScene(), "nodes.lum");
    const std::string out = dir.path + "/out.lum";
    // fatal() stops the script during the first pass, after SaveLUM has written the scene as that
    // pass saw it.
    const Outcome outcome = runMalvor(dir, {
        "$lum = LoadLUM(\"" + lum + "\")",
        "ForEachChunk($lum, NODE) { SaveLUM($lum, \"" + out + "\") fatal(stop) }",
    });
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    // Saved during the first pass: only one node visible then.
    const RefCount<RootChunk> during = load(out);
    ASSERT_TRUE(during);
    int hidden = 0;
    for (NodeChunk* node = during->nodes().first(); node; node = KidList<NodeChunk>::nextOf(node))
        hidden += node->getStringAttr(tokHidden) == tokTrue ? 1 : 0;
    EXPECT_EQ(hidden, 2);
}

TEST(SceneLumScripts, ErrorsStopTheScriptWithTheirMessages) {
    TempDir dir;
    const std::string lum = save(dir, materialScene(), "mats.lum");
    const std::string load = "$lum = LoadLUM(\"" + lum + "\")";
    // Each case is a script line that must end the run with status 1 and the given message. Cases
    // include lowercase or mixed-case type names, types the command does not take, and GetNum or
    // GetString with other than one visible chunk. Bad paths and an unknown tessellation name are
    // covered too.
    const struct {
        std::string script;
        std::string shown;
    } cases[] = {
        {"CountChunks($lum, mat)", "<ARMAGEDDON>\tInvalid CountChunks chunk type\n"},
        {"CountChunks($lum, ATTR)", "chunkVisitor does not recognise ChunkVisitType 'ATTR'"},
        {"DeleteChunks($lum, Face)", "<ARMAGEDDON>\tInvalid DeleteChunks chunk type\n"},
        {"DeleteChunks($lum, ROOT)", "<ARMAGEDDON>\tDeleteChunks can't delete the ROOT chunk\n"},
        {"CreatePrimitive($lum, grid) DeleteChunks($lum, VERT)",
         "<ARMAGEDDON>\tDeleteChunks can't delete the VERT chunk of a node with faces\n"},
        {"ForEachChunk($lum, tex) { msg(inside) }", "<ARMAGEDDON>\tInvalid ForEachChunk type\n"},
        {"GetNum($lum, MAT, weight)", "<ARMAGEDDON>\tGetNum saw 3 MAT chunks\n"},
        {"GetString($lum, NODE, name)", "<ARMAGEDDON>\tGetString saw 0 NODE chunks\n"},
        {"SetNum($lum, mat, x, 1)", "<ARMAGEDDON>\tInvalid SetNum chunk type\n"},
        {"SetString($lum, ATTR, x, y)", "<ARMAGEDDON>\tInvalid SetString chunk type\n"},
        {"LoadLUM(\"" + dir.path + "/missing.lum\")", "Error loading LUM file " + std::string(dir.path)},
        {"LoadOVM(\"" + lum + "\")", "<ARMAGEDDON>\tError loading OVM file "},
        {"SaveLUM($lum, \"" + dir.path + "/no/such/folder/x.lum\")", "<ARMAGEDDON>\tError saving LUM file "},
        {"SetTesselation(\"6 Steps\")",
         "Unknown tesselation type '6 Steps': options are 'no tesselation', '2 steps', '3 steps', '4 steps', "
         "'5 steps', '6 steps', '8 steps', '12 steps', '16 steps'\n"},
    };
    for (const auto& c : cases) {
        // The trailing "$after = reached" must not print, which shows the error stopped the
        // script, and no ForEachChunk block may have printed "inside".
        const Outcome outcome = runMalvor(dir, {load, c.script, "$after = reached"});
        EXPECT_EQ(outcome.status, 1) << c.script << "\n" << outcome.output;
        EXPECT_TRUE(shows(outcome, c.shown)) << c.script << "\n" << outcome.output;
        EXPECT_FALSE(shows(outcome, "inside")) << c.script << "\n" << outcome.output;
        EXPECT_FALSE(shows(outcome, "$after")) << c.script << "\n" << outcome.output;
    }
}

TEST(SceneLumScripts, ANullLumFileIsAnErrorInEveryCommand) {
    TempDir dir;
    const std::string missing = dir.path + "/missing.lum";
    // Lists every scene command that takes a LUM file; each runs in its own script.
    const char* const calls[] = {
        "CountChunks($lum, MAT)", "DeleteChunks($lum, MAT)", "ForEachChunk($lum, MAT) { msg(inside) }",
        "GetNum($lum, MAT, x)", "GetString($lum, MAT, x)", "SaveLUM($lum, \"x.lum\")", "SetNum($lum, MAT, x, 1)",
        "SetString($lum, MAT, x, y)", "Filter($lum, MAT, x)", "FilterMatByTex($lum)", "FilterTexByMat($lum)",
        "FilterGarbByMat($lum)", "FilterGarbChannels($lum, [uv])", "FilterTexByAlpha($lum, [solid])",
        "FilterTexByType($lum, DXT1)", "AdjustGarbChannel($lum, [uv], scale=[2])", "CopyGarbChannel($lum, a, b)",
        "RemoveGarbChannel($lum, [a])", "CreatePrimitive($lum, cube)", "TransformVertices($lum)",
    };
    for (const char* call : calls) {
        // Both loads fail without a fatal error, so $lum holds a null file and no "Error loading"
        // line is printed. Each listed command must then stop with "no LUM file".
        const Outcome outcome = runMalvor(dir, {
            "$lum = LoadLUM(\"" + missing + "\", fatal_errors=false)",
            "$ovm = LoadOVM(\"" + missing + "\", fatal_errors=false)",
            call,
            "$after = reached",
        });
        EXPECT_EQ(outcome.status, 1) << call << "\n" << outcome.output;
        EXPECT_TRUE(shows(outcome, "<ARMAGEDDON>\tno LUM file\n")) << call << "\n" << outcome.output;
        EXPECT_FALSE(shows(outcome, "Error loading")) << call << "\n" << outcome.output;
        EXPECT_FALSE(shows(outcome, "$after")) << call << "\n" << outcome.output;
    }
}

TEST(SceneLumScripts, LoadLUMSearchesThePathThenCreatesNew) {
    TempDir dir;
    std::filesystem::create_directory(dir.path + "/b");
    save(dir, nodeScene(), "b/nodes.lum");
    // The file exists only in b/, so the LoadLUM messages show a/ tried first and b/ next.
    // create_new on a missing path gives an empty scene.
    const Outcome outcome = runMalvor(dir, {
        "msg_LoadLUM=v",
        "$lum = LoadLUM(nodes.lum, searchpath=[\"" + dir.path + "/a/\", \"" + dir.path + "/b/\"])",
        "$nodes = CountChunks($lum, NODE)",
        "$new = LoadLUM(\"" + dir.path + "/fresh.lum\", create_new=true)",
        "$none = CountChunks($new, NODE)",
    });
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(shows(outcome, "trying to load " + dir.path + "/a/nodes.lum\n")) << outcome.output;
    EXPECT_TRUE(shows(outcome, "trying to load " + dir.path + "/b/nodes.lum\n")) << outcome.output;
    EXPECT_TRUE(shows(outcome, "$nodes = 3\n")) << outcome.output;
    EXPECT_TRUE(shows(outcome, dir.path + "/fresh.lum not found: creating new file\n")) << outcome.output;
    EXPECT_TRUE(shows(outcome, "$none = 0\n")) << outcome.output;
    // No file appears at fresh.lum, since nothing saved it.
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/fresh.lum"));
}

TEST(SceneLumScripts, SaveLUMRoundTripsAndAFailedSaveKeepsTheOldFile) {
    TempDir dir;
    const std::string lum = save(dir, materialScene(), "mats.lum");
    const std::string copy = dir.path + "/copy.lum";
    // SetNum without a filter sets weight on all three materials, so m3 in the copy reads 4.
    const Outcome outcome = runMalvor(dir, {
        "$lum = LoadLUM(\"" + lum + "\")",
        "SetNum($lum, MAT, weight, 4)",
        "SaveLUM($lum, \"" + copy + "\")",
        "$again = LoadLUM(\"" + copy + "\")",
        "Filter($again, MAT, \"name=m3\") { $weight = GetNum($again, MAT, weight) }",
    });
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(shows(outcome, "$weight = 4.000000\n")) << outcome.output;
    const RefCount<RootChunk> saved = load(copy);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->materials().count(), 3);
    EXPECT_EQ(saved->filename(), copy);

    // A target that cannot be replaced: the error, and the old content stays.
    const std::string blocked = dir.path + "/blocked.lum";
    // A folder holding a file stands where the LUM file should go. The save must fail, leave the
    // folder and its file in place, and the source file must still load.
    std::filesystem::create_directory(blocked);
    std::ofstream(blocked + "/keep") << "kept";
    const Outcome failed = runMalvor(dir, {"$lum = LoadLUM(\"" + lum + "\")", "SaveLUM($lum, \"" + blocked + "\")"});
    EXPECT_EQ(failed.status, 1) << failed.output;
    EXPECT_TRUE(shows(failed, "<ARMAGEDDON>\tError saving LUM file " + blocked + "\n")) << failed.output;
    EXPECT_TRUE(std::filesystem::exists(blocked + "/keep"));
    EXPECT_TRUE(load(lum));
}

TEST(SceneLumScripts, LoadOVMImportsALegacyModel) {
    TempDir dir;
    const std::string ovm = dir.path + "/mesh.ovm";
    // A Python script writes the OVM test model to mesh.ovm.
    const Outcome written = malvortest::runProgram(
        VESK_PYTHON, {VESK_TESTDATA_DIR "/ovm/ovm_writer.py", "mesh", ovm}, dir);
    ASSERT_EQ(written.status, 0) << written.output;
    const std::string out = dir.path + "/mesh.lum";
    const Outcome outcome = runMalvor(dir, {
        "$lum = LoadOVM(\"" + ovm + "\")",
        "$nodes = CountChunks($lum, NODE)",
        "SaveLUM($lum, \"" + out + "\")",
    });
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    // The import must give a nonzero node count, both in the output and in the LUM file saved from
    // it.
    EXPECT_FALSE(shows(outcome, "$nodes = 0\n")) << outcome.output;
    const RefCount<RootChunk> saved = load(out);
    ASSERT_TRUE(saved);
    EXPECT_GT(saved->nodes().count(), 0);
}

TEST(SceneLumScripts, TesselationIsReadAndSelectedByName) {
    TempDir dir;
    // Tessellation starts at "no tesselation", and SetTesselation takes the lowercase option name;
    // "6 Steps" is rejected in the error cases.
    const Outcome outcome = runMalvor(dir, {
        "$before = GetTesselation()",
        "SetTesselation(\"6 steps\")",
        "$after = GetTesselation()",
    });
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(shows(outcome, "$before = no tesselation\n")) << outcome.output;
    EXPECT_TRUE(shows(outcome, "$after = 6 steps\n")) << outcome.output;
}

}  // namespace
