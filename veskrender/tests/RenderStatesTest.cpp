/*
 * Checks the render-state and sampler-state stacks, the fixed-capacity state sets they hold, and
 * texture binding, against a device that records every call. Each fixture test brings the stacks
 * to a known point, clears the recorded calls, and then compares what apply or a bind sent with
 * the default tables below. The 68-call counts depend on those tables: 67 render states plus one
 * cull mode. The stacks only send states whose value differs from what the device was last given.
 * resetStateStacks forgets that knowledge, so the next apply sends everything again. The set tests
 * and the Texture wrapper test need no fixture.
 */
#include "TestSupport.h"

#include "veskrender/RenderStates.h"
#include "veskrender/Texture.h"
#include "veskrender/TextureBinding.h"

#include <gmock/gmock.h>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>

namespace {

using ::testing::ElementsAre;

constexpr uint64_t one = 0x3F800000; // 1.0f
// Float-valued states are compared by their bit patterns, and 0.0f's pattern is 0.
constexpr uint64_t zero = 0;

// The render states every frame starts from, as the device must receive them.
const std::map<uint64_t, uint64_t> defaultRenderStates = {
    {7, 1}, {14, 1}, {23, 4}, {15, 0}, {24, 128}, {25, 7}, {168, 15}, {190, 15}, {191, 15}, {192, 15},
    {27, 0}, {19, 2}, {20, 1}, {171, 1}, {206, 0}, {207, 2}, {208, 1}, {209, 1}, {193, 0}, {52, 0},
    {185, 0}, {57, 0}, {56, 8}, {189, 8}, {53, 1}, {54, 1}, {55, 1}, {186, 1}, {187, 1}, {188, 1},
    {58, 0xFFFFFFFF}, {59, 0xFFFFFFFF}, {28, 0}, {34, 0}, {35, 0},
    {36, one}, {37, zero}, {38, one}, {48, 0}, {140, 3}, {29, 0}, {8, 3}, {9, 2}, {16, 1}, {26, 0},
    {136, 1}, {137, 0}, {152, 0}, {156, 0}, {157, 0}, {161, 1}, {162, 0xFFFFFFFF}, {163, 0}, {172, 3},
    {173, 1}, {174, 0}, {175, 0}, {176, 0}, {178, one}, {179, one}, {180, zero}, {181, zero}, {182, one},
    {183, zero}, {184, 0}, {194, 0}, {195, 0},
};

// The thirteen states each sampler starts from. They are checked below for pixel sampler 3 and
// vertex sampler 1, and through texture binding for pixel sampler 2.
const std::map<uint64_t, uint64_t> defaultSamplerStates = {
    {1, 1}, {2, 1}, {3, 1}, {5, 3}, {6, 3}, {7, 2}, {10, 16}, {8, 0}, {4, 0}, {9, 0}, {11, 0}, {12, 0}, {13, 0},
};

// Fixture over the recording device; its helpers turn recorded SetRenderState calls into (state,
// value) pairs in the order they were sent, so tests can check both content and order.
class VeskrenderStateStack : public RecordingDeviceTest {
protected:
    // (state, value) of every SetRenderState since the last clearCalls.
    std::vector<std::pair<uint64_t, uint64_t>> renderStatesSent() const
    {
        std::vector<std::pair<uint64_t, uint64_t>> sent;
        for (const d3d9::RecordedCall& call : callsNamed("SetRenderState"))
            sent.emplace_back(call.args.at(0), call.args.at(1));
        return sent;
    }

    // Builds the pair with uint64_t members so ElementsAre compares it with renderStatesSent's
    // elements without mixing in enum types.
    std::pair<uint64_t, uint64_t> pair(uint64_t state, uint64_t value) const { return {state, value}; }
};

// A fresh stack has told the device nothing, so the first apply sends all 67 table entries plus
// one D3DCULL_NONE cull mode, 68 calls in all; the loop sets the cull mode aside and checks every
// other state arrives once with its default.
TEST_F(VeskrenderStateStack, FirstApplySendsEveryDefaultAndOneCullModeThenNothing)
{
    renderStateStack.apply();
    const auto sent = renderStatesSent();
    ASSERT_EQ(sent.size(), 68u);
    std::map<uint64_t, uint64_t> realStates;
    int cullModes = 0;
    for (const auto& [state, value] : sent) {
        if (state == D3DRS_CULLMODE) {
            ++cullModes;
            EXPECT_EQ(value, uint64_t{D3DCULL_NONE});
            continue;
        }
        EXPECT_TRUE(realStates.emplace(state, value).second) << "state " << state << " sent twice";
    }
    EXPECT_EQ(cullModes, 1);
    EXPECT_EQ(realStates, defaultRenderStates);

    // With the device now holding every default, a second apply has nothing to send.
    device->clearCalls();
    renderStateStack.apply();
    EXPECT_EQ(device->count("SetRenderState"), 0u);
}

TEST_F(VeskrenderStateStack, WorkingSetSendsOnlyItsDifferenceAndClearingRestoresTheDefault)
{
    // Bring the device to the defaults first so only the working set's differences are recorded.
    renderStateStack.apply();
    device->clearCalls();

    renderStateStack.top().set(D3DRS_ALPHABLENDENABLE, 1);
    renderStateStack.top().set(D3DRS_ZFUNC, D3DCMP_LESSEQUAL); // same as the default
    renderStateStack.top().set(D3DRS_AMBIENT, 0x123456);        // not tracked
    renderStateStack.apply();
    // Of the three sets, only alpha blending differs from what the device holds; the equal ZFUNC
    // and the untracked AMBIENT produce no call.
    EXPECT_THAT(renderStatesSent(), ElementsAre(pair(D3DRS_ALPHABLENDENABLE, 1)));

    device->clearCalls();
    // Emptying the working set makes the defaults the target again, so the one state changed
    // earlier goes back to 0.
    renderStateStack.top().clear();
    renderStateStack.apply();
    EXPECT_THAT(renderStatesSent(), ElementsAre(pair(D3DRS_ALPHABLENDENABLE, 0)));
}

TEST_F(VeskrenderStateStack, SetTopReplacesTheWorkingSetAndAppliesOnRequest)
{
    renderStateStack.apply();
    device->clearCalls();

    RenderStateSet set;
    set.setDepth(false, true, D3DCMP_ALWAYS);
    // Passing false replaces the working set without touching the device; the change waits for the
    // next apply.
    renderStateStack.setTop(set, false);
    EXPECT_EQ(device->count("SetRenderState"), 0u);
    renderStateStack.apply();
    // The write state goes out as 0 although setDepth was given true for it, so a true second
    // argument still yields 0 when the first is false.
    EXPECT_THAT(renderStatesSent(), ElementsAre(pair(D3DRS_ZENABLE, 0), pair(D3DRS_ZWRITEENABLE, 0),
                                                pair(D3DRS_ZFUNC, D3DCMP_ALWAYS)));

    device->clearCalls();
    RenderStateSet blend;
    blend.setBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD);
    // setTopAndApply replaces the depth set rather than merging with it. The expected calls
    // interleave reverted and new states in ascending order of their D3DRS values. setBlend is
    // seen to switch alpha blending on as well.
    renderStateStack.setTopAndApply(blend);
    // The depth states return to their defaults, the blend states change.
    EXPECT_THAT(renderStatesSent(),
                ElementsAre(pair(D3DRS_ZENABLE, 1), pair(D3DRS_ZWRITEENABLE, 1), pair(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
                            pair(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), pair(D3DRS_ZFUNC, D3DCMP_LESSEQUAL),
                            pair(D3DRS_ALPHABLENDENABLE, 1)));
}

TEST_F(VeskrenderStateStack, CullPseudoStatesBecomeOneCullMode)
{
    // Each case gives the two pseudo-state values and the single cull mode the device must receive
    // for them.
    struct Case {
        int enable;
        int sense;
        uint64_t mode;
    };
    // Any nonzero enable turns culling on (5 acts like 1), and only a positive sense picks
    // D3DCULL_CW: both 0 and -1 give D3DCULL_CCW.
    const Case cases[] = {
        {1, 1, D3DCULL_CW}, {1, 0, D3DCULL_CCW}, {1, -1, D3DCULL_CCW}, {0, 1, D3DCULL_NONE}, {5, 7, D3DCULL_CW},
    };
    for (const Case& c : cases) {
        // Start each case from a fresh stack so the first apply sends every state and exactly one
        // cull mode can be counted.
        resetStateStacks();
        renderStateStack.top().set(RENDERSTATE_CULL_ENABLE, c.enable);
        renderStateStack.top().set(RENDERSTATE_CULL_SENSE, c.sense);
        device->clearCalls();
        renderStateStack.apply();
        std::vector<uint64_t> modes;
        for (const auto& [state, value] : renderStatesSent()) {
            // Any state number of 65536 or more counts as a pseudo-state here and must be
            // translated, never forwarded.
            EXPECT_LT(state, uint64_t{65536}) << "a pseudo-state reached the device";
            if (state == D3DRS_CULLMODE)
                modes.push_back(value);
        }
        EXPECT_THAT(modes, ElementsAre(c.mode)) << c.enable << ", " << c.sense;
    }
}

TEST_F(VeskrenderStateStack, ResetMakesTheNextApplySendEverythingAgain)
{
    renderStateStack.apply();
    // The device still holds the defaults, but the stack no longer knows it, so the same 68 calls
    // are repeated.
    resetStateStacks();
    device->clearCalls();
    renderStateStack.apply();
    EXPECT_EQ(device->count("SetRenderState"), 68u);
}

TEST_F(VeskrenderStateStack, SamplerStacksServeTheirOwnSamplers)
{
    // Pixel stacks use the sampler index as given; the vertex stack at index 1 sends to
    // D3DVERTEXTEXTURESAMPLER1.
    pixelSamplerStacks[3].apply();
    vertexSamplerStacks[1].apply();
    std::map<uint64_t, std::map<uint64_t, uint64_t>> bySampler;
    for (const d3d9::RecordedCall& call : callsNamed("SetSamplerState"))
        EXPECT_TRUE(bySampler[call.args.at(0)].emplace(call.args.at(1), call.args.at(2)).second);
    ASSERT_EQ(bySampler.size(), 2u);
    EXPECT_EQ(bySampler[3], defaultSamplerStates);
    EXPECT_EQ(bySampler[D3DVERTEXTEXTURESAMPLER1], defaultSamplerStates);

    device->clearCalls();
    SamplerStateSet clamp;
    // INT_MAX for V and W copies the U mode, so all three become clamp; the other ten states
    // already match and are not sent.
    clamp.setAddress(D3DTADDRESS_CLAMP, INT_MAX, INT_MAX);
    pixelSamplerStacks[3].setTopAndApply(clamp);
    std::vector<std::vector<uint64_t>> sent;
    for (const d3d9::RecordedCall& call : callsNamed("SetSamplerState"))
        sent.push_back(call.args);
    // 3 is D3DTADDRESS_CLAMP's value; the sampler index leads each call's arguments.
    EXPECT_THAT(sent, ElementsAre(std::vector<uint64_t>{3, D3DSAMP_ADDRESSU, 3}, std::vector<uint64_t>{3, D3DSAMP_ADDRESSV, 3},
                                  std::vector<uint64_t>{3, D3DSAMP_ADDRESSW, 3}));
}

// Copies the live entries, the first count of them, into (state, value) pairs so whole sets
// compare with one EXPECT_EQ.
template <class Set>
std::vector<std::pair<int, int>> entriesOf(const Set& set)
{
    std::vector<std::pair<int, int>> entries;
    for (int i = 0; i < set.count; ++i)
        entries.emplace_back(set.entries[i].state, set.entries[i].value);
    return entries;
}

TEST(VeskrenderStateSets, KeepEntriesSortedAndDropStatesBeyondCapacity)
{
    RenderStateSet set;
    // Inserting 200 down to 121 adds 80 states in descending order; the set must still store them
    // ascending.
    for (int state = 200; state > 120; --state)
        set.set(state, state * 2);
    ASSERT_EQ(set.count, 80);
    for (int i = 1; i < set.count; ++i)
        EXPECT_LT(set.entries[i - 1].state, set.entries[i].state);

    set.set(5, 1); // an 81st state is dropped
    EXPECT_EQ(set.count, 80);
    // find reports an absent state as -1, so the dropped state is stored nowhere.
    EXPECT_EQ(set.find(5), -1);
    set.set(150, 7); // replacing stays possible
    EXPECT_EQ(set.entries[set.find(150)].value, 7);

    SamplerStateSet sampler;
    // Seventeen states against a capacity of 16: the last one is dropped the same way.
    for (int state = 1; state <= 17; ++state)
        sampler.set(state, state);
    EXPECT_EQ(sampler.count, 16);
    EXPECT_EQ(sampler.find(17), -1);

    RenderStateSet copy;
    // Assignment must carry both the entries and the count across, since entriesOf reads only the
    // first count entries.
    copy = set;
    EXPECT_EQ(entriesOf(copy), entriesOf(set));
}

TEST(VeskrenderStateSets, HelpersWriteTheirStates)
{
    using Entries = std::vector<std::pair<int, int>>;
    RenderStateSet depth;
    depth.setDepth(true, false, D3DCMP_LESS);
    // Booleans are stored as 1 and 0, and the compare function as its D3DCMP value.
    EXPECT_EQ(entriesOf(depth), (Entries{{7, 1}, {14, 0}, {23, 2}}));

    RenderStateSet alpha;
    alpha.setAlphaTest(1, 64, D3DCMP_GREATER);
    EXPECT_EQ(entriesOf(alpha), (Entries{{15, 1}, {24, 64}, {25, 5}}));

    RenderStateSet colour;
    colour.setColorWrite(true, false, 0);
    colour.setColorWrite(false, true, 3);
    colour.setColorWrite(true, true, 4); // no such target
    // Targets 0 and 3 each write their own state, and target 4 writes nothing, so only two entries
    // remain.
    EXPECT_EQ(entriesOf(colour), (Entries{{168, 7}, {192, 8}}));

    SamplerStateSet address;
    address.setAddress(D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, INT_MAX);
    // An INT_MAX mode copies U, not the mode before it: W becomes mirror (2) while V is clamp (3).
    EXPECT_EQ(entriesOf(address), (Entries{{1, 2}, {2, 3}, {3, 2}}));

    SamplerStateSet filter;
    filter.setFilter(D3DTEXF_POINT, INT_MAX, D3DTEXF_NONE, 4);
    // INT_MAX for the second filter repeats the first, so POINT fills both of the first two
    // states; the last argument is stored as a plain number.
    EXPECT_EQ(entriesOf(filter), (Entries{{5, 1}, {6, 1}, {7, 0}, {10, 4}}));
}

class VeskrenderTextureBinding : public RecordingDeviceTest {
protected:
    // Creates a 4x4 managed texture and hands it to a Texture, then drops the creation reference
    // so the wrapper's own reference keeps it alive, as the wrapper test below shows.
    std::unique_ptr<Texture> makeTexture()
    {
        IDirect3DTexture9* raw = nullptr;
        EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &raw, nullptr), D3D_OK);
        auto texture = std::make_unique<Texture>(raw);
        raw->Release();
        return texture;
    }

    int setTextureCount() const { return static_cast<int>(device->count("SetTexture")); }
};

TEST_F(VeskrenderTextureBinding, SameTextureTwiceIsOneSetTextureAndNullOnEmptyIsNone)
{
    const std::unique_ptr<Texture> texture = makeTexture();
    texture->samplerStates.setAddress(D3DTADDRESS_CLAMP);
    // Clear after setup so only the binding's calls are counted.
    device->clearCalls();

    // Binding null to a stage that holds nothing needs no call.
    bindPixelTexture(2, nullptr);
    EXPECT_EQ(setTextureCount(), 0);

    bindPixelTexture(2, texture.get());
    const auto setTextures = callsNamed("SetTexture");
    ASSERT_EQ(setTextures.size(), 1u);
    // The stage index and the raw base texture pointer are the call's two arguments.
    EXPECT_EQ(setTextures[0].args, (std::vector<uint64_t>{2, reinterpret_cast<uintptr_t>(texture->getBaseTexture())}));
    // The texture's sampler states go through that sampler's stack.
    std::map<uint64_t, uint64_t> samplerStates;
    for (const d3d9::RecordedCall& call : callsNamed("SetSamplerState")) {
        EXPECT_EQ(call.args.at(0), 2u);
        samplerStates[call.args.at(1)] = call.args.at(2);
    }
    // This is the sampler stack's first apply, so all 13 states are sent, with the texture's clamp
    // in U and W.
    EXPECT_EQ(samplerStates.size(), defaultSamplerStates.size());
    EXPECT_EQ(samplerStates[D3DSAMP_ADDRESSU], 3u);
    EXPECT_EQ(samplerStates[D3DSAMP_ADDRESSW], 3u);

    device->clearCalls();
    bindPixelTexture(2, texture.get());
    // Rebinding the same texture sends neither SetTexture nor any sampler state.
    EXPECT_TRUE(device->calls().empty());

    // A stage holding a texture is unbound with one call; a second null bind finds it already
    // empty.
    bindPixelTexture(2, nullptr);
    EXPECT_EQ(setTextureCount(), 1);
    bindPixelTexture(2, nullptr);
    EXPECT_EQ(setTextureCount(), 1);
}

TEST_F(VeskrenderTextureBinding, BindTexturesUnbindsStagesBeyondTheLists)
{
    const std::unique_ptr<Texture> first = makeTexture();
    const std::unique_ptr<Texture> second = makeTexture();
    // Two pixel stages and one vertex stage; count says how many leading slots are in use.
    TextureList pixels;
    pixels.textures[0] = first.get();
    pixels.textures[1] = second.get();
    pixels.count = 2;
    TextureList vertices;
    vertices.textures[0] = second.get();
    vertices.count = 1;

    // texturesDiffer compares the lists with what is bound, so it is true before the bind and
    // false right after.
    EXPECT_TRUE(texturesDiffer(pixels, vertices));
    bindTextures(pixels, vertices);
    EXPECT_FALSE(texturesDiffer(pixels, vertices));
    std::vector<uint64_t> samplers;
    for (const d3d9::RecordedCall& call : callsNamed("SetTexture"))
        samplers.push_back(call.args.at(0));
    // The vertex list goes to D3DVERTEXTEXTURESAMPLER0, after the two pixel stages.
    EXPECT_THAT(samplers, ElementsAre(0, 1, D3DVERTEXTEXTURESAMPLER0));

    TextureList shorter = pixels;
    shorter.count = 1;
    EXPECT_TRUE(texturesDiffer(shorter, vertices)); // stage 1 still holds a texture
    TextureList swapped = pixels;
    // Same count, but a different texture at stage 1.
    swapped.textures[1] = first.get();
    EXPECT_TRUE(texturesDiffer(swapped, vertices));

    device->clearCalls();
    // Empty lists unbind exactly the three stages that held textures, each with a null texture,
    // and send nothing for stages already empty.
    bindTextures(TextureList{}, TextureList{});
    samplers.clear();
    for (const d3d9::RecordedCall& call : callsNamed("SetTexture")) {
        samplers.push_back(call.args.at(0));
        EXPECT_EQ(call.args.at(1), 0u);
    }
    EXPECT_THAT(samplers, ElementsAre(0, 1, D3DVERTEXTEXTURESAMPLER0));
    EXPECT_FALSE(texturesDiffer(TextureList{}, TextureList{}));
}

TEST(VeskrenderTextureWrap, KindFollowsTheResourceTypeAndFramesAreBounded)
{
    d3d9::RecordingDevice* device = d3d9::createRecordingDevice();
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    {
        const Texture texture(cube);
        EXPECT_EQ(texture.kind, Texture::KIND_CUBEMAP);
        EXPECT_EQ(texture.getCubeTexture(), cube);
        EXPECT_EQ(texture.getTexture(), nullptr);
        // Only a 2D texture answers getTexture; indexes outside the frames, positive or negative,
        // give null instead of reading past them.
        EXPECT_EQ(texture.getBaseTexture(1), nullptr);
        EXPECT_EQ(texture.getBaseTexture(-2), nullptr);
    }
    // The wrapper took and gave back its own reference.
    EXPECT_EQ(cube->AddRef(), 2u);
    // These two releases undo the AddRef above and the creation reference.
    cube->Release();
    cube->Release();

    // A null base texture gives KIND_NONE with no frames at all.
    const Texture none(static_cast<IDirect3DBaseTexture9*>(nullptr));
    EXPECT_EQ(none.kind, Texture::KIND_NONE);
    EXPECT_TRUE(none.frames.empty());
    device->Release();
}

} // namespace
