/*
 * Checks the demo scene in two ways. A scene written to a temporary .lum file and loaded back must
 * carry 19 materials, a detail texture chain that the lookup functions find, and a flat ground
 * grid with whole-number positions and texture coordinates. Scenes built in memory without that
 * chain must make the lookups return null. The loaded cases each write, load and remove their own
 * file, so they share no state.
 */
#include "generate/DemoScene.h"
#include "render/DetailLookup.h"

#include "scene/base/LayerId.h"
#include "scene/base/StringToken.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/chunks/VertChunk.h"
#include "scene/lum/LumFile.h"
#include "scene/model/RootChunk.h"

#include "oss_factory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

class DemoData : public ::testing::Test {
protected:
    // ossInit runs before each case, ahead of any file write or load.
    void SetUp() override { ossInit(); }

    // The scene as a file would give it back. The file is the test's own:
    // ctest runs the cases in parallel.
    RootChunk* savedAndLoaded(const DemoSceneOptions& options = {})
    {
        // The file is named after the case. For example,
        // GroundTilesWithPeriod100AndCarriesThreeLayersPerFace writes TempDir() +
        // "demo_grid_GroundTilesWithPeriod100AndCarriesThreeLayersPerFace.lum".
        const std::string path = ::testing::TempDir() + "demo_grid_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".lum";
        // EXPECT rather than ASSERT, so a failed write is recorded and the load still runs; the
        // caller then sees null and stops at its own ASSERT_NE.
        EXPECT_TRUE(writeDemoScene(path, options));
        RootChunk* const root = loadLumFile(path.c_str());
        // The file goes as soon as it is loaded, so the returned scene does not depend on it; the
        // caller gets the root, or null.
        std::remove(path.c_str());
        return root;
    }
};

bool isWhole(float value)
{
    return std::fabs(value - std::round(value)) < 1e-6f;
}

TEST_F(DemoData, DetailTextureSitsOnTheFirstBoxOfMaterial18)
{
    RootChunk* const root = savedAndLoaded();
    ASSERT_NE(root, nullptr);
    // The reference taken here right after the null check is the one the release() at the end of
    // the case drops.
    root->addRef();
    EXPECT_EQ(root->materials().count(), 19);
    // detailMaterial and detailTexChunk are the render side's own lookups; here they must find the
    // chain after a save and load round trip.
    MatChunk* const material = detailMaterial(root);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getStringAttr(StringToken("shader")).text(), "grounddetail");
    TexChunk* const texture = detailTexChunk(root);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->filename(), "graphics|detail_noise.tga");
    EXPECT_EQ(texture->getStringAttr(StringToken("type")).text(), "detail");
    EXPECT_EQ(texture->getStringAttr(StringToken("mode")).text(), "three channel");
    EXPECT_EQ(texture->getNumberAttr(StringToken("width")), 256.0f);
    EXPECT_EQ(texture->getNumberAttr(StringToken("height")), 256.0f);
    root->release();
}

TEST_F(DemoData, GroundTilesWithPeriod100AndCarriesThreeLayersPerFace)
{
    RootChunk* const root = savedAndLoaded();
    ASSERT_NE(root, nullptr);
    root->addRef();
    NodeChunk* const node = root->nodes().first();
    ASSERT_NE(node, nullptr);
    const VertChunk* const verts = node->vertices();
    ASSERT_NE(verts, nullptr);
    for (int i = 0; i < verts->vertexCount(); ++i) {
        const Tallix::cVector3 p = verts->vertex(i).position;
        // Dividing by the period means each vertex's x and z must be a multiple of 100, and the
        // ground is flat at y = 0.
        EXPECT_TRUE(isWhole(p.x / 100.0f) && isWhole(p.z / 100.0f)) << p.x << " " << p.z;
        EXPECT_EQ(p.y, 0.0f);
    }
    // Every garb must belong to one of these two layer groups, found by channel name; only the
    // texture group's coordinates are checked for whole values.
    const int textures = layerGroupOfChannel(StringToken("texture"));
    const int specular = layerGroupOfChannel(StringToken("color"));
    int faces = 0;
    for (FaceChunk* face = node->faces().first(); face; face = KidList<FaceChunk>::nextOf(face)) {
        ++faces;
        int layers = 0;
        for (GarbChunk* garb = face->garbs().first(); garb; garb = KidList<GarbChunk>::nextOf(garb)) {
            ++layers;
            ASSERT_NE(garb->material(), nullptr);
            EXPECT_TRUE(garb->layerGroup() == textures || garb->layerGroup() == specular);
            if (garb->layerGroup() != textures)
                continue;
            // Whole texture repeats per tile: the wrap at +-100 shows no seam.
            for (const auto& [name, channel] : garb->channels().entries())
                for (const Tallix::cVector3& value : channel.values)
                    EXPECT_TRUE(isWhole(value.x) && isWhole(value.y)) << StringToken::textOf(name);
        }
        // Three garbs per face across the two groups, and 64 faces in the node's face list.
        EXPECT_EQ(layers, 3);
    }
    EXPECT_EQ(faces, 64);
    root->release();
}

TEST_F(DemoData, LookupFindsNothingInScenesWithoutTheDetailChain)
{
    DemoSceneOptions few;
    few.materialCount = 5;
    DemoSceneOptions boxless;
    boxless.detailTextureBox = false;
    // Two variants: too few materials to reach the detail material, and enough materials but no
    // texture box; neither may yield a detail texture.
    for (const DemoSceneOptions& options : {few, boxless}) {
        RootChunk* const root = buildDemoScene(options);
        EXPECT_EQ(detailTexChunk(root), nullptr);
        // detailMaterial still finds the material whenever there are enough of them, so it is null
        // only in the five-material variant.
        EXPECT_EQ(detailMaterial(root) != nullptr, options.materialCount > detailMaterialIndex);
        root->release();
    }
    // A null root must be accepted and give null.
    EXPECT_EQ(detailTexChunk(nullptr), nullptr);
}

} // namespace
