/*
 * Tests the chunk visitor and kid walks over a scene tree built in code. buildScene puts
 * materials, textures, files, tools and nested mesh nodes under a root, some of them hidden
 * through the hidden attribute. visit runs chunkVisitor for one type word, with a Recorder
 * collecting names in visit order. Other tests delete chunks from inside the handler, capture how
 * unknown type words are reported through a debug hook, and check that forEachKid picks the next
 * kid before calling its handler.
 */
#include "scene/chunks/AnimChunk.h"
#include "scene/model/ChunkVisitor.h"
#include "scene/model/FilteredIterator.h"
#include "scene/model/IdChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/VertChunk.h"

#include "Core/Debug.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Tallix::cVector3;

// The default conditions for these tests; the cases below show they skip hidden chunks and
// everything beneath a hidden node.
const VisitConditions& visible = visitConditionTable[0];

// A function-local static keeps the captured lines where the plain-function hook can reach them.
std::vector<std::string>& debugLines() {
    static std::vector<std::string> lines;
    return lines;
}

// Debug hook installed while reports are checked; it records every line.
bool captureDebug(const char*, const char* text) {
    debugLines().push_back(text);
    return false;
}

// Records what it sees by name (the "name" attribute, else the tag).
struct Recorder {
    std::vector<std::string> seen;
    // Falls back to the tag name for unnamed chunks such as edges, vertex lists and animations.
    void see(Chunk* chunk) {
        const std::string name = chunk->getStringAttr(tokName).text();
        seen.push_back(name.empty() ? chunkTagName(chunk->tag()) : name);
    }
    // Records first, so the name is read while the chunk is still in the tree.
    void remove(Chunk* chunk) {
        see(chunk);
        removeChunkFromParent(chunk);
    }
};

template <class T>
T* named(T* chunk, const char* name) {
    chunk->setStringAttr(tokName, StringToken(name), true);
    return chunk;
}

template <class T>
T* hidden(T* chunk) {
    chunk->setStringAttr(tokHidden, tokTrue, true);
    return chunk;
}

IdChunk* idOf(const char* text) {
    auto* const id = new IdChunk;
    id->setIdText(text);
    return id;
}

// The face {2,3,0} gives each mesh node three edges, one vertex list, one garb, one animation and
// one file.
NodeChunk* meshNode(const char* name, const char* id) {
    auto* const node = named(new NodeChunk, name);
    auto* const verts = new VertChunk;
    node->addKid(verts);
    for (int i = 0; i < 4; ++i)
        verts->addVertex(cVector3{static_cast<float>(i), static_cast<float>(i * i), 0.0f});
    auto* const face = named(new FaceChunk, (std::string(name) + ".face").c_str());
    const int32_t indices[] = {2, 3, 0};
    face->setVertices(1, 1, 1, 0, 0, indices);
    face->addKid(idOf((std::string(id) + ".face").c_str()));
    face->addKid(named(new GarbChunk, (std::string(name) + ".garb").c_str()));
    node->addKid(face);
    node->addKid(new AnimChunk);
    node->addKid(idOf(id));
    auto* const file = named(new FileChunk, (std::string(name) + ".file").c_str());
    file->addKid(idOf((std::string(id) + ".file").c_str()));
    node->addKid(file);
    return node;
}

// root: MAT m1 (TBOX a, hidden b, c), hidden MAT m2 (TBOX d), TEX t, FILE f,
// NODE top1 > (NODE deep1, hidden NODE deep2 > NODE deeper), hidden NODE top2, TOOL tools.
RefCount<RootChunk> buildScene() {
    RefCount<RootChunk> root(new RootChunk);
    root->addKid(idOf("root"));
    auto* const m1 = named(new MatChunk, "m1");
    m1->addKid(named(new TBoxChunk, "a"));
    m1->addKid(hidden(named(new TBoxChunk, "b")));
    m1->addKid(named(new TBoxChunk, "c"));
    m1->addKid(idOf("m1"));
    root->addKid(m1);
    auto* const m2 = hidden(named(new MatChunk, "m2"));
    m2->addKid(named(new TBoxChunk, "d"));
    root->addKid(m2);
    auto* const tex = named(new TexChunk, "t");
    tex->addKid(idOf("t"));
    root->addKid(tex);
    auto* const file = named(new FileChunk, "f");
    file->addKid(idOf("f"));
    root->addKid(file);

    NodeChunk* const top1 = meshNode("top1", "n1");
    // deep2 is hidden but holds deeper, so tests can tell a skipped subtree apart from a single
    // skipped chunk.
    NodeChunk* const deep2 = hidden(meshNode("deep2", "n3"));
    deep2->addKid(meshNode("deeper", "n4"));
    top1->addKid(meshNode("deep1", "n2"));
    top1->addKid(deep2);
    // A texture placed under a node, which the TEX visit does not report.
    top1->addKid(named(new TexChunk, "stray"));
    root->addKid(top1);
    root->addKid(hidden(meshNode("top2", "n5")));

    auto* const tool = named(new ToolChunk, "tool1");
    tool->addKid(named(new ToolChunk, "tool2"));
    root->addKid(tool);
    return root;
}

// A recognised word must pass check(); the unknown-word test covers the failing case.
std::vector<std::string> visit(RootChunk* root, const char* type, const VisitConditions& conditions = visible) {
    Recorder recorder;
    ChunkVisitType visitType(type);
    chunkVisitor(root, &recorder, &Recorder::see, visitType, conditions);
    EXPECT_TRUE(visitType.check()) << type;
    return recorder.seen;
}

using Names = std::vector<std::string>;

TEST(MeshVisitor, VisitsEachTypeInOrderAndNothingBelowHiddenNodes) {
    RefCount<RootChunk> root = buildScene();
    // Hidden b, hidden m2 with its d, the hidden nodes with their contents, and the stray texture
    // under top1 are all absent; each visible mesh node gives three edges.
    const std::map<std::string, Names> expected = {
        {"ROOT", {"ROOT"}},
        {"MAT", {"m1"}},
        {"TBOX", {"a", "c"}},
        {"TEX", {"t"}},
        {"FILE", {"f", "top1.file", "deep1.file"}},
        {"NODE", {"top1", "deep1"}},
        {"FACE", {"top1.face", "deep1.face"}},
        {"GARB", {"top1.garb", "deep1.garb"}},
        {"EDGE", {"EDGE", "EDGE", "EDGE", "EDGE", "EDGE", "EDGE"}},
        {"VERT", {"VERT", "VERT"}},
        {"ANIM", {"ANIM", "ANIM"}},
        {"TOOL", {"tool1", "tool2"}},
        {"LOG", {}},
    };
    for (const auto& [type, names] : expected)
        EXPECT_EQ(visit(root.get(), type.c_str()), names) << type;

    // IDs: root, materials, textures, faces, files, nodes.
    Names ids;
    visitChunks<IdChunk>(root.get(), [&](IdChunk* id) { ids.push_back(id->heldText()); }, visible);
    EXPECT_EQ(ids, (Names{"root", "m1", "t", "n1.face", "n2.face", "f", "n1.file", "n2.file", "n1", "n2"}));

    // Hiding the root hides everything under the default conditions, and accepting all three
    // conditions brings the root back.
    root->setStringAttr(tokHidden, tokTrue, true);
    EXPECT_TRUE(visit(root.get(), "ROOT").empty());
    EXPECT_EQ(visit(root.get(), "ROOT", VisitConditions{&acceptAllCondition, &acceptAllCondition, &acceptAllCondition}),
              Names{"ROOT"});
}

TEST(MeshVisitor, NodeVisitTestsDeeperNodesByParentAndPath) {
    RefCount<RootChunk> root = buildScene();
    // Kids must be visible, parents and paths may be anything: the hidden deep2 is
    // not visited but its kid is.
    const VisitConditions kidsOnly{&notHiddenCondition, &acceptAllCondition, &acceptAllCondition};
    // deeper is reached through its hidden parent deep2, while top2 is itself hidden and left out.
    EXPECT_EQ(visit(root.get(), "NODE", kidsOnly), (Names{"top1", "deep1", "deeper"}));
    // Faces are not hidden themselves, so every node's face appears, depth first, with deeper's
    // after deep2's.
    EXPECT_EQ(visit(root.get(), "FACE", kidsOnly), (Names{"top1.face", "deep1.face", "deep2.face", "deeper.face", "top2.face"}));
}

TEST(MeshVisitor, EdgesComeInDescriptionOrder) {
    RefCount<RootChunk> root(new RootChunk);
    auto* const node = new NodeChunk;
    root->addKid(node);
    auto* const verts = new VertChunk;
    node->addKid(verts);
    for (int i = 0; i < 6; ++i)
        verts->addVertex(cVector3{static_cast<float>(i), 0.0f, 0.0f});
    auto* const face = new FaceChunk;
    // Face {5,1,3} has edges stored smaller end first as (1,5), (1,3) and (3,5), and the visit
    // returns them sorted by their ends.
    const int32_t indices[] = {5, 1, 3};
    face->setVertices(1, 1, 1, 0, 0, indices);
    node->addKid(face);
    std::vector<std::pair<int32_t, int32_t>> order;
    visitChunks<EdgeChunk>(root.get(), [&](EdgeChunk* e) { order.emplace_back(e->indices[0], e->indices[1]); }, visible);
    EXPECT_EQ(order, (std::vector<std::pair<int32_t, int32_t>>{{1, 3}, {1, 5}, {3, 5}}));

    // edge(1) runs from corner 1 to corner 2, that is 1 to 3, so hiding it leaves (1,5) and (3,5)
    // for the filtered iterator.
    face->edge(1)->setStringAttr(tokHidden, tokTrue, true);
    std::vector<int32_t> firsts;
    for (FilteredSetIterator<EdgeIndex> it(node->edges(), notHiddenCondition); it; ++it)
        firsts.push_back(it->indices[0]);
    EXPECT_EQ(firsts, (std::vector<int32_t>{1, 3}));
}

TEST(MeshVisitor, DeletingInOneWalkRemovesEveryVisibleChunkOnce) {
    RefCount<RootChunk> root = buildScene();
    MatChunk* const m1 = root->materials().first();
    Recorder deleter;
    ChunkVisitType tboxes("TBOX");
    // Removing inside the walk must neither skip nor repeat a sibling: a and c go, and hidden b
    // stays.
    chunkVisitor(root.get(), &deleter, &Recorder::remove, tboxes, visible);
    EXPECT_EQ(deleter.seen, (Names{"a", "c"}));
    ASSERT_EQ(m1->textureBoxes().size(), 1u);
    EXPECT_EQ(m1->textureBoxes()[0]->getStringAttr(tokName).text(), "b");

    Recorder nodes;
    ChunkVisitType nodeType("NODE");
    // Removing top1 takes deep1 with it, so only top1 is seen and hidden top2 remains.
    chunkVisitor(root.get(), &nodes, &Recorder::remove, nodeType, visible);
    EXPECT_EQ(nodes.seen, (Names{"top1"}));
    ASSERT_EQ(root->nodes().count(), 1);
    EXPECT_EQ(root->nodes().first()->getStringAttr(tokName).text(), "top2");

    // Every edge of a node in one walk; each face loses its edges.
    RefCount<RootChunk> other = buildScene();
    Recorder edges;
    ChunkVisitType edgeType("EDGE");
    // Removing the edges leaves faces attached but without edge chunks, and vertex 2 keeps its
    // single face lock.
    chunkVisitor(other.get(), &edges, &Recorder::remove, edgeType, visible);
    EXPECT_EQ(edges.seen.size(), 6u);
    FaceChunk* const face = other->nodes().first()->faces().first();
    EXPECT_EQ(face->attachState(), FaceChunk::Attached);
    EXPECT_EQ(face->edge(0), nullptr);
    EXPECT_EQ(other->nodes().first()->vertices()->vertex(2).faceLocks.size(), 1u);

    // The root has no parent: removing it is skipped.
    Recorder rootRemover;
    ChunkVisitType rootType("ROOT");
    chunkVisitor(other.get(), &rootRemover, &Recorder::remove, rootType, visible);
    // The handler still sees the root, but removing it does nothing, so the materials are still
    // there.
    EXPECT_EQ(rootRemover.seen, Names{"ROOT"});
    EXPECT_EQ(visit(other.get(), "MAT"), Names{"m1"});
}

TEST(MeshVisitor, UnrecognisedWordsVisitNothingAndReportOnce) {
    RefCount<RootChunk> root = buildScene();
    const Core::DebugOutputHook previous = Core::setDebugOutputHook(&captureDebug);
    // Matching is exact and case-sensitive: lower and mixed case, a trailing space, a prefix and
    // the empty word all fail.
    for (const char* word : {"ATTR", "node", "Node", "NODE ", "NOD", ""}) {
        debugLines().clear();
        Recorder recorder;
        {
            ChunkVisitType type(word);
            chunkVisitor(root.get(), &recorder, &Recorder::see, type, visible);
            EXPECT_FALSE(type.check()) << word;
        }
        EXPECT_TRUE(recorder.seen.empty()) << word;
        ASSERT_EQ(debugLines().size(), 1u) << word;
        EXPECT_EQ(debugLines()[0], "chunkVisitor does not recognise ChunkVisitType '" + std::string(word) + "'\n");
    }
    // Reported by the destructor when nobody checks.
    debugLines().clear();
    { ChunkVisitType type("TEXT"); }
    EXPECT_EQ(debugLines().size(), 1u);

    // A null root is refused before anything is visited.
    debugLines().clear();
    Recorder recorder;
    ChunkVisitType type("NODE");
    chunkVisitor(nullptr, &recorder, &Recorder::see, type, visible);
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(debugLines().size(), 1u);
    // Restores the previous hook for later tests.
    Core::setDebugOutputHook(previous);
}

TEST(MeshKidWalk, NextKidIsChosenBeforeTheHandlerRuns) {
    RefCount<RootChunk> root(new RootChunk);
    for (const char* name : {"a", "b", "c", "d"})
        root->addKid(named(new TexChunk, name));
    // c is the third texture, reached by following kidLinks twice from a.
    TexChunk* const c = root->textures().main().first()->kidLinks.next->kidLinks.next.get();
    Names seen;
    // The handler for a hides b and c. b was already chosen as next and is still visited, while c
    // is tested when reached and skipped.
    forEachKid<TexChunk>(root.get(), [&](TexChunk* tex) {
        seen.push_back(tex->getStringAttr(tokName).text());
        // Hiding the next one does not stop its visit; the one after is tested when reached.
        if (tex->getStringAttr(tokName).text() == "a") {
            tex->kidLinks.next->setStringAttr(tokHidden, tokTrue, true);
            c->setStringAttr(tokHidden, tokTrue, true);
        }
    }, notHiddenCondition);
    EXPECT_EQ(seen, (Names{"a", "b", "d"}));

    // A handler removing every kid it gets, list form.
    Names removed;
    // Removing the current kid is allowed because the next was already taken; hidden b and c are
    // skipped and stay.
    forEachKid<TexChunk>(root.get(), [&](TexChunk* tex) {
        removed.push_back(tex->getStringAttr(tokName).text());
        root->removeKid(tex);
    }, notHiddenCondition);
    EXPECT_EQ(removed, (Names{"a", "d"}));
    EXPECT_EQ(root->textures().count(), 2);

    // Empty slots and empty lists make no call.
    int calls = 0;
    // This root has no logs or nodes, so neither walk calls its handler.
    forEachKid<LogChunk>(root.get(), [&](LogChunk*) { ++calls; }, acceptAllCondition);
    forEachKid<NodeChunk>(root.get(), [&](NodeChunk*) { ++calls; }, acceptAllCondition);
    EXPECT_EQ(calls, 0);
}

}  // namespace
