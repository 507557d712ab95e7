/*
 * Tests chunkVisitor, which walks a scene tree and calls a handler for each chunk of one named
 * type. Three conditions filter the walk: one on the chunk itself, one on its parent and one on
 * its path from the root. A fixed scene of named chunks, some marked hidden, lets each case
 * compare the names visited, space-separated and in visit order, with an expected string. Other
 * tests cover hidden roots, nested FILE documents, handlers that remove the chunk they are given,
 * and how unrecognised type names are reported through the core debug output hook.
 */
#include "malvor/ChunkHandler.h"

#include "Core/Debug.h"
#include "scene/model/ChunkVisitor.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/FileChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/model/IdChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/model/RootChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/chunks/ToolChunk.h"

#include <gtest/gtest.h>

namespace {

// Creates a chunk with its name attribute set and, when hidden is requested, its hidden attribute
// set to true; the caller attaches it with addKid.
template <class T>
T* named(const char* name, bool hidden = false) {
    T* const chunk = new T;
    chunk->setStringAttr(tokName, StringToken(name), true);
    if (hidden)
        chunk->setStringAttr(tokHidden, tokTrue, true);
    return chunk;
}

// Adds the kids in order and returns the parent, so calls can nest and build a whole tree in one
// expression.
Chunk* with(Chunk* parent, std::initializer_list<Chunk*> kids) {
    for (Chunk* kid : kids)
        parent->addKid(kid);
    return parent;
}

// root
//   MAT m1 (TBOX t1, t2), MAT m2 hidden (TBOX t3), TEX x1, TEX x2 hidden
//   NODE a (FACE fa1, FACE fa2 hidden (GARB g1), ID ia,
//           NODE b hidden (FACE fb, NODE c (FACE fc)), NODE d (FACE fd))
//   NODE e (FACE fe (ID ife))
//   TOOL tool1 (TOOL tool2 (TOOL tool3)), ID iroot
RefCount<RootChunk> makeScene() {
    RefCount<RootChunk> root(named<RootChunk>("r"));
    with(root.get(),
         {with(named<MatChunk>("m1"), {named<TBoxChunk>("t1"), named<TBoxChunk>("t2")}),
          with(named<MatChunk>("m2", true), {named<TBoxChunk>("t3")}),
          named<TexChunk>("x1"), named<TexChunk>("x2", true),
          with(named<NodeChunk>("a"),
               {named<FaceChunk>("fa1"), with(named<FaceChunk>("fa2", true), {named<GarbChunk>("g1")}),
                named<IdChunk>("ia"),
                with(named<NodeChunk>("b", true),
                     {named<FaceChunk>("fb"), with(named<NodeChunk>("c"), {named<FaceChunk>("fc")})}),
                with(named<NodeChunk>("d"), {named<FaceChunk>("fd")})}),
          with(named<NodeChunk>("e"), {with(named<FaceChunk>("fe"), {named<IdChunk>("ife")})}),
          with(named<ToolChunk>("tool1"), {with(named<ToolChunk>("tool2"), {named<ToolChunk>("tool3")})}),
          named<IdChunk>("iroot")});
    return root;
}

std::string visit(RootChunk* root, const char* type, const IteratorCondition& kid,
                  const IteratorCondition& parent, const IteratorCondition& path) {
    std::string seen;
    ChunkVisitType visitType(type);
    chunkVisitor(
        root,
        [&](Chunk* chunk) {
            // Appends the name that named set, so the result records visit order as well as which
            // chunks were visited.
            seen += (seen.empty() ? "" : " ") + StringToken::fromId(chunk->stringAttributes()->get(tokName)).text();
        },
        visitType, VisitConditions{&kid, &parent, &path});
    return seen;
}

struct VisitCase {
    const char* type;
    const IteratorCondition* kid;
    const IteratorCondition* parent;
    const IteratorCondition* path;
    const char* expected;
};

TEST(MalvorChunkVisits, TypesAreFoundWhereTheyLiveUnderTheThreeConditions) {
    const IteratorCondition* const all = &acceptAllCondition;
    const IteratorCondition* const shown = &notHiddenCondition;
    // How to read the rows: a shown kid condition drops only chunks that are themselves hidden
    // (fa2, b). A shown parent condition drops chunks whose direct parent is hidden (fb, g1, t3)
    // but not deeper ones (fc). A shown path condition drops anything below a hidden ancestor (fb,
    // fc, c) yet keeps the hidden chunk itself (fa2, b). Types absent from the scene, LOG and
    // VERT, give an empty string.
    const VisitCase cases[] = {
        {"FACE", all, all, all, "fa1 fa2 fb fc fd fe"},
        {"FACE", all, all, shown, "fa1 fa2 fd fe"},
        {"FACE", all, shown, all, "fa1 fa2 fc fd fe"},
        {"FACE", shown, all, all, "fa1 fb fc fd fe"},
        {"NODE", all, all, all, "a e b d c"},
        {"NODE", shown, all, all, "a e d c"},
        {"NODE", all, all, shown, "a e b d"},
        {"MAT", shown, all, all, "m1"},
        {"TEX", all, all, all, "x1 x2"},
        {"TBOX", all, shown, all, "t1 t2"},
        {"TBOX", all, all, all, "t1 t2 t3"},
        {"GARB", all, all, all, "g1"},
        {"GARB", all, shown, all, ""},
        {"TOOL", all, all, all, "tool1 tool2 tool3"},
        {"ID", all, all, all, "iroot ife ia"},
        {"ROOT", all, all, all, "r"},
        {"LOG", all, all, all, ""},
        {"VERT", all, all, all, ""},
    };
    const RefCount<RootChunk> root = makeScene();
    // The failure note prints, as 0 or 1 flags, which of the three conditions was the not-hidden
    // one.
    for (const VisitCase& c : cases)
        EXPECT_EQ(visit(root.get(), c.type, *c.kid, *c.parent, *c.path), c.expected)
            << c.type << " " << (c.kid == shown) << (c.parent == shown) << (c.path == shown);
}

TEST(MalvorChunkVisits, HiddenRootsAndNestedDocumentsAreNotVisited) {
    const RefCount<RootChunk> root = makeScene();
    // The first table entry accepts the visible root and rejects it once the root is hidden.
    const auto& visible = visitConditionTable[0];
    EXPECT_EQ(visit(root.get(), "ROOT", *visible.kidCondition, *visible.parentCondition,
                    *visible.pathCondition),
              "r");
    root->setStringAttr(tokHidden, tokTrue, true);
    EXPECT_EQ(visit(root.get(), "ROOT", *visible.kidCondition, *visible.parentCondition,
                    *visible.pathCondition),
              "");

    RefCount<RootChunk> nested = makeScene();
    FileChunk* const file = named<FileChunk>("f1");
    // The FILE chunk itself is visited, but the FACE walk still returns only the outer scene's six
    // faces, so the walk does not enter the nested root.
    file->setRoot(nested.get());
    root->addKid(file);
    EXPECT_EQ(visit(root.get(), "FILE", acceptAllCondition, acceptAllCondition, acceptAllCondition), "f1");
    EXPECT_EQ(visit(root.get(), "FACE", acceptAllCondition, acceptAllCondition, acceptAllCondition),
              "fa1 fa2 fb fc fd fe");
}

TEST(MalvorChunkVisits, HandlersMayRemoveTheChunkTheyAreGiven) {
    const RefCount<RootChunk> root = makeScene();
    int removed = 0;
    // Removes the chunk from its parent while the walk is still running, and counts the removals
    // through the user pointer given as the second member.
    const ChunkHandler remover{[](void* user, Chunk* chunk) {
                                   chunk->parent()->removeKid(chunk);
                                   ++*static_cast<int*>(user);
                               },
                               &removed};
    ChunkVisitType faces("FACE");
    chunkVisitor(root.get(), remover, faces,
                 VisitConditions{&acceptAllCondition, &acceptAllCondition, &acceptAllCondition});
    // All six faces are reached and removed even though the tree changes under the walk.
    EXPECT_EQ(removed, 6);
    EXPECT_EQ(visit(root.get(), "FACE", acceptAllCondition, acceptAllCondition, acceptAllCondition), "");
    EXPECT_EQ(visit(root.get(), "NODE", acceptAllCondition, acceptAllCondition, acceptAllCondition),
              "a e b d c");

    // Vectors, slots and nested lists alike; removed NODEs take their subtrees with them.
    const struct {
        const char* type;
        int removed;
    } cases[] = {{"TBOX", 3}, {"ID", 3}, {"GARB", 1}, {"NODE", 2}, {"TOOL", 1}};
    for (const auto& c : cases) {
        // Each row gets a new scene because each row empties the tree of its type.
        const RefCount<RootChunk> scene = makeScene();
        removed = 0;
        ChunkVisitType type(c.type);
        chunkVisitor(scene.get(), remover, type,
                     VisitConditions{&acceptAllCondition, &acceptAllCondition, &acceptAllCondition});
        EXPECT_EQ(removed, c.removed) << c.type;
        EXPECT_EQ(visit(scene.get(), c.type, acceptAllCondition, acceptAllCondition, acceptAllCondition), "")
            << c.type;
    }
}

std::string reported;

// Appends every debug report to reported so the test can compare the exact text.
bool catchReport(const char*, const char* text) {
    reported += text;
    return false;
}

TEST(MalvorChunkVisits, UnknownTypeNamesVisitNothingAndReportOnce) {
    const RefCount<RootChunk> root = makeScene();
    const Core::DebugOutputHook previous = Core::setDebugOutputHook(catchReport);
    // Names must match exactly: lowercase, an unknown tag, a trailing space and an empty name are
    // all rejected.
    for (const char* name : {"face", "ATTR", "FACE ", ""}) {
        reported.clear();
        {
            ChunkVisitType type(name);
            // The handler must never be called for an unrecognised type.
            chunkVisitor(root.get(), [](Chunk*) { ADD_FAILURE(); }, type, visitConditionTable[0]);
            EXPECT_FALSE(type.recognised);
        }
        // Checked after the scope closes: each name gives exactly one report line, ending in a
        // newline.
        EXPECT_EQ(reported, std::string("chunkVisitor does not recognise ChunkVisitType '") + name + "'\n");
    }
    reported.clear();
    {
        ChunkVisitType type("TEX");
        // A recognised name matches its chunk tag and reports nothing, which the empty string
        // after the previous hook is restored confirms.
        EXPECT_TRUE(type.is(makeChunkTag("TEX")));
        EXPECT_TRUE(type.check());
    }
    Core::setDebugOutputHook(previous);
    EXPECT_EQ(reported, "");
}

}  // namespace
