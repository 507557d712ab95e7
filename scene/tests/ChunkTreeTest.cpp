/*
 * Tests the chunk tree model: how addKid sorts kids into typed lists, slots and untyped kids, and
 * how removal clears links, parents and reference counts. It also covers how garbs order
 * themselves by layer group on a face, and how faces and materials regroup by shared attributes.
 * Further tests check attribute tables, visibility conditions, the chunk registry, and the root's
 * log, ids and tools. Each test builds a small tree by hand and checks state through accessors
 * such as changeCount, refCount and Chunk::liveCount. Tests that replace the scene clock, the
 * scene user or a registered factory set them back before returning, so later tests do not see the
 * replacements.
 */
#include "scene/model/AttrChunk.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/FileChunk.h"
#include "scene/model/FilteredIterator.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/model/IdChunk.h"
#include "scene/chunks/LogChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/base/MessageOutput.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/model/RootChunk.h"
#include "scene/base/SceneEnvironment.h"
#include "scene/chunks/ToolChunk.h"
#include "scene/model/UnknownChunk.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

// Returns the tags in the order getKids reports the kids, which is how these tests observe
// container order.
std::vector<int32_t> kidTagsOf(Chunk* chunk) {
    ChunkVector kids;
    chunk->getKids(kids);
    std::vector<int32_t> tags;
    for (const auto& kid : kids)
        tags.push_back(kid->tag());
    return tags;
}

// Adding an attribute chunk swaps in its whole attribute set, so "old" disappears, and the change
// count rises by exactly one.
TEST(SceneChunk, AttrKidReplacesAttributesAndIsNotKept) {
    RefCount<Chunk> file(new FileChunk);
    file->setStringAttr(StringToken("old"), tokTrue, true);
    auto* const attr = new AttrChunk;
    attr->setStringAttr(tokName, StringToken("n"), false);
    attr->setNumberAttr(StringToken("w"), 3.0f, false);
    const int32_t before = file->changeCount();
    file->addKid(attr);
    EXPECT_EQ(file->changeCount(), before + 1);
    // The attribute chunk is consumed rather than kept as a kid.
    EXPECT_TRUE(kidTagsOf(file.get()).empty());
    EXPECT_EQ(file->getStringAttr(StringToken("old")), tokEmpty);
    EXPECT_EQ(file->getStringAttr(tokName).text(), "n");
    EXPECT_EQ(file->getNumberAttr(StringToken("w")), 3.0f);
}

TEST(SceneChunk, KidsGoToTypedContainersInFixedOrder) {
    RefCount<RootChunk> root(new RootChunk);
    root->addKid(new NodeChunk);
    root->addKid(new UnknownChunk(makeChunkTag("XYZW")));
    root->addKid(new FileChunk);
    root->addKid(new MatChunk);
    // Kids were added as NODE, XYZW, FILE, MAT, yet untyped kids come first and typed ones follow
    // in a fixed order.
    EXPECT_EQ(kidTagsOf(root.get()),
              (std::vector<int32_t>{makeChunkTag("XYZW"), ChunkTag::FILE, ChunkTag::NODE, ChunkTag::MAT}));

    RefCount<NodeChunk> node(new NodeChunk);
    node->addKid(new IdChunk);
    node->addKid(new UnknownChunk(makeChunkTag("ZZZZ")));
    EXPECT_EQ(kidTagsOf(node.get()), (std::vector<int32_t>{makeChunkTag("ZZZZ"), ChunkTag::ID}));
    // The node was never added anywhere, so it has no parent.
    EXPECT_EQ(node->parent(), nullptr);
}

// The root and a node put a kid of each tag they keep in its own place,
// whatever order the kids come in, and keep with their untyped kids a chunk
// that carries a kept tag without being of its class and a second edge of
// one description.
TEST(SceneChunk, KidsOfKeptTagsGoToTheirPlaces) {
    const RefCount<Chunk> holders[] = {RefCount<Chunk>(new RootChunk), RefCount<Chunk>(new NodeChunk)};
    for (const RefCount<Chunk>& holder : holders) {
        SCOPED_TRACE(chunkTagName(holder->tag()));
        std::vector<int32_t> kept;
        // kidTags() is a zero-terminated list of the tags the holder keeps in their own places.
        for (const int32_t* tag = holder->kidTags(); *tag; ++tag)
            kept.push_back(*tag);
        std::vector<int32_t> expected{ChunkTag::FILE};
        // Carries the FILE tag without being a FileChunk, so it goes with the untyped kids that
        // lead the order.
        holder->addKid(new UnknownChunk(ChunkTag::FILE));
        if (holder->tag() == ChunkTag::NODE) {
            holder->addKid(createChunk(ChunkTag::EDGE));
            expected.push_back(ChunkTag::EDGE);
        }
        // Kids are added in reverse of the kept order to show that placement does not depend on
        // arrival order.
        for (auto tag = kept.rbegin(); tag != kept.rend(); ++tag) {
            Chunk* const kid = createChunk(*tag);
            holder->addKid(kid);
            EXPECT_EQ(kid->parent(), holder.get());
            EXPECT_NE(holder->kidList(*tag), nullptr);
        }
        // Expected order is the untyped kids first, then the kept tags in kidTags order.
        expected.insert(expected.end(), kept.begin(), kept.end());
        EXPECT_EQ(kidTagsOf(holder.get()), expected);
    }
}

TEST(SceneChunk, RemovingOnlyListMemberClearsLinksAndParent) {
    RefCount<RootChunk> root(new RootChunk);
    RefCount<FileChunk> file(new FileChunk);
    root->addKid(file.get());
    EXPECT_EQ(file->refCount(), 3);  // ours, the list's first and last
    EXPECT_EQ(file->parent(), root.get());
    root->removeKid(file.get());
    EXPECT_EQ(root->files().count(), 0);
    EXPECT_EQ(root->files().first(), nullptr);
    EXPECT_EQ(root->files().last(), nullptr);
    EXPECT_EQ(file->parent(), nullptr);
    EXPECT_FALSE(file->kidLinks.previous);
    EXPECT_FALSE(file->kidLinks.next);
    // Removal drops both list references, leaving only the test's own.
    EXPECT_EQ(file->refCount(), 1);
}

// A FileChunk has one ID slot, so the second IdChunk replaces the first.
TEST(SceneChunk, SlotReplacementReleasesFirstOccupant) {
    const int32_t live = Chunk::liveCount();
    {
        RefCount<FileChunk> file(new FileChunk);
        file->addKid(new IdChunk);
        file->addKid(new IdChunk);
        // Two live chunks means the file and one id: the first IdChunk was freed when it was
        // replaced.
        EXPECT_EQ(Chunk::liveCount(), live + 2);
    }
    EXPECT_EQ(Chunk::liveCount(), live);
}

TEST(SceneChunk, SetParentAgainStillNotifiesAndCounts) {
    RefCount<RootChunk> root(new RootChunk);
    RefCount<NodeChunk> node(new NodeChunk);
    root->addKid(node.get());
    EXPECT_EQ(node->rootChunk(), root.get());
    const int32_t before = node->changeCount();
    node->setParent(root.get());
    // Setting the same parent again still counts as a change.
    EXPECT_EQ(node->changeCount(), before + 1);
    EXPECT_EQ(node->rootChunk(), root.get());
    root->removeKid(node.get());
    EXPECT_EQ(node->rootChunk(), nullptr);
}

// Garbs added with groups 1, 2, 2, 5, 2 end up ordered by group, and within a group by arrival,
// with layerIndex counting from 0 inside each group.
TEST(SceneChunk, GarbsSortByLayerGroupWithIndices) {
    RefCount<FaceChunk> face(new FaceChunk);
    std::vector<RefCount<GarbChunk>> garbs;
    for (const int group : {1, 2, 2, 5, 2}) {
        garbs.emplace_back(new GarbChunk);
        garbs.back()->setLayerGroup(group);
        face->addKid(garbs.back().get());
    }
    std::vector<std::pair<int, int>> order;
    for (GarbChunk* g = face->garbs().first(); g; g = KidList<GarbChunk>::nextOf(g))
        order.emplace_back(g->layerGroup(), g->layerIndex());
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {2, 1}, {2, 2}, {5, 0}}));
    // The fourth list entry is garbs[4], which was added last but sorts ahead of group 5.
    EXPECT_EQ(face->garbs().first()->kidLinks.next->kidLinks.next->kidLinks.next.get(), garbs[4].get());

    // Lookup by (group, index) and the size of each group.
    struct Lookup {
        int group;
        int index;
        GarbChunk* found;
    };
    // Lookups into an absent group, past a group's size, or at a negative index all return null.
    const Lookup lookups[] = {{1, 0, garbs[0].get()}, {2, 0, garbs[1].get()}, {2, 2, garbs[4].get()},
                              {5, 0, garbs[3].get()}, {2, 3, nullptr},        {3, 0, nullptr},
                              {0, 0, nullptr},        {6, 0, nullptr},        {1, -1, nullptr}};
    for (const Lookup& l : lookups)
        EXPECT_EQ(findGarbLayer(face->garbs(), l.group, l.index), l.found) << l.group << " " << l.index;
    // Groups that hold no garbs, such as 0 and 3, count 0.
    for (const auto& [group, count] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 3}, {3, 0}, {5, 1}})
        EXPECT_EQ(garbLayerCount(face->garbs(), group), count) << group;

    // Removing (2,0) shifts garbs[2] to index 0 and garbs[4] to index 1, and the removed garb's
    // index becomes -1.
    face->removeKid(garbs[1].get());
    EXPECT_EQ(garbLayerCount(face->garbs(), 2), 2);
    EXPECT_EQ(findGarbLayer(face->garbs(), 2, 1), garbs[4].get());
    EXPECT_EQ(garbs[1]->layerIndex(), -1);
    EXPECT_EQ(garbs[2]->layerIndex(), 0);
    EXPECT_EQ(garbs[4]->layerIndex(), 1);
}

TEST(SceneChunk, FaceLayoutFollowsGarbMaterials) {
    RefCount<MatChunk> first(new MatChunk);
    RefCount<MatChunk> second(new MatChunk);
    RefCount<NodeChunk> node(new NodeChunk);
    RefCount<FaceChunk> a(new FaceChunk);
    RefCount<FaceChunk> b(new FaceChunk);
    node->addKid(a.get());
    node->addKid(b.get());
    // Faces with no garbs share one group.
    EXPECT_EQ(node->faces().groups().size(), 1u);

    RefCount<GarbChunk> garbA(new GarbChunk);
    garbA->setMaterial(first.get());
    a->addKid(garbA.get());
    // Face a now wears a material and face b does not, so the faces fall into two groups.
    EXPECT_EQ(node->faces().groups().size(), 2u);
    auto* const garbB = new GarbChunk;
    b->addKid(garbB);
    // The material is set after the garb is already on the face, so setMaterial must regroup the
    // face as well.
    garbB->setMaterial(first.get());
    EXPECT_EQ(node->faces().groups().size(), 1u);
    EXPECT_EQ(a->groupKey(), b->groupKey());

    RefCount<GarbChunk> extra(new GarbChunk);
    extra->setMaterial(second.get());
    a->addKid(extra.get());
    // A second material on face a gives it a different key, and removing that material restores
    // the shared key.
    EXPECT_NE(a->groupKey(), b->groupKey());
    a->removeKid(extra.get());
    EXPECT_EQ(a->groupKey(), b->groupKey());
}

TEST(SceneChunk, EqualAttributesShareTokenSetAndGroup) {
    RefCount<RootChunk> root(new RootChunk);
    auto* const m1 = new MatChunk;
    auto* const m2 = new MatChunk;
    root->addKid(m1);
    root->addKid(m2);
    const StringToken blend("blend");
    m1->setStringAttr(tokShader, StringToken("s"), true);
    m1->setStringAttr(blend, tokMul, true);
    m2->setStringAttr(blend, tokMul, true);
    // m1 holds shader and blend while m2 holds only blend, so there are two groups.
    EXPECT_EQ(root->materials().groups().size(), 2u);
    m2->setStringAttr(tokShader, StringToken("s"), true);
    // Once their attributes match, both materials point at one shared token set and fall into a
    // single group of 2.
    EXPECT_EQ(m1->tokenSet(), m2->tokenSet());
    EXPECT_EQ(root->materials().groups().size(), 1u);
    EXPECT_EQ(root->materials().groups().begin()->second.count, 2);
    // The main list keeps insertion order through regrouping.
    EXPECT_EQ(root->materials().first(), m1);
    // Setting blend to empty removes it from m1, which splits the group again but leaves the list
    // order alone.
    m1->setStringAttr(blend, tokEmpty, true);
    EXPECT_EQ(root->materials().groups().size(), 2u);
    EXPECT_EQ(root->materials().first(), m1);
}

TEST(SceneChunk, AttributeSetRules) {
    RefCount<FileChunk> chunk(new FileChunk);
    const int32_t before = chunk->changeCount();
    // Setting a string attribute to empty stores nothing but still counts as a change.
    chunk->setStringAttr(tokHidden, tokEmpty, true);
    EXPECT_TRUE(chunk->stringAttributes()->empty());
    EXPECT_EQ(chunk->changeCount(), before + 1);

    const StringToken weight("weight");
    chunk->setNumberAttr(weight, 1.0f, false);
    // Setting zero, including negative zero, removes the number attribute, while NaN is stored.
    chunk->setNumberAttr(weight, -0.0f, false);
    EXPECT_TRUE(chunk->numberAttributes()->empty());
    chunk->setNumberAttr(weight, NAN, false);
    EXPECT_EQ(chunk->numberAttributes()->size(), 1u);
    chunk->setNumberAttr(weight, 2.0f, false);
    chunk->setNumberAttr(weight, 3.0f, false);
    // Setting the same name again overwrites its value rather than adding a second entry.
    EXPECT_EQ(chunk->numberAttributes()->size(), 1u);
    EXPECT_EQ(chunk->getNumberAttr(weight), 3.0f);

    const StringToken b("attr order b");
    const StringToken a("attr order a");
    RefCount<FileChunk> other(new FileChunk);
    chunk->setStringAttr(a, tokTrue, false);
    chunk->setStringAttr(b, tokTrue, false);
    other->setStringAttr(b, tokTrue, false);
    other->setStringAttr(a, tokTrue, false);
    // Tables built in opposite orders compare equal.
    EXPECT_EQ(*chunk->stringAttributes(), *other->stringAttributes());
    // The first pair is b, whose token was made first, even though a was set first on this chunk.
    EXPECT_EQ(chunk->stringAttributes()->pairs().front().first, b.id());

    StringAttribTable table;
    table.set(StringToken("b").id(), 1);
    table.set(StringToken("A").id(), 1);
    table.set(StringToken("c").id(), 1);
    std::string names;
    for (const auto& pair : table.sortedByName())
        names += StringToken::textOf(pair.first);
    // Names set as b, A, c come out as "Abc".
    EXPECT_EQ(names, "Abc");
}

// An empty hidden or sel text leaves that attribute unset in the table built for the case.
struct ConditionCase {
    const char* hidden;
    const char* sel;
    // accepts of the nine conditions, in table order
    std::array<bool, conditionCount> expected;
};

TEST(SceneIteratorCondition, ConditionsFollowHiddenAndSel) {
    const ConditionCase cases[] = {
        {"", "", {true, true, true, true, false, true, true, false, false}},
        {"", "frozen", {true, true, true, false, false, false, true, true, false}},
        {"", "sel", {true, true, true, true, true, false, false, false, false}},
        {"", "hidden", {true, true, false, false, false, false, false, false, true}},
        {"", "frozen_and_hidden", {true, true, false, false, false, false, false, true, true}},
        {"true", "sel", {true, false, false, false, false, false, false, false, false}},
    };
    for (const ConditionCase& c : cases) {
        StringAttribTable table;
        if (*c.hidden)
            table.set(tokHidden.id(), StringToken(c.hidden).id());
        if (*c.sel)
            table.set(tokSel.id(), StringToken(c.sel).id());
        for (int i = 0; i < conditionCount; ++i)
            EXPECT_EQ(conditionTable[i]->accepts(table), c.expected[static_cast<size_t>(i)])
                << "hidden=" << c.hidden << " sel=" << c.sel << " condition " << i;
    }
}

TEST(SceneIteratorCondition, IteratorsSkipRejectedKids) {
    RefCount<RootChunk> root(new RootChunk);
    // Over an empty list the iterator is false from the start.
    EXPECT_FALSE(FilteredIterator<FileChunk>(root->files(), acceptAllCondition));
    std::vector<FileChunk*> files;
    for (int i = 0; i < 4; ++i) {
        files.push_back(new FileChunk);
        root->addKid(files.back());
    }
    files[0]->setStringAttr(tokHidden, tokTrue, true);
    files[2]->setStringAttr(tokSel, tokSel, true);
    std::vector<FileChunk*> seen;
    for (FilteredIterator<FileChunk> it(root->files(), selectedCondition); it; ++it)
        seen.push_back(it.get());
    EXPECT_EQ(seen, std::vector<FileChunk*>{files[2]});
    seen.clear();
    for (FilteredIterator<FileChunk> it(root->files(), notHiddenCondition); it; ++it)
        seen.push_back(it.get());
    // The hidden first file is skipped, and only the third file is selected.
    EXPECT_EQ(seen, (std::vector<FileChunk*>{files[1], files[2], files[3]}));

    LogChunk* const log = root->logKid();
    log->setStringAttr(tokHidden, tokTrue, true);
    // A slot iterator over a single chunk is false when the condition rejects that chunk.
    EXPECT_FALSE(FilteredSlotIterator<LogChunk>(log, notHiddenCondition));
    EXPECT_TRUE(FilteredSlotIterator<LogChunk>(log, acceptAllCondition));
}

TEST(SceneRegistry, BuiltinsInTagOrderAndUnknownTags) {
    std::vector<std::string> names;
    for (auto it = chunkTypesBegin(); it != chunkTypesEnd(); ++it)
        names.push_back(chunkTagName(it->first));
    // The registry walks its types in tag order, so ID, LOG, MAT and TEX come first.
    ASSERT_GE(names.size(), 15u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"ID", "LOG", "MAT", "TEX"}));

    // An unregistered tag yields an UnknownChunk that still reports its own tag name.
    RefCount<Chunk> unknown(createChunk(makeChunkTag("XYZW")));
    EXPECT_NE(dynamic_cast<UnknownChunk*>(unknown.get()), nullptr);
    EXPECT_EQ(chunkTagName(unknown->tag()), "XYZW");
    EXPECT_EQ(chunkTagName(0), "");
    EXPECT_EQ(chunkTagName(ChunkTag::ID), "ID");

    const int32_t live = Chunk::liveCount();
    registerChunk<ToolChunk>();
    // Registering a type creates no chunk.
    EXPECT_EQ(Chunk::liveCount(), live);
    RefCount<Chunk> root(createChunk(ChunkTag::ROOT));
    EXPECT_NE(dynamic_cast<RootChunk*>(root.get()), nullptr);
}

TEST(SceneRegistry, ReplacedFactoryAppliesToChunksTheModelMakes) {
    struct MyLog : LogChunk {};
    // The root's own log chunk comes out as MyLog, so chunks the model makes for itself go through
    // the registry.
    registerChunkType(ChunkTag::LOG, [] { return static_cast<Chunk*>(new MyLog); });
    RefCount<RootChunk> root(new RootChunk);
    root->log("entry %d", 1);
    EXPECT_NE(dynamic_cast<MyLog*>(root->logKid()), nullptr);
    // Registers the plain LogChunk again so later chunks, and later tests, get it.
    registerChunk<LogChunk>();
    RefCount<Chunk> plain(createChunk(ChunkTag::LOG));
    EXPECT_EQ(dynamic_cast<MyLog*>(plain.get()), nullptr);
}

TEST(SceneRootChunk, LogIdsAndTools) {
    setSceneClock([] { return 1234; });
    setSceneUser([] { return std::string("me"); });
    RefCount<RootChunk> root(new RootChunk);
    root->log("%s", std::string(10000, 'x').c_str());
    ASSERT_EQ(root->logKid()->entries().size(), 1u);
    // A 10000-character entry is cut to 4095 characters.
    EXPECT_EQ(root->logKid()->entries()[0].text.size(), 4095u);
    EXPECT_EQ(root->logKid()->entries()[0].user, "me");
    EXPECT_EQ(root->logKid()->entries()[0].time, 1234);

    RefCount<IdChunk> a(new IdChunk);
    RefCount<IdChunk> b(new IdChunk);
    const std::string first = a->idText();
    const std::string second = b->idText();
    // With the clock fixed at 1234, each id starts "1234." and the number after it rises by one
    // per new id.
    EXPECT_EQ(first.substr(0, 5), "1234.");
    EXPECT_EQ(std::stoi(second.substr(5)), std::stoi(first.substr(5)) + 1);
    // Asking again returns the same id text.
    EXPECT_EQ(a->idText(), first);

    // An empty path finds nothing even when creation is allowed.
    EXPECT_EQ(root->findTool({}, true), nullptr);
    // With creation allowed the path is built, the tool for its last name is returned, and the
    // root gains one tool.
    ToolChunk* const made = root->findTool({"a", "b"}, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->toolName(), "b");
    EXPECT_EQ(root->tools().count(), 1);
    EXPECT_EQ(root->findTool({"a", "b"}, false), made);
    // With creation off, an unmatched path returns null.
    EXPECT_EQ(root->findTool({"a", "c"}, false), nullptr);
    setSceneClock({});
    setSceneUser({});
}

// A single reference holds a chain of 100001 tools, and liveCount returning to its start shows
// every one was freed.
TEST(SceneChunk, DeepTreesDestroyWithoutRecursionLimits) {
    const int32_t live = Chunk::liveCount();
    {
        RefCount<ToolChunk> top(new ToolChunk);
        ToolChunk* current = top.get();
        for (int i = 0; i < 100000; ++i) {
            auto* const next = new ToolChunk;
            current->tools().append(next);
            current = next;
        }
    }
    EXPECT_EQ(Chunk::liveCount(), live);
}

}  // namespace
