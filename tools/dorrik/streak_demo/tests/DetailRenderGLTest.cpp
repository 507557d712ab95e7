/*
 * Drives the detail renderer through DemoRenderFixture. Each case builds a scene whose material 18
 * carries a detail texture, draws a 420-pixel frame with a blur type, direction and amount, and
 * reads pixels of the copy previewed from (16, 16). Tweaks such as the pass count and the fade are
 * changed over the tweak server. waitFor then polls the DemoTweaks globals before drawing. SetUp
 * first puts back the registered ranges and defaults, so the outcome does not depend on the order
 * of the cases.
 */
#include "DemoRenderFixture.h"
#include "TweakClient.h"

#include "app/DemoTweaks.h"
#include "render/DetailRender.h"

#include "veskrender/Camera.h"
#include "veskrender/Texture.h"

#include "scene/chunks/MatChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/model/ChunkRegistry.h"

#include "scene/base/RefCount.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

int channelDistance(uint32_t a, uint32_t b)
{
    // Largest absolute difference over the red, green and blue bytes: 0x808080 against 0x838080
    // gives 3.
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return worst;
}

int brightness(uint32_t rgb)
{
    // The red byte only; the line images are white on black, so one channel shows the intensity.
    return static_cast<int>((rgb >> 16) & 0xFF);
}

std::vector<Image*> layered(int size, uint32_t rgb, int layers)
{
    std::vector<Image*> faces;
    // layers + 1 images, face 0 plus one per blurred layer, so layered(16, c, 8) makes nine faces.
    for (int i = 0; i <= layers; ++i)
        faces.push_back(solidImage(size, rgb));
    return faces;
}

// Waits until the server thread has stored the value.
template <typename Read, typename T>
bool waitFor(Read read, T value)
{
    // Polls every 10 ms for at most 5 s, then compares once more, so a value stored right at the
    // deadline still counts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (read() != value && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return read() == value;
}

std::string floatBits(float value)
{
    return std::to_string(std::bit_cast<int32_t>(value));
}

// "E'name'NF<min> <max> <value>" with each given as its bits.
std::string floatEntry(const char* name, float min, float max, float value)
{
    // For example, floatEntry("fade_amount", 0, 256, 175) carries the bit patterns 0, 1132462080
    // and 1127153664.
    return std::string("E'") + name + "'NF" + floatBits(min) + " " + floatBits(max) + " " + floatBits(value) + "\n";
}

// The registered ranges and defaults.
void restoreTweaks(int port)
{
    // The listing request after the entries makes the exchange wait for its closing "D''" line;
    // gauss_passes goes back to 16 within 0..100.
    tweakExchange(port,
                  floatEntry("fade_amount", 0.0f, 256.0f, 175.0f) + floatEntry("lerp_amount", 0.0f, 100.0f, 30.0f) +
                      floatEntry("gauss_amount", 0.0f, 0.25f, 0.15f) +
                      floatEntry("gauss_curve", 0.0f, 0.001f, 0.00002f) + "E'gauss_passes'NI0 100 16\nL''\n",
                  "D''\n");
}

// Each test starts from the registered ranges and defaults, whatever the
// tests before it in this program sent.
class DetailRenderGL : public DemoRenderFixture {
protected:
    void SetUp() override
    {
        DemoRenderFixture::SetUp();
        // A skipped or fatally failed base SetUp leaves no server to talk to.
        if (!IsSkipped() && !HasFatalFailure())
            restoreTweaks(tweakPort);
    }
};

TEST_F(DetailRenderGL, ConstantDetailComesOutUnchangedAndIsPreviewedInABlackFrame)
{
    struct Case {
        int blurType;
        const char* mode;
        uint32_t colour;
        float amount;
    };
    // Lerp with and without a mode, Lerp with amount 0, and Realtime with and without an amount:
    // every case must reproduce its constant colour within 3 per channel.
    const Case cases[] = {
        {DetailRender::Lerp, "full color, single channel", 0xC87828, 0.02f},
        {DetailRender::Lerp, "three channel", 0x909090, 0.02f},
        {DetailRender::Lerp, "", 0x606060, 0.0f},
        {DetailRender::Realtime, "", 0xC87828, 0.02f},
        {DetailRender::Realtime, "", 0x3060A0, 0.0f},
    };
    // A black frame one pixel wide around the copy at (16, 16) to (31, 31),
    // the copy's first and last rows and columns included.
    const std::pair<int, int> frame[] = {{15, 15}, {32, 15}, {15, 24}, {24, 32}, {32, 32}, {33, 33}, {40, 40}};
    // The copy is 16 by 16 because the texture has 16 texels per side; these points cover its
    // corners and middle.
    const std::pair<int, int> copy[] = {{16, 16}, {16, 24}, {24, 16}, {24, 24}, {31, 16}, {16, 31}, {31, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.blurType << " mode '" << c.mode << "' amount " << c.amount);
        const RefCount<RootChunk> scene(makeDetailScene(layered(16, c.colour, 8), c.mode, 16.0f, 16.0f));
        ASSERT_TRUE(drawFrame(scene.get(), c.blurType, 0.7f, c.amount));
        for (const auto& [x, y] : frame)
            EXPECT_EQ(pixel(x, y), 0x000000u) << x << "," << y;
        for (const auto& [x, y] : copy)
            EXPECT_LE(channelDistance(pixel(x, y), c.colour), 3) << x << "," << y << ": " << std::hex << pixel(x, y);
    }
}

TEST_F(DetailRenderGL, LargeTexturesPreviewAt384)
{
    const RefCount<RootChunk> scene(makeDetailScene({solidImage(1024, 0x808080)}, "", 0.0f, 0.0f));
    ASSERT_TRUE(drawFrame(scene.get(), DetailRender::Lerp, 0.0f, 0.0f));
    // A 1024-texel texture previews at 384 pixels: (399, 399) is still grey, while 390 past 16 in
    // x or y is black, inside the 420-pixel view.
    EXPECT_LE(channelDistance(pixel(16 + 383, 16 + 383), 0x808080), 3);
    EXPECT_EQ(pixel(16 + 390, 16 + 100), 0x000000u);
    EXPECT_EQ(pixel(16 + 100, 16 + 390), 0x000000u);
}

TEST_F(DetailRenderGL, RealtimeBlurSpreadsALineOnlyAlongTheMotion)
{
    // One pass keeps each tap bright enough to see in eight bits.
    tweakExchange("S'gauss_passes'NI 1\n", "");
    ASSERT_TRUE(waitFor([] { return static_cast<int>(DemoTweaks::gaussPasses); }, 1));
    constexpr int size = 64;
    // The line sits at texel 32 of 64, so it shows at pixel 48 of the view.
    constexpr int centre = 16 + size / 2;
    // Direction 0 moves along +z, which the texture's v follows.
    struct Case {
        bool vertical;
        bool spreads;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.vertical ? "line along the motion" : "line across the motion");
        const RefCount<RootChunk> scene(makeDetailScene({lineImage(size, c.vertical)}, "", 0.0f, 0.0f));
        ASSERT_TRUE(drawFrame(scene.get(), DetailRender::Realtime, 0.0f, 0.1f));
        for (int offset : {3, 4}) {
            // Pixels 3 and 4 to either side of the line: blurred across the motion they must light
            // up, along it they must stay black.
            const uint32_t beside = c.vertical ? pixel(centre + offset, 40) : pixel(40, centre + offset);
            const uint32_t before = c.vertical ? pixel(centre - offset, 40) : pixel(40, centre - offset);
            if (c.spreads) {
                EXPECT_GT(brightness(beside), 8) << offset;
                EXPECT_GT(brightness(before), 8) << offset;
            } else {
                EXPECT_EQ(brightness(beside), 0) << offset;
                EXPECT_EQ(brightness(before), 0) << offset;
            }
        }
        // Along the line nothing changes: it stays lit.
        const uint32_t along = c.vertical ? pixel(centre, 40) : pixel(40, centre);
        // The line's pixel and its neighbour are summed because the texel may land on either.
        EXPECT_GT(brightness(along) + brightness(c.vertical ? pixel(centre - 1, 40) : pixel(40, centre - 1)), 40);
    }
}

TEST_F(DetailRenderGL, MipBiasFollowsFadeAmountAndOtherModesClearIt)
{
    const RefCount<RootChunk> scene(makeDetailScene({solidImage(16, 0x808080)}, "", 0.0f, 0.0f));
    ASSERT_TRUE(drawFrame(scene.get(), DetailRender::MipBias, 0.0f, 0.02f));
    ASSERT_NE(host->renderer.detailTexture, nullptr);
    // The bias is stored in the sampler states as the bit pattern of a float; a missing entry
    // reads as 0.
    const auto bias = [this] {
        const SamplerStateSet& states = host->renderer.detailTexture->samplerStates;
        const int index = states.find(D3DSAMP_MIPMAPLODBIAS);
        return index < 0 ? 0.0f : std::bit_cast<float>(static_cast<uint32_t>(states.entries[index].value));
    };
    // The expectations follow fade / 50: the default 175 gives 3.5, and 100 gives 2.0 below.
    EXPECT_FLOAT_EQ(bias(), 3.5f);
    // No copy and no preview in this mode.
    EXPECT_EQ(pixel(16, 16), 0x000000u);

    // A client changes the fade; the next frame uses it.
    tweakExchange("S'fade_amount'NF " + std::to_string(std::bit_cast<int32_t>(100.0f)) + "\n", "");
    ASSERT_TRUE(waitFor([] { return static_cast<float>(DemoTweaks::fadeAmount); }, 100.0f));
    ASSERT_TRUE(drawFrame(scene.get(), DetailRender::MipBias, 0.0f, 0.02f));
    EXPECT_FLOAT_EQ(bias(), 2.0f);

    // Each mode is drawn right after a MipBias frame, so it must clear the bias that frame left
    // set.
    for (int mode : {DetailRender::NoBlur, DetailRender::Lerp}) {
        ASSERT_TRUE(drawFrame(scene.get(), DetailRender::MipBias, 0.0f, 0.02f));
        ASSERT_TRUE(drawFrame(scene.get(), mode, 0.0f, 0.02f));
        EXPECT_EQ(bias(), 0.0f) << mode;
    }
}

TEST_F(DetailRenderGL, ScenesWithoutTheDetailChainDrawUnblurred)
{
    RootChunk* const few = newChunk<RootChunk>();
    const RefCount<RootChunk> fewHeld(few);
    for (int i = 0; i < 5; ++i)
        few->addKid(newChunk<MatChunk>());
    const RefCount<RootChunk> boxless(makeDetailScene({solidImage(16, 0x808080)}, "", 16.0f, 16.0f));
    MatChunk* material = boxless->materials().first();
    // Eighteen steps from the first material reach the one makeDetailScene gave the box; removing
    // the box leaves a full material list without the chain.
    for (int i = 0; i < 18; ++i)
        material = KidList<MatChunk>::nextOf(material);
    material->removeKid(material->textureBoxes().front().get());
    for (RootChunk* scene : {few, boxless.get()}) {
        // Every blur type from Lerp to NoBlur, in enum order, must draw with no detail texture and
        // no preview.
        for (int mode = DetailRender::Lerp; mode <= DetailRender::NoBlur; ++mode) {
            ASSERT_TRUE(drawFrame(scene, mode, 0.3f, 0.02f));
            EXPECT_EQ(host->renderer.detailTexture, nullptr);
            EXPECT_EQ(pixel(16, 16), 0x000000u);
        }
    }
}

TEST_F(DetailRenderGL, TweakClientListsTheFiveVariablesInRegistrationOrder)
{
    const std::string listing = tweakExchange("L''\n", "D''\n");
    // SetUp restored the defaults, so the listing must match defaultTweakListing exactly.
    EXPECT_EQ(listing, defaultTweakListing);
}

TEST_F(DetailRenderGL, RealtimeBlurNeverRunsMoreThanTheRegisteredMaximumOfPasses)
{
    // A client widens the range and asks for far more passes.
    tweakExchange("E'gauss_passes'NI0 100000 5000\n", "");
    ASSERT_TRUE(waitFor([] { return static_cast<int>(DemoTweaks::gaussPasses); }, 5000));
    const RefCount<RootChunk> scene(makeDetailScene({solidImage(16, 0x505050)}, "", 0.0f, 0.0f));
    ASSERT_TRUE(drawFrame(scene.get(), DetailRender::Realtime, 0.2f, 0.02f));
    const uint32_t asked = pixel(20, 20);
    // The same frame with exactly the maximum.
    tweakExchange("S'gauss_passes'NI 100\n", "");
    ASSERT_TRUE(waitFor([] { return static_cast<int>(DemoTweaks::gaussPasses); }, 100));
    ASSERT_TRUE(drawFrame(scene.get(), DetailRender::Realtime, 0.2f, 0.02f));
    // Equal pixels mean the frame asked for 5000 passes came out like the one run at the maximum
    // of 100.
    EXPECT_EQ(asked, pixel(20, 20));
    // Eight bits of rounding per pass add up, but the colour stays.
    EXPECT_LE(channelDistance(asked, 0x505050), 8);
}

TEST_F(DetailRenderGL, WithoutPassesTheRealtimeCopyIsTheDetailTexture)
{
    const RefCount<RootChunk> first(makeDetailScene({solidImage(16, 0xC02020)}, "", 0.0f, 0.0f));
    // The first draw fills the 16-texel realtime target with red.
    ASSERT_TRUE(drawFrame(first.get(), DetailRender::Realtime, 0.3f, 0.02f));
    EXPECT_LE(channelDistance(pixel(24, 24), 0xC02020), 8);
    for (const int passes : {0, -5}) {
        // A range down to -10 admits both 0 and a negative pass count.
        tweakExchange("E'gauss_passes'NI-10 100 " + std::to_string(passes) + "\nL''\n", "D''\n");
        ASSERT_TRUE(waitFor([] { return static_cast<int>(DemoTweaks::gaussPasses); }, passes));
        // Same size, so the same cached target: no pass must not show its old contents.
        const RefCount<RootChunk> second(makeDetailScene({lineImage(16, true)}, "", 0.0f, 0.0f));
        ASSERT_TRUE(drawFrame(second.get(), DetailRender::Realtime, 0.0f, 0.1f));
        // The one-texel line lands on two pixels of the preview.
        EXPECT_GT(brightness(pixel(16 + 7, 20)) + brightness(pixel(16 + 8, 20)) + brightness(pixel(16 + 9, 20)), 200)
            << passes;
        // Two pixels left of the line must be dark, showing neither the old red nor any blur.
        EXPECT_LT(brightness(pixel(16 + 5, 20)), 8) << passes << ": unblurred";
    }
}

TEST_F(DetailRenderGL, AnUnknownBlurTypeBlursInRealTime)
{
    tweakExchange("S'gauss_passes'NI 1\nL''\n", "D''\n");
    ASSERT_TRUE(waitFor([] { return static_cast<int>(DemoTweaks::gaussPasses); }, 1));
    const RefCount<RootChunk> scene(makeDetailScene({lineImage(64, false)}, "", 0.0f, 0.0f));
    // The horizontal line sits at row 48; the pixel three rows below lights up only if the line is
    // blurred.
    const auto spread = [&] { return brightness(pixel(40, 16 + 32 + 3)); };
    host->setBlur(DetailRender::Lerp, 0.0f, 0.1f);
    // drawFrame is bypassed here because it calls setBlur, which would overwrite this unknown
    // blur_type set on the view parameters.
    host->viewParameters->setStringAttr(StringToken("blur_type"), StringToken("sideways"), true);
    LumCamera camera;
    ASSERT_TRUE(host->drawFrame(scene.get(), camera, viewSize, viewSize));
    EXPECT_GT(spread(), 8);
    ASSERT_TRUE(drawFrame(scene.get(), DetailRender::Lerp, 0.0f, 0.1f));
    EXPECT_EQ(spread(), 0) << "lerp with one frame draws the texture";
}

// NaN ranges and values from a client, and finite extremes, leave the copy
// of a constant texture that constant in both blurring modes.
TEST_F(DetailRenderGL, AnyTweaksKeepAConstantTextureConstant)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const float huge = std::numeric_limits<float>::max();
    // NaN ranges, NaN values, infinite ranges and finite extremes, one or two entries per case.
    const std::string cases[] = {
        floatEntry("lerp_amount", nan, nan, 1.0f),
        floatEntry("lerp_amount", 0.0f, 100.0f, nan) + floatEntry("fade_amount", -infinity, infinity, nan),
        floatEntry("gauss_amount", nan, nan, 1.0f) + floatEntry("gauss_curve", nan, 1.0f, nan),
        floatEntry("gauss_curve", -huge, huge, -1000.0f) + floatEntry("gauss_amount", -huge, huge, -huge),
        floatEntry("gauss_curve", -huge, huge, huge) + floatEntry("lerp_amount", -huge, huge, huge),
    };
    for (const std::string& tweaks : cases) {
        SCOPED_TRACE(tweaks);
        tweakExchange(tweaks + "L''\n", "D''\n");
        // Whatever the entries, none of the stored tweak values may be NaN.
        for (const float value : {float(DemoTweaks::fadeAmount), float(DemoTweaks::lerpAmount),
                                  float(DemoTweaks::gaussAmount), float(DemoTweaks::gaussCurve)})
            EXPECT_FALSE(std::isnan(value));
        for (const int type : {DetailRender::Lerp, DetailRender::Realtime}) {
            const RefCount<RootChunk> scene(
                makeDetailScene(layered(16, 0x6080A0, 8), "full color, single channel", 16.0f, 16.0f));
            ASSERT_TRUE(drawFrame(scene.get(), type, 0.7f, 0.05f));
            for (const auto& [x, y] : {std::pair{16, 16}, std::pair{24, 24}, std::pair{31, 31}})
                EXPECT_LE(channelDistance(pixel(x, y), 0x6080A0), 8)
                    << "type " << type << " at " << x << "," << y << ": " << std::hex << pixel(x, y);
        }
        // The defaults go back after each case, so the next case starts from the registered
        // values.
        restoreTweaks(tweakPort);
    }
}

} // namespace
