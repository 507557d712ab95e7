// ShaderRender on the recording device: culling, state merging, sorting and
// the per-mesh vertex images, judged by the device calls it causes.
#include "QuadScene.h"
#include "ShaderTestSupport.h"
#include "TestSupport.h"

#include "veskrender/Camera.h"
#include "veskrender/RenderStates.h"
#include "veskrender/buffers/DrawPrim.h"
#include "veskrender/render/ShaderRender.h"
#include "veskrender/shader/LoadShader.h"
#include "veskrender/shader/Shader.h"
#include "veskrender/shader/ShaderCombo.h"
#include "veskrender/shader/ShaderRegistry.h"
#include "veskrender/shader/StreamFormat.h"
#include "veskrender/texture/VeskTexChunk.h"

#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/model/ChunkRegistry.h"

#include <gtest/gtest.h>

#include <d3d9.h>

#include <map>

namespace {

// A box counts as outside only when all of it lies beyond one single plane. "Straddles" and
// "encloses" cross planes and stay in. "Below, wider" overflows x and z but lies wholly under y =
// -1, so it is culled.
TEST(OutsideViewVolume, OnlyBoxesWhollyOutsideOnePlaneAreCulled)
{
    // With the identity as clip matrix the volume is -1..1 in x and y, 0..1 in z.
    struct Case {
        const char* name;
        float min[3];
        float max[3];
        bool outside;
    };
    const Case cases[] = {
        {"inside", {-0.5f, -0.5f, 0.2f}, {0.5f, 0.5f, 0.8f}, false},
        {"straddles the right plane", {0.5f, -0.5f, 0.2f}, {3.0f, 0.5f, 0.8f}, false},
        {"encloses the volume", {-9.0f, -9.0f, -9.0f}, {9.0f, 9.0f, 9.0f}, false},
        {"beyond the far plane", {-0.5f, -0.5f, 1.5f}, {0.5f, 0.5f, 2.0f}, true},
        {"behind the near plane", {-0.5f, -0.5f, -2.0f}, {0.5f, 0.5f, -0.1f}, true},
        {"left", {-3.0f, -0.5f, 0.2f}, {-1.5f, 0.5f, 0.8f}, true},
        {"below, wider than the volume", {-5.0f, -3.0f, -5.0f}, {5.0f, -1.2f, 5.0f}, true},
        {"above", {-0.5f, 1.1f, 0.2f}, {0.5f, 2.0f, 0.8f}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outsideViewVolume(c.min, c.max, Tallix::cMatrix44::identity), c.outside) << c.name;
    }
}

// Counts each call to modify and, if `extra` is set, adds that set to the record. This lets a test
// see how many merges ran and whether sets added by a modifier take part in them.
class CountingModifier : public StateModifier {
public:
    void modify(RenderStateRecord& record) override
    {
        ++calls;
        if (extra)
            record.addStateSet(extra);
    }
    int calls = 0;
    RenderStateSet* extra = nullptr;
};

// Worked case: ALPHABLENDENABLE is 0 in the defaults, 1 in `first` and 2 in `second`, and the
// merge gives 2. ZENABLE comes only from the defaults, SRCBLEND only from `first`, and DESTBLEND
// only from the set the modifier adds.
TEST(MergeStates, LaterSetsWinAndTheResultIsCappedAtEightyStates)
{
    RenderStateSet defaults;
    defaults.set(D3DRS_ZENABLE, 1);
    defaults.set(D3DRS_ALPHABLENDENABLE, 0);
    RenderStateSet first;
    first.set(D3DRS_ALPHABLENDENABLE, 1);
    first.set(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    RenderStateSet second;
    second.set(D3DRS_ALPHABLENDENABLE, 2);
    RenderStateSet fromModifier;
    fromModifier.set(D3DRS_DESTBLEND, D3DBLEND_ONE);
    CountingModifier modifier;
    modifier.extra = &fromModifier;

    RenderStateRecord record;
    record.addStateSet(&first);
    record.addStateSet(&second);
    record.addStateModifier(&modifier);
    mergeStates(record, defaults);
    // mergeStates leaves its result on top of renderStateStack.
    const RenderStateSet& merged = renderStateStack.top();
    const std::map<int, int> expected = {{D3DRS_ZENABLE, 1},
                                         {D3DRS_ALPHABLENDENABLE, 2},
                                         {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                                         {D3DRS_DESTBLEND, D3DBLEND_ONE}};
    std::map<int, int> got;
    for (int i = 0; i < merged.count; ++i) {
        got[merged.entries[i].state] = merged.entries[i].value;
        // The merged entries must come out in strictly ascending state order.
        if (i > 0) {
            EXPECT_LT(merged.entries[i - 1].state, merged.entries[i].state);
        }
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(modifier.calls, 1);

    // Eighty states of the defaults and one more from a set: the highest goes.
    RenderStateSet full;
    // States 1 to capacity (eighty), each set to 7, fill the defaults. Adding state 1000 makes
    // eighty-one states, and the highest number, 1000, is the one dropped.
    for (int state = 1; state <= RenderStateSet::capacity; ++state)
        full.set(state, 7);
    RenderStateSet beyond;
    beyond.set(1000, 1);
    RenderStateRecord overflowing;
    overflowing.addStateSet(&beyond);
    mergeStates(overflowing, full);
    EXPECT_EQ(renderStateStack.top().count, RenderStateSet::capacity);
    EXPECT_EQ(renderStateStack.top().find(1000), -1);
    // Clears the stacks so the merged sets do not carry over into other tests.
    resetStateStacks();
}

// Gives every item the state sets of its first material, and a counting
// modifier so that every state merge shows.
class StatefulRender : public ShaderRender {
public:
    using ShaderRender::ShaderRender;

    // Before drawing, adds the state set mapped to the first material of the item's layout, if
    // there is one. Every item also gets the counting modifier, so each merge of its states is
    // counted.
    bool drawItem(RenderItem* item) override
    {
        if (item->layout && item->layout->count > 0) {
            const auto found = statesOf.find(item->layout->entries[0].material);
            if (found != statesOf.end())
                item->addStateSet(found->second);
        }
        item->addStateModifier(&modifier);
        return ShaderRender::drawItem(item);
    }

    // setupItem is called for each item as it is drawn, so `drawOrder` ends up holding the frame's
    // draw order.
    ItemSetup setupItem(RenderItem* item, const RenderStateRecord*& lastRecord) override
    {
        drawOrder.push_back(item);
        return ShaderRender::setupItem(item, lastRecord);
    }

    std::map<const MatChunk*, RenderStateSet*> statesOf;
    CountingModifier modifier;
    // The items of the frame in the order they were drawn.
    std::vector<const RenderItem*> drawOrder;
};

RenderStateSet defaultStates()
{
    RenderStateSet states;
    states.setDefaults();
    return states;
}

class ShaderRenderTest : public RecordingDeviceTest {
protected:
    void SetUp() override
    {
        RecordingDeviceTest::SetUp();
        shadertest::prepareShaderFolder();
        forgetBoundStreams();
        loadShaders({"shaders"});
        registerTexChunkType();
        createDrawPrimBuffers();
        // The callback flushes the renderer, so queued items are drawn inside renderScene.
        renderSystem.sceneCallback = [this](FrameView&, int) { renderer.flush(); };
        addRenderer(&renderer);
        camera.position = Tallix::cVector3{0.0f, 0.0f, -5.0f};
        camera.forward = Tallix::cVector3{0.0f, 0.0f, 1.0f};
    }

    void TearDown() override
    {
        // The renderers and the callback are removed before the scene is released. drawPrimFlush
        // runs before its buffers are destroyed.
        removeAllRenderers();
        renderSystem.sceneCallback = nullptr;
        scene.root = nullptr;
        drawPrimFlush(true);
        destroyDrawPrimBuffers();
        unbindShaderCombo();
        shadertest::resetShaderSystem();
        forgetBoundStreams();
        registerChunk<TexChunk>();
        RecordingDeviceTest::TearDown();
    }

    void drawFrame()
    {
        // Each call is a new frame: the counter advances, and the transform and state stacks start
        // empty.
        ++renderSystem.frameCounter;
        resetTransforms();
        resetStateStacks();
        FrameView view;
        view.root = scene.root.get();
        view.camera = &camera;
        view.hiddenLayers = hidden;
        view.width = 64;
        view.height = 64;
        renderScene(view, 0, Tallix::cMatrix43::identity);
        // Unbinding the combination after the frame means the next frame must bind its
        // combinations again, so shaderBinds counts the binds of a single frame.
        unbindShaderCombo();
    }

    // Triangles the device was asked to draw.
    int trianglesOnDevice() const
    {
        int triangles = 0;
        // In IDirect3DDevice9::DrawIndexedPrimitive, argument 5 is the primitive count, which for
        // triangle lists is the number of triangles.
        for (const d3d9::RecordedCall& call : callsNamed("DrawIndexedPrimitive"))
            triangles += static_cast<int>(call.args[5]);
        return triangles;
    }

    int shaderBinds() const
    {
        int binds = 0;
        for (const d3d9::RecordedCall& call : callsNamed("SetVertexShader"))
            binds += call.args[0] != 0 ? 1 : 0;
        return binds;
    }

    StatefulRender renderer{defaultStates()};
    LumCamera camera;
    QuadScene scene;
    std::vector<LayerPair> hidden;
};

TEST_F(ShaderRenderTest, HundredsOfNodesDrawSortedByShaderWithOneMergePerStateChange)
{
    TexChunk* const texture = scene.addTexture(solidImage(4, 4, 0xFF808080u));
    MatChunk* const materials[3] = {scene.addMaterial("alphatexture", texture),
                                    scene.addMaterial("alphatexture", texture),
                                    scene.addMaterial("coloralpha", nullptr)};
    RenderStateSet blended;
    blended.setBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD);
    RenderStateSet unlit;
    unlit.set(D3DRS_ZWRITEENABLE, 0);
    renderer.statesOf[materials[0]] = &blended;
    renderer.statesOf[materials[2]] = &unlit;
    for (int i = 0; i < 300; ++i) {
        const float x = static_cast<float>(i % 20) * 0.2f - 2.0f;
        const float y = static_cast<float>(i / 20) * 0.2f - 1.5f;
        scene.addQuadNode(materials[i % 3], placedAt(x, y, 0.0f), 1, 0.1f);
    }
    drawFrame();  // compiles the two combinations
    // Clearing here means the counts below belong to the second frame only.
    device->clearCalls();
    renderer.modifier.calls = 0;

    drawFrame();
    EXPECT_EQ(renderer.queue.size(), 0u);
    // 300 quads of one face each, at two triangles per face, make 600 triangles.
    EXPECT_EQ(renderer.trianglesDrawn, 600);
    EXPECT_EQ(trianglesOnDevice(), 600);
    // Sorted by key: each combination is bound once a frame.
    EXPECT_EQ(shaderBinds(), 2);
    // Items of one material follow each other: one merge per material.
    EXPECT_EQ(renderer.modifier.calls, 3);
    // Blending is sent with the frame's first states, then switched at most
    // on and off once.
    int blendChanges = 0;
    for (const d3d9::RecordedCall& call : callsNamed("SetRenderState"))
        blendChanges += call.args[0] == D3DRS_ALPHABLENDENABLE ? 1 : 0;
    EXPECT_LE(blendChanges, 3);
}

// gcd(37, 150) = 1, so `place` runs through all 150 positions once for i = 0 to 149 and then
// repeats; nodes therefore share transforms. Materials follow (i * 7) % 5, and face counts cycle
// through 1 to 3. Every fourth node's first face gets a "group" attribute of "a" or "b".
TEST_F(ShaderRenderTest, ItemsAreDrawnInTheOrderOfCompareRenderItems)
{
    // Shaders, attribute sets, state sets and transforms all vary; some nodes
    // share a transform, so that the state sets decide, and negative
    // coordinates make the byte order of the transforms differ from their
    // value order.
    TexChunk* const texture = scene.addTexture(solidImage(4, 4, 0xFF808080u));
    MatChunk* const materials[5] = {
        scene.addMaterial("alphatexture", texture), scene.addMaterial("coloralpha", nullptr),
        scene.addMaterial("alphatexture", texture), scene.addMaterial("coloralpha", nullptr),
        scene.addMaterial("coloralpha", nullptr)};
    RenderStateSet blended;
    blended.setBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD);
    RenderStateSet unlit;
    unlit.set(D3DRS_ZWRITEENABLE, 0);
    renderer.statesOf[materials[0]] = &blended;
    renderer.statesOf[materials[3]] = &unlit;
    renderer.statesOf[materials[4]] = &blended;
    for (int i = 0; i < 400; ++i) {
        const int place = (i * 37) % 150;
        const float x = static_cast<float>(place % 15) * 0.25f - 1.8f;
        const float y = static_cast<float>(place / 15) * 0.3f - 1.4f;
        NodeChunk* const node = scene.addQuadNode(materials[(i * 7) % 5], placedAt(x, y, 0.0f), 1 + i % 3, 0.05f);
        if (i % 4 == 0)
            node->faces().first()->setStringAttr(StringToken("group"), StringToken(i % 8 == 0 ? "a" : "b"), true);
    }
    std::vector<const RenderItem*> sorted;
    renderSystem.sceneCallback = [&](FrameView&, int) {
        renderer.drawOrder.clear();
        renderer.flush();
        sorted = renderer.drawOrder;
        // Items that the ordering counts as equal may be drawn in any order among themselves. So
        // each drawn item is checked to be equivalent to the sorted item at the same index, where
        // neither compares less than the other, rather than to be the same item.
        std::sort(sorted.begin(), sorted.end(), compareRenderItems);
        for (size_t i = 0; i < sorted.size(); ++i) {
            ASSERT_FALSE(compareRenderItems(renderer.drawOrder[i], sorted[i]) ||
                         compareRenderItems(sorted[i], renderer.drawOrder[i]))
                << "item " << i << " of " << sorted.size();
        }
    };
    drawFrame();
    // Every node gives at least one item, so 400 nodes make at least 400.
    EXPECT_GE(sorted.size(), 400u);
}

TEST_F(ShaderRenderTest, CulledNodesOfferTheirItemsToTheNextRenderer)
{
    MatChunk* const material = scene.addMaterial("coloralpha", nullptr);
    // At z = -50 the node is behind the camera at z = -5, so ShaderRender culls it.
    scene.addQuadNode(material, placedAt(0.0f, 0.0f, -50.0f), 1, 1.0f);
    struct Catcher : Renderer {
        bool drawItem(RenderItem*) override
        {
            ++items;
            // Returning true accepts the item, so the catcher counts each item offered to it.
            return true;
        }
        int items = 0;
    } catcher;
    addRenderer(&catcher);
    drawFrame();
    EXPECT_EQ(catcher.items, 1);
    EXPECT_EQ(renderer.trianglesDrawn, 0);
    EXPECT_EQ(device->count("DrawIndexedPrimitive"), 0u);
    // The catcher lives on the stack, so it is removed before it goes out of scope.
    removeAllRenderers();
}

// Both shaders are registered by hand. "rs_uncached" carries the nocache define, and that define
// is the only difference between them.
TEST_F(ShaderRenderTest, VertexImagesAreRebuiltOnlyWhenTheirInputsChange)
{
    Shader plain(StringToken("rs_plain").id());
    Shader uncached(StringToken("rs_uncached").id());
    uncached.defines.set(StringToken("nocache").id(), tokTrue.id());
    registerShader(&plain);
    registerShader(&uncached);
    struct Case {
        const char* shader;
        bool rebuiltEveryFrame;
    };
    for (const Case c : {Case{"rs_plain", false}, Case{"rs_uncached", true}}) {
        SCOPED_TRACE(c.shader);
        scene.root = new RootChunk;
        NodeChunk* const node = scene.addQuadNode(scene.addMaterial(c.shader, nullptr), Tallix::cMatrix43::identity, 1, 1.0f);
        TessCache& cache = node->faces().first()->rawTessCache();
        drawFrame();
        ASSERT_FALSE(cache.vertexImage.empty());
        // A marked image shows whether the next frame built it again.
        const uint8_t first = cache.vertexImage[0];
        // XOR with 0xFF always changes the byte, so it returns to `first` only if the frame builds
        // the image again.
        cache.vertexImage[0] = static_cast<uint8_t>(first ^ 0xFF);
        drawFrame();
        EXPECT_EQ(cache.vertexImage[0] == first, c.rebuiltEveryFrame);

        // New hidden layers rebuild every image once.
        cache.vertexImage[0] = static_cast<uint8_t>(first ^ 0xFF);
        // Changing the hidden layers forces a rebuild even of the cached image. The next frame
        // with the same layers falls back to the cache.
        hidden = {{5, 5}};
        drawFrame();
        EXPECT_EQ(cache.vertexImage[0], first);
        cache.vertexImage[0] = static_cast<uint8_t>(first ^ 0xFF);
        drawFrame();
        EXPECT_EQ(cache.vertexImage[0] == first, c.rebuiltEveryFrame);
        hidden.clear();
    }
    scene.root = nullptr;
    unregisterShader(&plain);
    unregisterShader(&uncached);
}

TEST_F(ShaderRenderTest, FacesOutsideTheViewAreSkippedUnlessTheShadersSayNocull)
{
    Shader everywhere(StringToken("rs_everywhere").id());
    everywhere.defines.set(StringToken("nocull").id(), tokTrue.id());
    registerShader(&everywhere);
    struct Case {
        const char* shader;
        int triangles;
    };
    // Only the face in view is drawn with coloralpha, giving 2 triangles. The nocull define makes
    // ShaderRender draw both faces, giving 4.
    for (const Case c : {Case{"coloralpha", 2}, Case{"rs_everywhere", 4}}) {
        SCOPED_TRACE(c.shader);
        scene.root = new RootChunk;
        // Two quads 60 apart: the node straddles the view, one face is outside.
        scene.addQuadNode(scene.addMaterial(c.shader, nullptr), placedAt(30.0f, 0.0f, 0.0f), 2, 60.0f);
        drawFrame();
        EXPECT_EQ(renderer.trianglesDrawn, c.triangles);
    }
    scene.root = nullptr;
    unregisterShader(&everywhere);
}

} // namespace
