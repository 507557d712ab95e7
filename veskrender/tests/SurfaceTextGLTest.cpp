/*
 * Renders through the renderer on an OpenGL-backed D3D9 device and checks the pixels that reach
 * the window's presenter. The fixture registers two callbacks for its window: one copies each
 * presented image row by row into a packed pixel vector, and one reports the fixed frame size.
 * SetUp then mounts the renderer data with the font, writes the text shaders, starts the render
 * system and loads the "shaders|text" folders, in that order. Each test calls begin, draws, then
 * end, and the presentation in end fills pixels before any assertion reads them. One test bounds
 * the pixels lit by debug text against textWidth. The other draws into an offscreen surface with
 * automatic mipmaps and samples its smallest level.
 */
#include "ShaderTestSupport.h"
#include "TestSupport.h"

#include "veskrender/Camera.h"
#include "veskrender/buffers/DrawPrim.h"
#include "veskrender/debug/DebugText.h"
#include "veskrender/shader/LoadShader.h"
#include "veskrender/shader/ShaderCombo.h"
#include "veskrender/shader/ShaderInput.h"
#include "veskrender/surface/OffscreenSurface.h"
#include "veskrender/surface/RenderTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One frame size is shared by the presenter's size callback, begin, end and the screen projection,
// so pixel coordinates in the tests match the presented image.
constexpr int frameWidth = 96;
constexpr int frameHeight = 48;

// The test shaders with a "coloralpha" that multiplies by the vertex colour,
// which makes the text vertex (position, texture coordinates, colour).
void prepareTextShaders()
{
    // The folder must end with a separator because shader names are appended to it directly; the
    // two stock shaders are copied under "text/" next to coloralpha.
    const std::string folder = shadertest::prepareShaderFolder();
    for (const char* name : {"alphatexture.shader", "error.shader"})
        shadertest::writeShaderFile(std::string("text/") + name, shadertest::readTextFile(folder + name));
    // Written under "text/" so that the "shaders|text" load in SetUp finds it together with the
    // two copied shaders.
    shadertest::writeShaderFile("text/coloralpha.shader", R"(interface() {
    $name = coloralpha
    $vertex = [rgba]
    $rgba = [4]
    $interpolators = [vc]
    $vc = [4]
}

vs 2_0
void main(INPUT input, out OUTPUT output)
{
	output.vc = input.rgba;
}

ps 2_0
void main(INPUT input, inout OUTPUT output)
{
	output.color *= input.vc;
}
)");
}

// Drawing through the renderer on the OpenGL device, read back from the presenter.
class SurfaceTextGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creating an interface serves only as a probe: a null result skips the test, and the
        // probe is released at once.
        IDirect3D9* probe = Direct3DCreate9(D3D_SDK_VERSION);
        if (!probe)
            GTEST_SKIP() << "no OpenGL 4.5 context here";
        probe->Release();
        d3d9::registerPresenter(
            window,
            [this](const d3d9::PresentedImage& image) {
                width = image.width;
                height = image.height;
                // assign both resizes and zeroes, so an image with a different size from the last
                // one never leaves stale pixels behind.
                pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
                // Source rows are stepped by image.pitch, and only width * 4 bytes (four per
                // pixel) are copied from each, so any padding at the end of a row is dropped.
                for (int y = 0; y < image.height; ++y)
                    std::memcpy(&pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width)],
                                image.pixels + static_cast<size_t>(y) * static_cast<size_t>(image.pitch),
                                static_cast<size_t>(image.width) * 4);
            },
            [](int& w, int& h) {
                w = frameWidth;
                h = frameHeight;
            });
        // The font is included because the debug text test draws with it.
        mountRendererData(true);
        prepareTextShaders();
        initRenderSystem(window, &shadertest::makeInterpreter, {}, {});
        loadShaders({"shaders|text"});
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse order, so the presenter is unregistered last.
        shadertest::resetShaderSystem();
        shutdownRenderSystem();
        d3d9::unregisterPresenter(window);
    }

    bool begin()
    {
        FrameDesc desc;
        desc.window = window;
        desc.width = frameWidth;
        desc.height = frameHeight;
        static const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // Opaque black, so in the text test anything brighter than the threshold comes from the
        // drawing.
        desc.clearColor = black;
        desc.clearDepth = 1.0f;
        desc.clearStencil = 0;
        desc.dropClaims = true;
        // A failed beginFrame returns false without setting the projection; the tests ASSERT on
        // the result.
        if (!beginFrame(desc))
            return false;
        // An orthographic projection in pixel units, so draw coordinates are screen pixels within
        // the frame.
        projectionStack.setTop(screenOrthoMatrix(static_cast<float>(frameWidth), static_cast<float>(frameHeight), 1.0f));
        return true;
    }

    // The presentation here runs the presenter callback, which fills width, height and pixels.
    void end() { endFrame(window, frameWidth, frameHeight); }

    // No bounds check: x must lie in [0, width) and y in [0, height) of the last presented image.
    uint32_t pixel(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }

    HWND window = d3d9::makeWindowHandle();
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB
};

// A screen-space quad of five-float vertices over the rectangle, texture coordinates 0 to 1.
void drawScreenQuad(float x0, float y0, float x1, float y1)
{
    // Each vertex is x, y, a fixed depth of 0.5, then u, v; the corners run (x0,y0), (x1,y0),
    // (x1,y1), (x0,y1), and the tests turn culling off, so winding does not matter.
    const float a[5] = {x0, y0, 0.5f, 0.0f, 0.0f};
    const float b[5] = {x1, y0, 0.5f, 1.0f, 0.0f};
    const float c[5] = {x1, y1, 0.5f, 1.0f, 1.0f};
    const float d[5] = {x0, y1, 0.5f, 0.0f, 1.0f};
    drawQuad5(a, b, c, d);
}

TEST_F(SurfaceTextGL, DebugTextLightsThePixelsWhereTextWidthSaysItIs)
{
    // Fails early if the debug font did not load its glyphs, before any drawing is judged.
    ASSERT_EQ(debugFont.glyphs.size(), 95u);
    const float x = 10.0f;
    const float y = 12.0f;
    const float size = 16.0f;
    const char* const text = "HIH";
    // The right edge comes from textWidth, so the assertions check the drawing against the
    // measurement.
    const float right = x + textWidth(text, size);
    ASSERT_TRUE(begin());
    renderSystem.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    drawTextBegin(nullptr);
    // White text, so lit pixels are near 0xFFFFFF and stand well clear of the black clear colour.
    drawText2D(x, y, {1.0f, 1.0f, 1.0f, 1.0f}, text, TEXT_ROUND_START, size);
    drawTextEnd();
    end();
    // Confirms the presenter ran and delivered a frame of the expected width.
    ASSERT_EQ(width, frameWidth);

    // Lit pixels lie inside the text's box and reach close to both of its ends.
    int litLeft = width, litRight = -1, litTop = height, litBottom = -1;
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            // Alpha is masked off and the RGB is compared as one number; for grey pixels this acts
            // like a per-channel threshold, so 0x313131 counts as lit and 0x303030 does not.
            if ((pixel(px, py) & 0x00FFFFFFu) <= 0x303030u)
                continue;
            litLeft = std::min(litLeft, px);
            litRight = std::max(litRight, px);
            litTop = std::min(litTop, py);
            litBottom = std::max(litBottom, py);
        }
    }
    ASSERT_GE(litRight, 0) << "nothing drawn";
    // The lit box must lie within [x, ceil(right)] by [y, y + size]; with x = 10, y = 12 and size
    // 16, rows 12 to 28 are allowed.
    EXPECT_GE(litLeft, static_cast<int>(x));
    EXPECT_LE(litRight, static_cast<int>(std::ceil(right)));
    EXPECT_GE(litTop, static_cast<int>(y));
    EXPECT_LE(litBottom, static_cast<int>(y + size));
    // The H's stems sit near the ends of their boxes.
    EXPECT_LE(litLeft, static_cast<int>(x) + 4);
    EXPECT_GE(litRight, static_cast<int>(right) - 5);
}

TEST_F(SurfaceTextGL, AutomaticMipmapsFollowWhatWasDrawnIntoTheSurface)
{
    ASSERT_TRUE(begin());
    {
        // A 64-by-64 chain has seven levels, 64, 32, 16, 8, 4, 2 and 1, which is why MAXMIPLEVEL 6
        // below selects the 1-by-1 level.
        OffscreenSurface target(64, 64, D3DFMT_A8R8G8B8, D3DTEXF_LINEAR, D3DUSAGE_AUTOGENMIPMAP);
        ASSERT_NE(target.surface(), nullptr);
        // Its own depth surface: drawing reaches only where all targets overlap.
        ZBufferSurface depth(64, 64, D3DFMT_D24S8);
        // Only the first of the four target slots is filled.
        IDirect3DSurface9* const targets[4] = {target.surface(), nullptr, nullptr, nullptr};
        ClearRequest clear;
        clear.flags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
        clear.color = 0xFF0000FF; // blue
        // The target is cleared to blue along with depth, and popRenderTargets afterwards returns
        // drawing to the frame.
        setRenderTargetsAndDepth(targets, depth.object(), clear, false);
        // A viewport covering the whole 64-by-64 target, since the frame's viewport is 96 by 48.
        const D3DVIEWPORT9 viewport = {0, 0, 64, 64, 0.0f, 1.0f};
        renderSystem.device->SetViewport(&viewport);
        // Then a draw over the left half in the error combination's magenta.
        ShaderKey errorKey;
        errorKey.add(StringToken("error").id());
        // Pixel units of the target, so x from 0 to 32 covers exactly its left half.
        projectionStack.setTop(screenOrthoMatrix(64.0f, 64.0f, 1.0f));
        renderSystem.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        drawPrimBegin(errorKey, emptyShaderInputList, DRAWPRIM_TRIANGLES);
        drawScreenQuad(0.0f, 0.0f, 32.0f, 64.0f);
        // Flushed before the targets are popped, so the quad lands in the offscreen surface and
        // not in the frame.
        drawPrimFlush(true);
        popRenderTargets();

        // Drawn with its smallest level only (1 by 1): half magenta, half blue
        // when the chain was rebuilt after the drawing.
        target.samplerStates.set(D3DSAMP_MAXMIPLEVEL, 6);
        projectionStack.setTop(
            screenOrthoMatrix(static_cast<float>(frameWidth), static_cast<float>(frameHeight), 1.0f));
        // Wraps the offscreen surface as the texture input of the alphatexture combination.
        ShaderInput textured(&target, nullptr, nullptr);
        ShaderInputList inputs;
        inputs.add(&textured);
        ShaderKey key;
        key.add(StringToken("alphatexture").id());
        drawPrimBegin(key, inputs, DRAWPRIM_TRIANGLES);
        // The full-frame quad samples one 1-by-1 texel everywhere, so both probe points below
        // should read the same colour.
        drawScreenQuad(0.0f, 0.0f, static_cast<float>(frameWidth), static_cast<float>(frameHeight));
        drawPrimFlush(true);
    }
    end();
    // Two points in opposite corners; averaging a magenta half with a blue half gives red about
    // 0x80 (half of 0xFF), green 0 and blue 0xFF.
    for (const auto& [x, y] : {std::pair{10, 10}, {frameWidth - 10, frameHeight - 10}}) {
        const uint32_t mixed = pixel(x, y);
        const int red = static_cast<int>((mixed >> 16) & 0xFF);
        const int green = static_cast<int>((mixed >> 8) & 0xFF);
        const int blue = static_cast<int>(mixed & 0xFF);
        EXPECT_NEAR(red, 0x80, 4) << std::hex << mixed;
        EXPECT_LE(green, 2) << std::hex << mixed;
        EXPECT_GE(blue, 0xFD) << std::hex << mixed;
    }
}

} // namespace
