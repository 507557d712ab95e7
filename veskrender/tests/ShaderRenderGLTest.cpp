// Scenes drawn through renderScene and ShaderRender on the GL device, read
// back from the presented frame.
#include "QuadScene.h"
#include "ShaderTestSupport.h"
#include "TestSupport.h"

#include "veskrender/Camera.h"
#include "veskrender/render/ShaderRender.h"
#include "veskrender/shader/LoadShader.h"
#include "veskrender/texture/TextureCreation.h"
#include "veskrender/texture/VeskTexChunk.h"

#include "oss_factory.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/model/ChunkRegistry.h"
#include "win/oss_winfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Colours in the 0xAARRGGBB layout that drawFrame returns: texelColour fills the test image, and
// the other two are the colours the tests expect when a texture has no image and when its image is
// not a power of two.
constexpr uint32_t texelColour = 0xFF3366CCu;
constexpr uint32_t missingColour = 0xFF00FF00u;
constexpr uint32_t invalidColour = 0xFF0000FFu;

// Function-local statics run once per process, so the factory is registered only once however many
// tests call SetUp. The factory must also outlive the call, because only its address is passed to
// ossRegisterFactory.
void mountFallbackImages()
{
    static const std::string folder = std::string(VESK_TESTDATA_DIR) + "/veskrender/";
    static WinFileFactory factory("veskrender", folder.c_str());
    static const bool registered = (ossRegisterFactory(&factory), true);
    (void)registered;
}

class ShaderRenderGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        // From here on, `presented` receives the centre pixel of each frame presented to `window`.
        if (!shadertest::presentCentrePixel(window, &presented)) {
            GTEST_SKIP() << "no OpenGL 4.5 context here";
        }
        shadertest::prepareShaderFolder();
        mountFallbackImages();
        clearFallbackImages();
        // The scene callback flushes the renderer, so the items queued while renderScene walks the
        // tree are drawn within the same frame.
        initRenderSystem(window, &shadertest::makeInterpreter, {},
                         [this](FrameView&, int) { renderer.flush(); });
        loadShaders({"shaders"});
        addRenderer(&renderer);
        // The camera sits at z = -5 and looks along +z, so a quad at the origin is in view and one
        // at z = -50 is behind it.
        camera.position = Tallix::cVector3{0.0f, 0.0f, -5.0f};
        camera.forward = Tallix::cVector3{0.0f, 0.0f, 1.0f};
    }

    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: the scene is released first, then the
        // shaders, then the render system, and the presenter is unregistered last.
        scene.root = nullptr;
        shadertest::resetShaderSystem();
        shutdownRenderSystem();
        registerChunk<TexChunk>();
        d3d9::unregisterPresenter(window);
    }

    // One frame of the scene; the centre pixel as 0xAARRGGBB.
    uint32_t drawFrame()
    {
        FrameDesc desc;
        desc.window = window;
        desc.width = 8;
        desc.height = 8;
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        desc.clearColor = black;
        desc.clearDepth = 1.0f;
        desc.clearStencil = 0;
        // Zeroing `presented` first means a frame that never reaches the presenter reads as 0
        // rather than as the previous frame's pixel.
        presented = 0;
        if (!beginFrame(desc)) {
            return 0;
        }
        FrameView view;
        view.root = scene.root.get();
        view.camera = &camera;
        view.documentRoot = scene.root.get();
        view.width = 8;
        view.height = 8;
        renderScene(view, 0, Tallix::cMatrix43::identity);
        endFrame(window, 8, 8);
        return presented;
    }

    static RenderStateSet defaults()
    {
        RenderStateSet states;
        states.setDefaults();
        return states;
    }

    HWND window = d3d9::makeWindowHandle();
    uint32_t presented = 0;
    ShaderRender renderer{defaults()};
    LumCamera camera;
    QuadScene scene;
};

TEST_F(ShaderRenderGL, ATexturedQuadShowsItsTexel)
{
    MatChunk* const material = scene.addMaterial("alphatexture", scene.addTexture(solidImage(4, 4, texelColour)));
    NodeChunk* const node = scene.addQuadNode(material, Tallix::cMatrix43::identity, 1, 20.0f);
    expectColour(drawFrame(), texelColour);
    EXPECT_EQ(collectRenderStats().trianglesDrawn, 2);

    // Behind the camera the node is culled before anything is queued.
    node->setTransform(placedAt(0.0f, 0.0f, -50.0f));
    // 0xFF000000 is the opaque black clear colour, so nothing was drawn.
    expectColour(drawFrame(), 0xFF000000u);
    EXPECT_EQ(collectRenderStats().trianglesDrawn, 0);
}

TEST_F(ShaderRenderGL, UnusableTexturesDrawTheirFallback)
{
    struct Case {
        const char* name;
        Image* image;
        uint32_t colour;
        const char* message;
    };
    // The first case has no image at all. In the second, 300 is not a power of two, so texture
    // creation rejects the image and prints the message.
    const Case cases[] = {
        {"no image", nullptr, missingColour, nullptr},
        {"300x256", solidImage(300, 256, texelColour), invalidColour, "createTexture() got non power of two image\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh root, so the previous case's quad is not drawn again.
        scene.root = new RootChunk;
        MatChunk* const material = scene.addMaterial("alphatexture", scene.addTexture(c.image));
        scene.addQuadNode(material, Tallix::cMatrix43::identity, 1, 20.0f);
        // The capture starts after the scene is built, so the expected message has to come from
        // texture creation during the frame.
        const DebugCapture capture;
        expectColour(drawFrame(), c.colour);
        if (c.message) {
            EXPECT_TRUE(capture.contains(c.message));
        }
    }
}

} // namespace
