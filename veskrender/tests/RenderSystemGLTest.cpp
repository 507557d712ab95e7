/*
 * Runs the render system on the real Direct3D layer over OpenGL and catches each presented image
 * through a presenter registered for a fake window. Each test is skipped when Direct3DCreate9
 * returns null. The fixture reports a 100 x 70 window, which sets the first back buffer size. Its
 * drawFrame pairs beginFrame with endFrame only when the frame was begun. The tests check the
 * presented pixels after a clear, recovery from a simulated device loss, and that a frame too wide
 * for the device is refused without harming it.
 */
#include "TestSupport.h"

#include "veskrender/LosableResource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// What the window's presenter last received.
struct Presented {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, top row first
    // Presents received so far; a refused frame must leave it unchanged.
    int count = 0;
};

class VeskrenderRenderSystemGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        IDirect3D9* probe = Direct3DCreate9(D3D_SDK_VERSION);
        if (!probe)
            GTEST_SKIP() << "no OpenGL 4.5 context here";
        probe->Release();
        d3d9::registerPresenter(window, [this](const d3d9::PresentedImage& image) {
            presented.width = image.width;
            presented.height = image.height;
            presented.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
            // Copies only width x 4 bytes of each row from its pitch offset, dropping any row
            // padding so pixels holds exactly width x height values.
            for (int y = 0; y < image.height; ++y)
                std::memcpy(&presented.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width)],
                            image.pixels + static_cast<size_t>(y) * static_cast<size_t>(image.pitch),
                            static_cast<size_t>(image.width) * 4);
            ++presented.count;
        }, [](int& width, int& height) {
            width = 100;
            height = 70;
        });
        initRenderSystem(window, {}, {}, {});
    }

    void TearDown() override
    {
        shutdownRenderSystem();
        d3d9::unregisterPresenter(window);
    }

    bool drawFrame(int width, int height, const float* color)
    {
        FrameDesc desc;
        desc.window = window;
        desc.width = width;
        desc.height = height;
        desc.clearColor = color;
        desc.clearDepth = 1.0f;
        desc.clearStencil = 0;
        if (!beginFrame(desc))
            return false;
        endFrame(window, width, height);
        return true;
    }

    HWND window = d3d9::makeWindowHandle();
    Presented presented;
};

TEST_F(VeskrenderRenderSystemGL, ClearedFrameReachesThePresenter)
{
    // The device took the window's size, which the first frame's size fits.
    EXPECT_EQ(backBufferWidth(), 100);
    // 1.0 and 0.5 become 0xFF and 0x7F, so orange is 0xFFFF7F00; the presented image is the 40 x
    // 30 frame, not the 100 x 70 back buffer.
    const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    ASSERT_TRUE(drawFrame(40, 30, orange));
    ASSERT_EQ(presented.count, 1);
    ASSERT_EQ(presented.width, 40);
    ASSERT_EQ(presented.height, 30);
    for (const uint32_t pixel : presented.pixels)
        ASSERT_EQ(pixel, 0xFFFF7F00u);
}

TEST_F(VeskrenderRenderSystemGL, LostDeviceIsResetAndDrawsAgain)
{
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    ASSERT_TRUE(drawFrame(100, 70, blue));
    const DebugCapture debug;
    ASSERT_TRUE(d3d9::simulateDeviceLoss(renderSystem.device, 1));
    // The frame during which the loss happens still reports success; the loss shows in deviceLost,
    // and the next frame is refused.
    ASSERT_TRUE(drawFrame(100, 70, blue));
    EXPECT_TRUE(renderSystem.deviceLost);
    EXPECT_FALSE(drawFrame(100, 70, blue));

    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    ASSERT_TRUE(drawFrame(130, 70, green));
    // The restoring reset gives width 128, the multiple of 64 covering the old 100, not the 130
    // the frame asks for.
    EXPECT_EQ(backBufferWidth(), 128);
    EXPECT_FALSE(renderSystem.deviceLost);
    EXPECT_TRUE(debug.contains("VeskRender restored the device\n"));
    // Restored at the old size, then grown by the next frame.
    ASSERT_TRUE(drawFrame(130, 70, green));
    // 130 x 70 rounds up to the multiples of 64 above it, 192 x 128.
    EXPECT_EQ(backBufferWidth(), 192);
    EXPECT_EQ(backBufferHeight(), 128);
    ASSERT_EQ(presented.width, 130);
    EXPECT_EQ(presented.pixels.back(), 0xFF00FF00u);
}

} // namespace

namespace {

// A frame wider than the device can make is not drawn; the device keeps its
// back buffer, and the next frame that fits draws as before.
TEST_F(VeskrenderRenderSystemGL, FrameTooWideForTheDeviceLeavesItUsable)
{
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // A width of 16000 is refused, yet the back buffer stays at 100 and the device is not lost.
    EXPECT_FALSE(drawFrame(16000, 50, blue));
    EXPECT_EQ(backBufferWidth(), 100);
    EXPECT_FALSE(renderSystem.deviceLost);
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    ASSERT_TRUE(drawFrame(90, 60, green));
    // Only the green frame was presented.
    ASSERT_EQ(presented.count, 1);
    ASSERT_EQ(presented.width, 90);
    for (const uint32_t pixel : presented.pixels)
        ASSERT_EQ(pixel, 0xFF00FF00u);
    // A frame that needs a larger, possible back buffer still gets it.
    ASSERT_TRUE(drawFrame(300, 60, green));
    // 300 rounds up to the next multiple of 64, which is 320; pixel 150 of the top row lies past
    // the old 100-wide buffer.
    EXPECT_EQ(backBufferWidth(), 320);
    EXPECT_EQ(presented.width, 300);
    EXPECT_EQ(presented.pixels[150], 0xFF00FF00u);
}

} // namespace
