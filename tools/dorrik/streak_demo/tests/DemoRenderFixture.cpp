/*
 * Implements the rendering test fixture. Each case probes for a Direct3D 9 device, mounts the
 * demo's shader folder once, opens a window whose presented frames are copied into the presented
 * byte buffer, and builds a DemoRenderHost on that window. Helpers build a 19-material scene with
 * a detail texture on the last material, draw one frame and read pixels back as 0xRRGGBB. The
 * tweak server starts once per process, and the fixture keeps its port for tweakExchange. SetUp
 * must run before drawFrame or pixel, because host and the presenter callback are set up there.
 */
#include "DemoRenderFixture.h"
#include "TweakClient.h"

#include "render/DetailRender.h"

#include "veskrender/Camera.h"

#include "rserver/server.h"

#include "pixelgrove/image.h"
#include "pixelgrove/image_factory.h"
#include "scene/base/StringToken.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/model/ChunkRegistry.h"

#include "Tallix/Vector/Vector4.h"

#include "oss_factory.h"
#include "win/oss_winfile.h"

#include <d3d9platform.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

void mountShaders()
{
    // The static flag makes mounting happen once per process, so repeated SetUp calls do not
    // register the shader factory twice.
    static bool mounted = false;
    if (mounted)
        return;
    mounted = true;
    ossInit();
    // Static because it is registered by address and must outlive this call.
    static WinFileFactory shaders("shaders", VESK_SOURCE_DIR "/tools/dorrik/streak_demo/shaders/");
    ossRegisterFactory(&shaders);
}

} // namespace

void DemoRenderFixture::SetUp()
{
    // The probe only shows that a device can be created and is released at once; without one the
    // case is skipped before any window exists, so TearDown sees a null window.
    IDirect3D9* const probe = Direct3DCreate9(D3D_SDK_VERSION);
    if (!probe)
        GTEST_SKIP() << "no OpenGL 4.5 context here";
    probe->Release();
    mountShaders();
    window = d3d9::makeWindowHandle();
    d3d9::registerPresenter(
        window,
        [this](const d3d9::PresentedImage& image) {
            // Rows are copied one at a time because source rows are pitch bytes apart while
            // presented packs them at width * 4; a 420-pixel frame puts row y at offset y * 1680.
            presentedWidth = image.width;
            presentedHeight = image.height;
            presented.resize(static_cast<size_t>(image.width) * image.height * 4);
            for (int y = 0; y < image.height; ++y)
                std::memcpy(&presented[static_cast<size_t>(y) * image.width * 4],
                            image.pixels + static_cast<size_t>(y) * image.pitch, static_cast<size_t>(image.width) * 4);
        },
        [](int& width, int& height) {
            // The presenter is told the window is viewSize square, 420 by 420.
            width = viewSize;
            height = viewSize;
        });
    // The host is built in place on the window; TearDown resets it.
    host.emplace(window);

    // Stopping the server removes the tweak registry, so it runs for the
    // whole process.
    static const int port = [] {
        // The lambda runs only on the first SetUp, because a static is initialised once; with
        // RIVLET_PORT at 0 the port is the one listeningPort reports afterwards.
        setenv("RIVLET_PORT", "0", 1);
        startTweakServer();
        std::atexit(stopTweakServer);
        return RServer::listeningPort();
    }();
    tweakPort = port;
}

void DemoRenderFixture::TearDown()
{
    // A skipped case never made a window, so there is nothing to undo.
    if (!window)
        return;
    // The host goes first, while its window's presenter is still registered.
    host.reset();
    d3d9::unregisterPresenter(window);
}

RootChunk* DemoRenderFixture::makeDetailScene(const std::vector<Image*>& faces, const std::string& mode,
                                              float layerWidth, float layerHeight)
{
    RootChunk* const root = newChunk<RootChunk>();
    MatChunk* detail = nullptr;
    // Nineteen materials, each with the noop shader; after the loop detail points at the last one,
    // index 18.
    for (int i = 0; i < 19; ++i) {
        MatChunk* const material = newChunk<MatChunk>();
        material->setStringAttr(StringToken("shader"), StringToken("noop"), false);
        root->addKid(material);
        detail = material;
    }
    TexChunk* const texture = newChunk<TexChunk>();
    root->addKid(texture);
    texture->setFaceCount(static_cast<int>(faces.size()), false);
    for (size_t face = 0; face < faces.size(); ++face) {
        texture->setLayerCount(static_cast<int>(face), 1, false);
        texture->setImage(faces[face], static_cast<int>(face), 0);
    }
    // An empty mode leaves the attribute unset rather than storing an empty token.
    if (!mode.empty())
        texture->setStringAttr(StringToken("mode"), StringToken(mode), false);
    texture->setNumberAttr(StringToken("width"), layerWidth, false);
    texture->setNumberAttr(StringToken("height"), layerHeight, false);
    TBoxChunk* const box = newChunk<TBoxChunk>();
    // The box ties the texture to material 18, the chain the detail lookups follow.
    box->setTexture(texture);
    detail->addKid(box);
    return root;
}

bool DemoRenderFixture::drawFrame(RootChunk* scene, int blurType, float direction, float amount)
{
    host->setBlur(blurType, direction, amount);
    LumCamera camera;
    // A frame counts as drawn only if the host reports success and the presenter received a frame
    // viewSize wide; with no frame presented yet, presentedWidth is still 0.
    return host->drawFrame(scene, camera, viewSize, viewSize) && presentedWidth == viewSize;
}

uint32_t DemoRenderFixture::pixel(int x, int y) const
{
    // presented holds four bytes per pixel with blue first, so bytes 2, 1 and 0 become red, green
    // and blue, and the fourth byte is ignored. x and y are not range checked.
    const uint8_t* const p = &presented[(static_cast<size_t>(y) * presentedWidth + x) * 4];
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

std::string DemoRenderFixture::tweakExchange(const std::string& text, const std::string& until)
{
    return ::tweakExchange(tweakPort, text, until);
}

Image* solidImage(int size, uint32_t rgb)
{
    Image* const image = createImage(IMAGE_INT, size, size, nullptr, nullptr, 0);
    // Each 8-bit channel is scaled to 0..1, so 0x40 becomes 64/255, about 0.251; alpha is always
    // 1.
    const Tallix::cVector4 colour{((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f,
                                  1.0f};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image->asPixelImage()->setPixel(x, y, colour);
    return image;
}

Image* lineImage(int size, bool vertical)
{
    Image* const image = solidImage(size, 0x000000);
    // A white one-pixel line through the middle of a black image: column size/2 when vertical,
    // else row size/2, so column 8 for size 16.
    for (int i = 0; i < size; ++i)
        image->asPixelImage()->setPixel(vertical ? size / 2 : i, vertical ? i : size / 2, {1.0f, 1.0f, 1.0f, 1.0f});
    return image;
}
