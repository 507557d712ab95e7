// The demo's Scrivance plug-ins without the demo's application, as the
// benchmark runs them: they compile in the interpreters the framework makes
// for the demo, register as texture conversions, and the renderer's texture
// conversion runs them. Apart from the other renderer tests: loaded plug-ins
// stay for the process.
#include "DemoRenderFixture.h"

#include "vesklib/plugins/PluginRegistry.h"

#include "veskrender/texture/VeskTexChunk.h"

#include "scene/base/RefCount.h"
#include "scene/base/StringToken.h"
#include "scene/chunks/TexChunk.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/model/RootChunk.h"

namespace {

using DemoPlugins = DemoRenderFixture;

TEST_F(DemoPlugins, LoadWithoutTheApplicationAndConvertTheRenderersTextures)
{
    ASSERT_TRUE(host->loadPlugins());
    const auto& plugins = pluginRegistry().texconvertPlugins;
    EXPECT_EQ(plugins.count(StringToken("default").id()), 1u);
    EXPECT_EQ(plugins.count(StringToken("detail").id()), 1u);

    RefCount<RootChunk> root(newChunk<RootChunk>());
    TexChunk* const chunk = newChunk<TexChunk>();
    root->addKid(chunk);
    chunk->setFaceCount(1, false);
    chunk->setLayerCount(0, 1, false);
    chunk->setImage(solidImage(16, 0x406080), 0, 0);
    auto* const texture = dynamic_cast<VeskTexChunk*>(chunk);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->texture(), nullptr);
    // Converted without the plug-in, the texture would keep its one image.
    EXPECT_EQ(chunk->layerCount(0), 5) << "the default plug-in's box-filtered mip chain";
}

} // namespace
