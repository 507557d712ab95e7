// The scene traversal and its renderer protocol, without a device.
#include "veskrender/RenderSystem.h"
#include "veskrender/render/Renderer.h"

#include "scene/base/TokenSet.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/FileChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/model/RootChunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Labels for chunks, keyed by address, so log lines can name the chunk a callback saw. The map is
// global and never cleared here; named() overwrites any entry whose address is reused by a later
// chunk.
std::map<const Chunk*, std::string> names;

// Gives "?" for a chunk never passed to named(), such as the unnamed faces of the render item pool
// test. Using find keeps such lookups from inserting into the map.
std::string nameOf(const Chunk* chunk)
{
    const auto found = names.find(chunk);
    return found == names.end() ? "?" : found->second;
}

// Records the label and hands back the same pointer, so it can wrap a new expression inline. As a
// template it keeps the derived type, which lets Scene store the result as NodeChunk* without a
// cast.
template <class T>
T* named(T* chunk, const std::string& name)
{
    names[chunk] = name;
    return chunk;
}

// Renderer that turns each protocol call into a "name: event" line in a log shared by all
// renderers of a test, so one vector shows the interleaving across renderers. The public flags
// choose its answers: supported for registration, takesFrame for beginFrame, takesItems for
// drawItem, and nodeAnswers for beginNode by node label.
class LoggingRenderer : public Renderer {
public:
    LoggingRenderer(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}

    bool isSupported() override { return supported; }
    void shutdown() override { note("shutdown"); }
    // The cast assumes every renderer registered beside this one is a LoggingRenderer, which holds
    // in every test here.
    void rendererAdded(Renderer* other) override { note("added " + static_cast<LoggingRenderer*>(other)->name); }
    bool beginFrame(const FrameView&) override
    {
        note("beginFrame");
        return takesFrame;
    }
    void endFrame() override { note("endFrame"); }
    int beginNode(NodeChunk* node, const Tallix::cMatrix43&) override
    {
        note("beginNode " + nameOf(node));
        const auto found = nodeAnswers.find(nameOf(node));
        // Nodes without an entry answer 0, which shares the node. The steering test expects an
        // answer of 1 to give this renderer the node and its subtree alone, without later
        // renderers being asked. It expects -1 to skip the node's kids for every renderer, with no
        // endNode for the renderer that answered -1.
        return found == nodeAnswers.end() ? 0 : found->second;
    }
    void endNode(NodeChunk* node) override { note("endNode " + nameOf(node)); }
    int beginNestedFile(NodeChunk* node, FileChunk* file, const Tallix::cMatrix43&) override
    {
        // A null node means the file hangs directly under the scene root, logged as "in root".
        // With 0 returned, the hidden-nodes test expects the walk to enter the file's document.
        note("beginFile " + nameOf(file) + " in " + (node ? nameOf(node) : "root"));
        return 0;
    }
    void endNestedFile(NodeChunk*, FileChunk* file) override { note("endFile " + nameOf(file)); }
    int beginSubtree(Chunk* top, Renderer* requester) override
    {
        // The base calls must run so Renderer's own subtree state is kept; the subtree test
        // expects subtreeDepth to be at 0 once renderNodeSubtree returns.
        Renderer::beginSubtree(top, requester);
        note("beginSubtree " + nameOf(top));
        return 0;
    }
    void endSubtree(Chunk* top, Renderer* requester) override
    {
        Renderer::endSubtree(top, requester);
        note("endSubtree " + nameOf(top));
    }
    bool drawItem(RenderItem* item) override
    {
        note("item " + nameOf(item->faces));
        // Returning false declines the item. The item test expects it to be offered to the next
        // renderer, logged as "1: item fb" followed by "2: item fb".
        return takesItems;
    }

    std::string name;
    // A reference to the fixture's log, so the renderer must not outlive the fixture; the fixture
    // owns both and unregisters every renderer in TearDown.
    std::vector<std::string>& log;
    bool supported = true;
    bool takesFrame = true;
    bool takesItems = true;
    std::map<std::string, int> nodeAnswers;

private:
    void note(const std::string& text) { log.push_back(name + ": " + text); }
};

// root: node a (kid node a1 with face fa1, face fa), node b (face fb).
struct Scene {
    // Default member initialisers run before this body, so the root and the three nodes already
    // exist when they are linked. Only the root is held by RefCount; the other chunks are created
    // with new and handed to addKid.
    Scene()
    {
        root->addKid(a);
        root->addKid(b);
        a->addKid(a1);
        a1->addKid(named(new FaceChunk, "fa1"));
        a->addKid(named(new FaceChunk, "fa"));
        b->addKid(named(new FaceChunk, "fb"));
    }

    RefCount<RootChunk> root{named(new RootChunk, "root")};
    NodeChunk* a = named(new NodeChunk, "a");
    NodeChunk* a1 = named(new NodeChunk, "a1");
    NodeChunk* b = named(new NodeChunk, "b");
};

class RenderTraversal : public ::testing::Test {
protected:
    // Unregistered in TearDown, before the fixture frees them.
    void TearDown() override { removeAllRenderers(); }

    // Renderers live in unique_ptrs, so the returned reference stays valid when later calls grow
    // the vector. Registering them is left to each test.
    LoggingRenderer& renderer(const std::string& name)
    {
        renderers.push_back(std::make_unique<LoggingRenderer>(name, log));
        return *renderers.back();
    }

    std::vector<std::string> draw(Chunk* root)
    {
        // Clearing first means the result holds this frame's lines only, not registration lines or
        // earlier frames.
        log.clear();
        FrameView view;
        view.root = root;
        // The hidden layer list is copied into each frame, so a test can change it between draw
        // calls, as the version test does.
        view.hiddenLayers = hidden;
        renderScene(view, 0, Tallix::cMatrix43::identity);
        return log;
    }

    std::vector<std::string> log;
    std::vector<LayerPair> hidden;
    std::vector<std::unique_ptr<LoggingRenderer>> renderers;
};

using Lines = std::vector<std::string>;

TEST_F(RenderTraversal, RegistrationIntroducesRenderersAndSkipsUnsupportedOnes)
{
    LoggingRenderer& first = renderer("1");
    LoggingRenderer& unsupported = renderer("x");
    unsupported.supported = false;
    LoggingRenderer& second = renderer("2");
    addRenderer(&first);
    addRenderer(&unsupported);
    addRenderer(&second);
    // Registration introduces each pair both ways, newcomer first: adding "2" logs "2: added 1"
    // and then "1: added 2". The unsupported renderer is neither told of others nor told about,
    // and stays out of the registry.
    EXPECT_EQ(log, (Lines{"2: added 1", "1: added 2"}));
    EXPECT_EQ(registeredRenderers(), (std::vector<Renderer*>{&first, &second}));

    log.clear();
    removeAllRenderers();
    // Shutdown follows registration order.
    EXPECT_EQ(log, (Lines{"1: shutdown", "2: shutdown"}));
    EXPECT_TRUE(registeredRenderers().empty());
}

// The registry emptied inside a frame takes the frame's active renderers
// with it: a later walk calls none of them.
TEST_F(RenderTraversal, EmptyingTheRegistryForgetsTheActiveRenderers)
{
    Scene scene;
    LoggingRenderer& only = renderer("1");
    addRenderer(&only);
    FrameView view;
    view.root = scene.root.get();
    // beginRenderers opens a frame without a scene walk, so removeAllRenderers runs inside it; its
    // shutdown line is cleared before the walk is checked.
    beginRenderers(view);
    removeAllRenderers();
    log.clear();
    renderSubtree(&only, scene.root.get(), Tallix::cMatrix43::identity, false);
    endRenderers();
    EXPECT_EQ(log, Lines{});
}

TEST_F(RenderTraversal, WalksNodesDepthFirstAndEndsFramesInReverse)
{
    Scene scene;
    LoggingRenderer& first = renderer("1");
    LoggingRenderer& second = renderer("2");
    second.takesFrame = false;  // still ends the frame
    addRenderer(&first);
    addRenderer(&second);
    // The second renderer declined the frame, so the expected lines hold no "2:" entries between
    // the frame's begin and end. endFrame goes out in reverse registration order.
    const Lines lines = draw(scene.root.get());
    // Groups of a list are visited in the list's group order, so compare the
    // node a subtree and the node b part apart.
    const Lines subtreeA = {"1: beginNode a", "1: beginNode a1", "1: item fa1", "1: endNode a1", "1: item fa",
                            "1: endNode a"};
    const Lines subtreeB = {"1: beginNode b", "1: item fb", "1: endNode b"};
    Lines expectedAB = {"1: beginFrame", "2: beginFrame"};
    expectedAB.insert(expectedAB.end(), subtreeA.begin(), subtreeA.end());
    expectedAB.insert(expectedAB.end(), subtreeB.begin(), subtreeB.end());
    expectedAB.insert(expectedAB.end(), {"2: endFrame", "1: endFrame"});
    Lines expectedBA = {"1: beginFrame", "2: beginFrame"};
    expectedBA.insert(expectedBA.end(), subtreeB.begin(), subtreeB.end());
    expectedBA.insert(expectedBA.end(), subtreeA.begin(), subtreeA.end());
    expectedBA.insert(expectedBA.end(), {"2: endFrame", "1: endFrame"});
    EXPECT_TRUE(lines == expectedAB || lines == expectedBA) << ::testing::PrintToString(lines);
}

TEST_F(RenderTraversal, BeginNodeAnswersSteerTheWalk)
{
    Scene scene;
    // Dropping node b keeps the logs to node a's subtree.
    scene.root->removeKid(scene.b);
    LoggingRenderer& first = renderer("1");
    LoggingRenderer& second = renderer("2");
    addRenderer(&first);
    addRenderer(&second);

    // The second renderer answers -1 at node a. Both renderers are asked, node a's kids are never
    // visited, and only the first, which answered 0, gets endNode a.
    second.nodeAnswers["a"] = -1;
    EXPECT_EQ(draw(scene.root.get()), (Lines{"1: beginFrame", "2: beginFrame", "1: beginNode a", "2: beginNode a",
                                             "1: endNode a", "2: endFrame", "1: endFrame"}));

    second.nodeAnswers.clear();
    // The first renderer answers 1 at node a. The second is never asked about a, and the whole
    // subtree, items included, goes to the first.
    first.nodeAnswers["a"] = 1;
    EXPECT_EQ(draw(scene.root.get()),
              (Lines{"1: beginFrame", "2: beginFrame", "1: beginNode a", "1: beginNode a1", "1: item fa1",
                     "1: endNode a1", "1: item fa", "1: endNode a", "2: endFrame", "1: endFrame"}));

    // Exclusive on the second: the first, which shared the node, ends last.
    first.nodeAnswers.clear();
    second.nodeAnswers["a"] = 1;
    // The expected lines hold no item for the first renderer at all, so under the second
    // renderer's claim, items are not even offered to the first.
    first.takesItems = false;
    EXPECT_EQ(draw(scene.root.get()),
              (Lines{"1: beginFrame", "2: beginFrame", "1: beginNode a", "2: beginNode a", "2: beginNode a1",
                     "2: item fa1", "2: endNode a1", "2: item fa", "2: endNode a", "1: endNode a", "2: endFrame",
                     "1: endFrame"}));
}

TEST_F(RenderTraversal, ItemsGoToTheFirstRendererThatTakesThem)
{
    Scene scene;
    // Dropping node a leaves b with its one face.
    scene.root->removeKid(scene.a);
    LoggingRenderer& first = renderer("1");
    LoggingRenderer& second = renderer("2");
    first.takesItems = false;
    addRenderer(&first);
    addRenderer(&second);
    const Lines lines = draw(scene.root.get());
    // Both renderers open node b. The first sees fb and declines it, and the second takes it.
    // endNode then goes out in reverse order, second before first.
    EXPECT_EQ(lines, (Lines{"1: beginFrame", "2: beginFrame", "1: beginNode b", "2: beginNode b", "1: item fb",
                            "2: item fb", "2: endNode b", "1: endNode b", "2: endFrame", "1: endFrame"}));
}

TEST_F(RenderTraversal, HiddenNodesAndFilesAreSkipped)
{
    Scene scene;
    scene.root->removeKid(scene.b);
    LoggingRenderer& only = renderer("1");
    addRenderer(&only);

    // A hidden node takes its visible kids with it.
    scene.a->setStringAttr(StringToken("hidden"), StringToken("true"), true);
    EXPECT_EQ(draw(scene.root.get()), (Lines{"1: beginFrame", "1: endFrame"}));
    // The sel value frozen_and_hidden hides the node on its own: the next line clears hidden to a
    // default token, and the frame is still empty.
    scene.a->setStringAttr(StringToken("sel"), StringToken("frozen_and_hidden"), true);
    scene.a->setStringAttr(StringToken("hidden"), StringToken(), true);
    EXPECT_EQ(draw(scene.root.get()), (Lines{"1: beginFrame", "1: endFrame"}));
    // The node is visible again before the nested file checks.
    scene.a->setStringAttr(StringToken("sel"), StringToken(), true);

    // Nested files: a hidden one under the root is skipped, one under a node
    // is walked, one without a loaded document is skipped silently.
    RefCount<RootChunk> nested(named(new RootChunk, "nested"));
    nested->addKid(named(new NodeChunk, "n"));
    FileChunk* const atRoot = named(new FileChunk, "fileAtRoot");
    // Both files share the one nested document.
    atRoot->setRoot(nested.get());
    atRoot->setStringAttr(StringToken("hidden"), StringToken("true"), true);
    scene.root->addKid(atRoot);
    FileChunk* const inNode = named(new FileChunk, "fileInNode");
    inNode->setRoot(nested.get());
    // This file carries the same hidden flag as the root-level file, yet the expected walk enters
    // this one. In these cases, the flag only counts for a file directly under the root.
    inNode->setStringAttr(StringToken("hidden"), StringToken("true"), true);
    scene.a1->addKid(inNode);
    // There is no setRoot call, so this file has no document and leaves no line in the log.
    scene.a1->addKid(named(new FileChunk, "unloaded"));
    // The files come after fa1 because they were added to a1 later. Node n inside the file is
    // walked with its own begin and end.
    EXPECT_EQ(draw(scene.root.get()),
              (Lines{"1: beginFrame", "1: beginNode a", "1: beginNode a1", "1: item fa1", "1: beginFile fileInNode in a1",
                     "1: beginNode n", "1: endNode n", "1: endFile fileInNode", "1: endNode a1", "1: item fa",
                     "1: endNode a", "1: endFrame"}));
}

TEST_F(RenderTraversal, SubtreesAreAnnouncedToTheRequesterAlone)
{
    Scene scene;
    LoggingRenderer& first = renderer("1");
    LoggingRenderer& second = renderer("2");
    addRenderer(&first);
    addRenderer(&second);
    std::vector<std::string> inside;
    // renderScene calls this callback during draw. A subtree rendered from it on behalf of the
    // second renderer must reach the second alone, wrapped in beginSubtree and endSubtree.
    renderSystem.sceneCallback = [&](FrameView&, int) {
        const size_t before = log.size();
        renderNodeSubtree(&second, scene.b, Tallix::cMatrix43::identity, true);
        // Only lines written by the subtree call are kept, counted from the log size taken before
        // it.
        inside.assign(log.begin() + static_cast<long>(before), log.end());
        EXPECT_EQ(second.subtreeDepth, 0);
    };
    draw(scene.root.get());
    // renderSystem is global, so the callback is cleared before the locals its lambda captures by
    // reference go out of scope.
    renderSystem.sceneCallback = nullptr;
    EXPECT_EQ(inside, (Lines{"2: beginSubtree b", "2: beginNode b", "2: item fb", "2: endNode b", "2: endSubtree b"}));
}

TEST_F(RenderTraversal, HiddenLayersVersionMovesOnlyOnChange)
{
    Scene scene;
    LoggingRenderer& only = renderer("1");
    addRenderer(&only);
    hidden = {{2, 1}, {1, 0}};
    draw(scene.root.get());
    const int version = hiddenLayersVersion;
    hidden = {{1, 0}, {2, 1}};  // the same set in another order
    draw(scene.root.get());
    EXPECT_EQ(hiddenLayersVersion, version);
    hidden.emplace_back(3, 0);
    draw(scene.root.get());
    // Each frame whose set differs from the previous frame's moves the version by one. Adding {3,
    // 0} gives version + 1, and dropping it again gives version + 2, so going back to an earlier
    // set still counts as a change.
    EXPECT_EQ(hiddenLayersVersion, version + 1);
    hidden.pop_back();
    draw(scene.root.get());
    EXPECT_EQ(hiddenLayersVersion, version + 2);
    // After draw returns, no frame view is current.
    EXPECT_EQ(currentFrameView, nullptr);
}

TEST_F(RenderTraversal, RenderItemsComeFromBlocksThatFramesReuse)
{
    RefCount<RootChunk> root(new RootChunk);
    auto* const node = new NodeChunk;
    root->addKid(node);
    // 300 face groups: each face gets an attribute of its own.
    for (int i = 0; i < 300; ++i) {
        auto* const face = new FaceChunk;
        face->setStringAttr(StringToken("tag"), StringToken("g" + std::to_string(i)), true);
        node->addKid(face);
    }
    LoggingRenderer& only = renderer("1");
    addRenderer(&only);
    const int blocksBefore = renderItemPool.blockCount();
    draw(root.get());
    const int blocksAfter = renderItemPool.blockCount();
    EXPECT_GE(blocksAfter - blocksBefore, 0);
    // The pool ends with exactly max(before, 2) blocks: this frame needs two, and a pool already
    // grown by earlier tests keeps its blocks.
    EXPECT_EQ(blocksAfter, std::max(blocksBefore, 2));
    draw(root.get());
    // A second identical frame reuses the blocks and allocates none.
    EXPECT_EQ(renderItemPool.blockCount(), blocksAfter);
}

TEST(FramePool, ResetDestroysWhatWasHandedOutAndKeepsTheBlocks)
{
    struct Counted {
        explicit Counted(int& alive) : alive(alive) { ++alive; }
        ~Counted() { --alive; }
        int& alive;
    };
    int alive = 0;
    {
        FramePool<Counted> pool;
        for (int i = 0; i < 257; ++i) {
            pool.make(alive);
        }
        // 257 objects need two blocks.
        EXPECT_EQ(pool.blockCount(), 2);
        // reset runs each destructor, bringing alive back to 0, but keeps both blocks. Refilling
        // with 257 objects therefore adds no block.
        pool.reset();
        EXPECT_EQ(alive, 0);
        for (int i = 0; i < 256; ++i) {
            pool.make(alive);
        }
        EXPECT_EQ(pool.blockCount(), 2);
        pool.make(alive);
        EXPECT_EQ(pool.blockCount(), 2);
        EXPECT_EQ(alive, 257);
    }
    // The pool's destructor destroys the 257 objects still handed out.
    EXPECT_EQ(alive, 0);
}

TEST(RenderItemKey, LayersGiveShadersAndInputsUnlessHidden)
{
    RefCount<RootChunk> root(new RootChunk);
    auto* const node = new NodeChunk;
    root->addKid(node);
    auto* const face = new FaceChunk;
    node->addKid(face);
    const char* shaders[] = {"base", "detail", "gloss"};
    std::vector<MatChunk*> materials;
    for (int i = 0; i < 3; ++i) {
        auto* const material = new MatChunk;
        material->setStringAttr(StringToken("shader"), StringToken(shaders[i]), true);
        material->setNumberAttr(StringToken("strength"), static_cast<float>(i), true);
        root->addKid(material);
        auto* const garb = new GarbChunk;
        face->addKid(garb);
        garb->setMaterial(material);
        // The third garb goes to layer group 1 and the first two to group 0, so the hidden pairs
        // differ in group as well as in index.
        garb->setLayerGroup(i == 2 ? 1 : 0);
        materials.push_back(material);
    }
    const FaceLayout* const layout = face->groupKey().layout;
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->count, 3);

    // Hidden entries by position in the layout.
    for (const std::vector<int>& hiddenEntries : {std::vector<int>{}, {0}, {0, 2}, {0, 1, 2}}) {
        std::vector<LayerPair> hidden;
        std::vector<std::string> expected;
        for (int i = 0; i < layout->count; ++i) {
            const FaceLayoutEntry& entry = layout->entries[i];
            // An entry is hidden by its layout position, not by garb order. Each hidden entry adds
            // its (layerGroup, layerIndex) pair, and each visible one adds its shader name in
            // layout order.
            if (std::count(hiddenEntries.begin(), hiddenEntries.end(), i))
                hidden.emplace_back(entry.layerGroup, entry.layerIndex);
            else
                expected.push_back(StringToken::textOf(entry.material->getStringAttr(StringToken("shader")).id()));
        }
        // The pairs are sorted before RenderItem sees them.
        std::sort(hidden.begin(), hidden.end());
        // The item is built outside any frame, from the face's own group key and layout. With
        // hidden entries {0, 2}, only the middle layout entry's shader should stay in the key.
        const RenderItem item(face, face->groupKey().set, layout, &Tallix::cMatrix43::identity, hidden);
        std::vector<std::string> got;
        for (int i = 0; i < item.key.count; ++i) {
            got.push_back(StringToken::textOf(item.key.shaderIds[i]));
        }
        EXPECT_EQ(got, expected);
        // No stream format is set on a key built this way. The materials carry no textures, so
        // each input counts none.
        EXPECT_EQ(item.key.streamFormat, nullptr);
        ASSERT_EQ(item.inputs.count, item.key.count);
        for (int i = 0; i < item.inputs.count; ++i) {
            const ShaderInput& input = *item.inputs.inputs[i];
            EXPECT_EQ(StringToken::textOf(input.stringAttributes->get(StringToken("shader").id())), got[i]);
            EXPECT_TRUE(std::find(hidden.begin(), hidden.end(), LayerPair(input.layerGroup, input.layer)) ==
                        hidden.end());
            EXPECT_EQ(input.textureCount, 0);
        }
    }
    // The layout holds all three materials in an order the test does not fix, hence the sort.
    std::vector<std::string> all;
    for (int i = 0; i < layout->count; ++i)
        all.push_back(StringToken::textOf(layout->entries[i].material->getStringAttr(StringToken("shader")).id()));
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"base", "detail", "gloss"}));
    // Resets the shared shader input pool after the render items built outside any frame.
    shaderInputPool.reset();
}

} // namespace
