/*
 * Tests saving and loading LUM scene files end to end. A hand-built scene covering most chunk
 * kinds is saved and then checked by a separate Python reader of the format. It is also saved and
 * reloaded, and the trees are compared through their dumps, attributes and kids. Two successive
 * saves are compared byte for byte. Further tests stream a large save, check which ids a load
 * generates, and check that unused vertices are dropped. The fixture pins the scene clock and user
 * so that log entries and generated ids come out the same on every run.
 */
#include "SceneTestUtil.h"

#include "scene/chunks/AnimChunk.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/chunks/FileChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/model/IdChunk.h"
#include "scene/chunks/LogChunk.h"
#include "scene/lum/LumFile.h"
#include "scene/chunks/MatChunk.h"
#include "scene/base/MessageOutput.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/model/RootChunk.h"
#include "scene/base/SceneEnvironment.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/chunks/ToolChunk.h"
#include "scene/model/UnknownChunk.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/VertChunk.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

class SceneLumFile : public ::testing::Test {
protected:
    // Fixed clock and user values make log entries and generated ids predictable; the ids test
    // looks for this clock value as an id prefix.
    void SetUp() override {
        setSceneClock([] { return 1000000000; });
        setSceneUser([] { return std::string("tester"); });
    }
    // Empty functions reset both hooks so later tests do not inherit the fixed values.
    void TearDown() override {
        setSceneClock({});
        setSceneUser({});
    }
    SceneTempDir dir;
};

// ROOT with attributes, MAT with TBOX, TEX, FILE, nested TOOLs, NODE with
// transform and ANIM, and a chunk of an unknown tag.
RefCount<RootChunk> buildScene() {
    RefCount<RootChunk> root(new RootChunk);
    root->setStringAttr(tokName, StringToken("scene one"), true);
    root->setNumberAttr(StringToken("scale"), 2.5f, true);

    auto* const texture = new TexChunk;
    texture->setFilename("textures/grid.tga");
    texture->setStringAttr(tokFilter, tokLinear, true);
    root->addKid(texture);

    auto* const material = new MatChunk;
    material->setStringAttr(tokShader, StringToken("detail"), true);
    auto* const box = new TBoxChunk;
    box->setRect(0.25f, 0.0f, 0.75f, 0.5f);
    box->setTexture(texture);
    material->addKid(box);
    root->addKid(material);

    auto* const file = new FileChunk;
    file->setFilename("graphics|nested.lum");
    root->addKid(file);

    // With true as the second argument the lookup yields a path of two TOOLs. The walker's
    // expected output shows them saved as nested TOOL records, the inner one holding an ATTR.
    ToolChunk* const inner = root->findTool({"editor", "view"}, true);
    inner->setVariable("zoom", "3");
    inner->setVariable("mode", "faces");
    inner->setStringAttr(StringToken("tesselation"), StringToken("grid"), true);

    auto* const node = new NodeChunk;
    node->setTransform(Tallix::cMatrix43(1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30));
    auto* const anim = new AnimChunk;
    anim->setFrames({Tallix::cMatrix43::identity, Tallix::cMatrix43(2, 0, 0, 0, 2, 0, 0, 0, 2, 1, 2, 3)});
    node->addKid(anim);
    root->addKid(node);

    // The walker's expected output lists this chunk as an XYZW record, so it is saved under its
    // own tag.
    auto* const unknown = new UnknownChunk(makeChunkTag("XYZW"));
    unknown->setData({1, 2, 3, 4, 5});
    root->addKid(unknown);
    return root;
}

// Independent reader of the format: header, total size, record sizes and
// the reversed tag bytes.
const char* const lumWalker = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[0:4] == b'LUM\n', 'magic'
assert data[4:8] == b'001\n', 'version'
revision, total = struct.unpack_from('<ii', data, 8)
assert total == len(data), 'total size %d != %d' % (total, len(data))
tags = []
def walk(pos, depth):
    raw = data[pos:pos + 4]
    tag, kids, size = struct.unpack_from('<iii', data, pos)
    name = bytes(reversed(raw)).lstrip(b'\0').split(b'\0')[0].decode()
    assert struct.pack('>i', tag).lstrip(b'\0') == name.encode(), 'tag bytes'
    assert size >= 0 and pos + 12 + size <= len(data), 'record size'
    tags.append('  ' * depth + name)
    pos += 12 + size
    for _ in range(kids):
        pos = walk(pos, depth + 1)
    return pos
end = walk(16, 0)
assert end == len(data), 'trailing bytes'
print('revision', revision)
print('\n'.join(tags))
)PY";

// Writes the walker script into the temp dir and runs it on the given file with the configured
// Python. Any failed assert gives a nonzero status, reported along with the script's output. On
// success the output is the revision line followed by the indented tag list.
std::string runWalker(const SceneTempDir& dir, const std::string& lum) {
    const std::string script = dir.file("walker.py");
    std::ofstream(script) << lumWalker;
    std::string output;
    const int status = runCommand(std::string(VESK_PYTHON) + " " + script + " " + lum, output);
    EXPECT_EQ(status, 0) << output;
    return output;
}

TEST_F(SceneLumFile, SavedTreeParsesWithIndependentWalker) {
    RefCount<RootChunk> root = buildScene();
    const std::string path = dir.file("scene.lum");
    ASSERT_TRUE(saveLumFile(root.get(), path.c_str()));
    EXPECT_EQ(root->revision(), 1);

    // Records come out in the saver's order, not the order buildScene added them. The save also
    // adds a LOG record, plus ID records under ROOT, FILE, NODE, MAT and TEX. TBOX, ANIM and the
    // TOOLs get no ID record.
    const std::string expected =
        "revision 1\n"
        "ROOT\n"
        "  ATTR\n"
        "  XYZW\n"
        "  FILE\n"
        "    ID\n"
        "  NODE\n"
        "    ANIM\n"
        "    ID\n"
        "  MAT\n"
        "    ATTR\n"
        "    TBOX\n"
        "    ID\n"
        "  TEX\n"
        "    ATTR\n"
        "    ID\n"
        "  TOOL\n"
        "    TOOL\n"
        "      ATTR\n"
        "  LOG\n"
        "  ID\n";
    EXPECT_EQ(runWalker(dir, path), expected);
}

// Trees compare by their records: the tag, the saved payload bytes and kids.
std::string describeTree(Chunk* chunk) {
    // The dump text comes first, then string and number attributes as name=value;, then each kid
    // recursively. Everything is wrapped in the tag name and braces, so the nesting is part of the
    // string.
    StringMessageOutput out;
    chunk->dump(out);
    std::string text = chunkTagName(chunk->tag()) + "{" + out.text();
    for (const auto& [name, value] : *chunk->stringAttributes())
        text += StringToken::textOf(name) + "=" + StringToken::textOf(value) + ";";
    for (const auto& [name, value] : *chunk->numberAttributes())
        text += StringToken::textOf(name) + "=" + std::to_string(value) + ";";
    ChunkVector kids;
    chunk->getKids(kids);
    for (const auto& kid : kids)
        text += describeTree(kid.get());
    return text + "}";
}

// Frames whose every float tells the node and frame it belongs to.
std::vector<Tallix::cMatrix43> numberedFrames(int node, int count) {
    // Each value is node * 100000 + frame + (3 * row + column) / 16. For example, node 2, frame 5,
    // row 1, column 2 gives 200005 + 5/16 = 200005.3125.
    std::vector<Tallix::cMatrix43> frames(static_cast<size_t>(count));
    for (int f = 0; f < count; ++f)
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                frames[size_t(f)][row][column] = float(node * 100000 + f) + float(3 * row + column) / 16.0f;
    return frames;
}

// A save of several MiB goes to the file while it is written: its records,
// sizes patched after their payloads, and payloads come out whole.
TEST_F(SceneLumFile, ALargeSaveStreamedToTheFileParsesAndLoadsBack) {
    constexpr int nodeCount = 60;
    RefCount<RootChunk> root(new RootChunk);
    std::string expected = "revision 1\nROOT\n";
    // Frame counts run from 1 to 5000. For i = 1 the count is 1 + 7919 % 5000 = 2920; for i = 2 it
    // is 1 + 15838 % 5000 = 839.
    for (int i = 0; i < nodeCount; ++i) {
        auto* const node = new NodeChunk;
        node->setStringAttr(tokName, StringToken("outer" + std::to_string(i)), true);
        auto* const inner = new NodeChunk;
        auto* const anim = new AnimChunk;
        // Uneven payloads, so record sizes land on every part of a block.
        anim->setFrames(numberedFrames(i, 1 + (i * 7919) % 5000));
        inner->addKid(anim);
        node->addKid(inner);
        root->addKid(node);
        expected += "  NODE\n    ATTR\n    NODE\n      ANIM\n      ID\n    ID\n";
    }
    expected += "  LOG\n  ID\n";
    const std::string path = dir.file("large.lum");
    ASSERT_TRUE(saveLumFile(root.get(), path.c_str()));
    // 6u << 20 bytes is 6 MiB.
    EXPECT_GT(readBytes(path).size(), 6u << 20);
    EXPECT_EQ(runWalker(dir, path), expected);

    RefCount<RootChunk> loaded(loadLumFile(path.c_str()));
    ASSERT_TRUE(loaded);
    int checked = 0;
    // checked advances in the loop step, so it is the outer node's position in load order. That
    // position matches the i the node was built with, which lets numberedFrames rebuild that
    // node's frames for a bitwise memcmp.
    for (NodeChunk* node = loaded->nodes().first(); node; node = KidList<NodeChunk>::nextOf(node), ++checked) {
        const NodeChunk* const inner = node->nodes().first();
        ASSERT_TRUE(inner && inner->anim());
        const std::vector<Tallix::cMatrix43>& frames = inner->anim()->frames();
        const std::vector<Tallix::cMatrix43> saved = numberedFrames(checked, 1 + (checked * 7919) % 5000);
        ASSERT_EQ(frames.size(), saved.size());
        EXPECT_EQ(std::memcmp(frames.data(), saved.data(), saved.size() * sizeof saved[0]), 0) << checked;
    }
    EXPECT_EQ(checked, nodeCount);
}

TEST_F(SceneLumFile, LoadSaveLoadKeepsTreeAndDiffersOnlyInRevisionAndLog) {
    RefCount<RootChunk> built = buildScene();
    const std::string first = dir.file("first.lum");
    const std::string second = dir.file("second.lum");
    // The third argument is the name the save records in the log, so both saves log "Saved
    // doc.lum" rather than the temp path.
    ASSERT_TRUE(saveLumFile(built.get(), first.c_str(), "doc.lum"));

    RefCount<RootChunk> loaded(loadLumFile(first.c_str()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->revision(), 1);
    ASSERT_TRUE(loaded->textures().first());
    ASSERT_TRUE(loaded->materials().first());
    const auto& boxes = loaded->materials().first()->textureBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->texture(), loaded->textures().first());
    ASSERT_TRUE(saveLumFile(loaded.get(), second.c_str(), "doc.lum"));
    // Each save raises the revision of the tree it saves. The first save gave 1, which was read
    // back on load; this second save gives 2.
    EXPECT_EQ(loaded->revision(), 2);

    RefCount<RootChunk> reloaded(loadLumFile(second.c_str()));
    ASSERT_TRUE(reloaded);
    // The log gained "Loaded <first>" and "Saved doc.lum"; nothing else changed.
    const auto& before = loaded->logKid()->entries();
    const auto& after = reloaded->logKid()->entries();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0].text, "Saved doc.lum");
    EXPECT_EQ(after[1].text, "Loaded " + first);
    EXPECT_EQ(after[2].text, "Saved doc.lum");
    EXPECT_EQ(after[3].text, "Loaded " + second);
    EXPECT_EQ(after[1].user, "tester");
    EXPECT_EQ(after[1].tool, "unknown tool");
    // The loaded tree's log holds 3 entries: the first save, its own load, and the second save,
    // which was appended to this in-memory log. The reload adds its own load as the fourth.
    EXPECT_EQ(before.size(), 3u);

    // Logs, revision and filename are what the two loads differ in. Removing or aligning them
    // leaves only the tree content to compare.
    reloaded->removeKid(reloaded->logKid());
    loaded->removeKid(loaded->logKid());
    reloaded->setRevision(loaded->revision());
    reloaded->setFilename(loaded->filename());
    EXPECT_EQ(describeTree(reloaded.get()), describeTree(loaded.get()));

    const auto bytes1 = readBytes(first);
    auto bytes2 = readBytes(second);
    // Each entry adds 4 + 6 + 1 + 12 + 1 + 1 = 25 bytes plus its text length. The two new entries
    // must account for the whole size difference.
    const auto entrySize = [](const std::string& text) { return 4 + 6 + 1 + 12 + 1 + text.size() + 1; };
    EXPECT_EQ(bytes2.size(), bytes1.size() + entrySize("Loaded " + first) + entrySize("Saved doc.lum"));
    // Byte 8 is the low byte of the little-endian revision, which the walker reads at offset 8.
    EXPECT_EQ(bytes1[8], 1);
    EXPECT_EQ(bytes2[8], 2);
    // Up to the LOG record both files agree byte for byte, but for revision and size.
    bytes2[8] = bytes1[8];
    // Tags are stored with their bytes reversed, as the walker reads them, so the LOG record shows
    // up as "GOL" in the raw bytes.
    const std::string logTag = "GOL";
    const auto logAt = std::search(bytes1.begin(), bytes1.end(), logTag.begin(), logTag.end()) - bytes1.begin();
    ASSERT_GT(logAt, 16);
    EXPECT_TRUE(std::equal(bytes1.begin() + 16, bytes1.begin() + logAt, bytes2.begin() + 16));
}

// Runs make_variants.py to write the named variant into the temp dir, expects exit status 0, and
// returns the path.
std::string writeVariant(const SceneTempDir& dir, const std::string& variant) {
    const std::string path = dir.file(variant + ".lum");
    std::string output;
    EXPECT_EQ(runCommand(std::string(VESK_PYTHON) + " " + VESK_TESTDATA_DIR + "/scene/make_variants.py " + variant + " " +
                             path,
                         output),
              0)
        << output;
    return path;
}

// Loading leaves empty ids alone; a lookup generates those it passes on its
// way to the first match, and no others.
TEST_F(SceneLumFile, LoadingGeneratesOnlyTheIdsALookupPasses) {
    // The first material was passed by the GARB's lookup, so it received a generated id starting
    // with the fixed clock value. The second, holding "5.0", is the match. The third lies after
    // the match and keeps its empty id.
    RefCount<RootChunk> root(loadLumFile(writeVariant(dir, "ids").c_str()));
    ASSERT_TRUE(root);
    std::vector<std::string> ids;
    for (MatChunk* material = root->materials().first(); material; material = KidList<MatChunk>::nextOf(material))
        ids.push_back(material->idChunk()->heldText());
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0].rfind("1000000000.", 0), 0u) << "passed by the GARB's lookup: " << ids[0];
    EXPECT_EQ(ids[1], "5.0");
    EXPECT_EQ(ids[2], "") << "after the match";
    EXPECT_EQ(root->textures().first()->idChunk()->heldText(), "") << "nothing looks textures up";

    // The GARB resolves to the second material, the one whose id is "5.0".
    const GarbChunk* const garb = root->nodes().first()->faces().first()->garbs().first();
    ASSERT_TRUE(garb);
    EXPECT_EQ(garb->material(), KidList<MatChunk>::nextOf(root->materials().first()));
}

// Every scene we write loads back to the same tree.
TEST_F(SceneLumFile, SavedFilesLoadBackToTheSameTree) {
    const std::string built = dir.file("built.lum");
    ASSERT_TRUE(saveLumFile(buildScene().get(), built.c_str()));
    // Sources are the checked-in fixture, two generated variants and a file saved from buildScene.
    const std::string sources[] = {std::string(VESK_TESTDATA_DIR) + "/scene/fixture.lum", writeVariant(dir, "ids"),
                                   writeVariant(dir, "faces"), built};
    // Every pass overwrites the same saved.lum. Log, revision and filename are cleared on both
    // trees, since each save and load changes them.
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        RefCount<RootChunk> loaded(loadLumFile(source.c_str()));
        ASSERT_TRUE(loaded);
        const std::string saved = dir.file("saved.lum");
        ASSERT_TRUE(saveLumFile(loaded.get(), saved.c_str()));
        RefCount<RootChunk> reloaded(loadLumFile(saved.c_str()));
        ASSERT_TRUE(reloaded);
        for (RootChunk* root : {loaded.get(), reloaded.get()}) {
            root->removeKid(root->logKid());
            root->setRevision(0);
            root->setFilename("");
        }
        EXPECT_EQ(describeTree(reloaded.get()), describeTree(loaded.get()));
    }
}

TEST_F(SceneLumFile, UnusedVerticesAreDroppedAndFaceIndicesRenumbered) {
    RefCount<RootChunk> root(new RootChunk);
    auto* const node = new NodeChunk;
    root->addKid(node);
    auto* const verts = new VertChunk;
    for (int i = 0; i < 4; ++i)
        verts->addVertex(Tallix::cVector3(static_cast<float>(i), 0.0f, 0.0f));
    node->addKid(verts);
    auto* const face = new FaceChunk;
    // Indices 0, 1 and 3 leave vertex 2 unused.
    const int32_t indices[] = {0, 1, 3};
    node->addKid(face);
    ASSERT_TRUE(face->setVertices(1, 1, 1, 0, 0, indices));
    EXPECT_EQ(face->attachState(), FaceChunk::Attached);

    const std::string path = dir.file("mesh.lum");
    ASSERT_TRUE(saveLumFile(root.get(), path.c_str()));
    RefCount<RootChunk> loaded(loadLumFile(path.c_str()));
    ASSERT_TRUE(loaded);
    NodeChunk* const loadedNode = loaded->nodes().first();
    ASSERT_TRUE(loadedNode && loadedNode->vertices());
    // Dropping vertex 2 leaves three vertices. The old vertex 3 (x = 3) moves to index 2, so the
    // face's third index is renumbered from 3 to 2.
    EXPECT_EQ(loadedNode->vertices()->vertexCount(), 3);
    EXPECT_EQ(loadedNode->vertices()->vertex(2).position.x, 3.0f);
    FaceChunk* const loadedFace = loadedNode->faces().first();
    ASSERT_TRUE(loadedFace);
    EXPECT_EQ(loadedFace->attachState(), FaceChunk::Attached);
    EXPECT_EQ(loadedFace->index(2), 2);
    // The moved vertex keeps one face lock, from the one face that uses it.
    EXPECT_EQ(loadedNode->vertices()->vertex(2).faceLocks.size(), 1u);
}

}  // namespace
