/*
 * Exercises face normals, selection masks and garb layers on meshes built with MeshFixture. The
 * Fan fixture lifts the centre of a 3 x 3 grid, so the four quads that meet there have different
 * corner normals. The tests compare raw cornerNormal with smoothedCornerNormal as edge hardness
 * changes. The selection test drives the sel attribute and the vertex and edge masks, and checks
 * that they stay in step. The garb tests cover layer ordering, channel dumps, and mapping
 * invalidation when a garb moves or changes material. They also check that a resolve matches a
 * material or texture id to the first chunk that carries it.
 */
#include "MeshTestUtil.h"

#include "scene/chunks/GarbChunk.h"
#include "scene/model/IdChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/base/MessageOutput.h"

#include <gtest/gtest.h>

namespace {

using Tallix::cVector3;

// Four quads around a raised centre vertex 4 of a 3 x 3 grid.
struct Fan : MeshFixture {
    // Quads in the order they are added. Each shares an edge with two of the others, and only
    // vertex 4 with the diagonal one (quad 0 and quad 3 meet just at vertex 4).
    FaceChunk* quads[4];
    Fan() : MeshFixture(positions()) {
        // The five counts add up to the number of indices (1+1+1+1+0 = 4), the same pattern the
        // other tests use for triangles, strips and patches.
        quads[0] = addFace({1, 1, 1, 1, 0}, {0, 1, 4, 3});
        quads[1] = addFace({1, 1, 1, 1, 0}, {1, 2, 5, 4});
        quads[2] = addFace({1, 1, 1, 1, 0}, {3, 4, 7, 6});
        quads[3] = addFace({1, 1, 1, 1, 0}, {4, 5, 8, 7});
    }
    // Vertex i sits at column i % 3 and row i / 3, so vertex 5 is (2, 1, 0). Only vertex 4 at (1,
    // 1) is lifted to z = 1, which tilts every quad towards the centre.
    static std::vector<cVector3> positions() {
        std::vector<cVector3> p;
        for (int i = 0; i < 9; ++i)
            p.push_back(cVector3{static_cast<float>(i % 3), static_cast<float>(i / 3), i == 4 ? 1.0f : 0.0f});
        return p;
    }
    // The corner of the quad that sits on vertex 4.
    static int centreCorner(const FaceChunk* face) {
        // start(c) maps a corner to a face position, and index() maps that position to its vertex.
        // Returns -1 when vertex 4 is not on the face, but the tests only pass Fan quads, which
        // all contain it.
        for (int c = 0; c < 4; ++c)
            if (face->index(face->start(c)) == 4)
                return c;
        return -1;
    }
    void setHardness(float h) {
        // Sets hardness on every edge of the node, not only the ones at the centre.
        for (EdgeChunk* const edge : node->edges().sorted())
            edge->setNumberAttr(tokHardness, h, true);
    }
};

// Compares component by component within 1e-5, so rounding in normalisation does not fail the
// test. The streamed index shows which axis differed.
void expectNear(const cVector3& a, const cVector3& b) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-5f) << i;
}

TEST(MeshNormals, HardEdgesKeepCornerNormalsAndSoftEdgesAverageThem) {
    Fan fan;
    // The four tilted normals at vertex 4 are symmetric about the centre, so their x and y parts
    // cancel in the sum and only z remains.
    cVector3 sum{0.0f, 0.0f, 0.0f};
    for (FaceChunk* const quad : fan.quads)
        sum += quad->cornerNormal(Fan::centreCorner(quad));
    const cVector3 average = Tallix::normalise(sum);
    // Counter-clockwise in x, y faces -z in the left-handed frame.
    expectNear(average, cVector3{0.0f, 0.0f, -1.0f});
    // With no hardness attribute set, each quad's smoothed normal at the centre equals the
    // normalised average of all four quads.
    for (FaceChunk* const quad : fan.quads)
        expectNear(quad->smoothedCornerNormal(Fan::centreCorner(quad)), average);

    // With every edge fully hard, no neighbour contributes. The smoothed normal equals the quad's
    // own corner normal, and a length squared above 0.5 shows that normal is not zero.
    fan.setHardness(1.0f);
    for (FaceChunk* const quad : fan.quads) {
        const int corner = Fan::centreCorner(quad);
        expectNear(quad->smoothedCornerNormal(corner), quad->cornerNormal(corner));
        EXPECT_GT(quad->cornerNormal(corner).lengthSquared(), 0.5f);
    }
}

TEST(MeshNormals, HalfHardnessWeighsNeighboursAcrossEdges) {
    Fan fan;
    fan.setHardness(0.5f);
    FaceChunk* const quad = fan.quads[0];
    // smoothingWeights is indexed by corner and holds one weight per quad that shares the vertex,
    // four around vertex 4.
    const std::vector<float>& weights = quad->smoothingWeights()[Fan::centreCorner(quad)];
    ASSERT_EQ(weights.size(), 4u);
    // The list is sorted first, so only the set of weights is checked, not the order of the
    // neighbours.
    std::vector<float> sorted = weights;
    std::sort(sorted.begin(), sorted.end());
    // Itself 1, its two edge neighbours 0.5, the opposite quad 0.25.
    EXPECT_EQ(sorted, (std::vector<float>{0.25f, 0.5f, 0.5f, 1.0f}));
}

TEST(MeshNormals, CoincidentNeighboursAreSkippedAndDegenerateCornersAreZero) {
    // Vertices 1 and 2 coincide at (1, 0, 0). Vertex 4 is unused by the quad and is used for the
    // degenerate triangle.
    MeshFixture mesh({cVector3{0, 0, 0}, cVector3{1, 0, 0}, cVector3{1, 0, 0}, cVector3{0, 1, 0}, cVector3{5, 5, 5}});
    FaceChunk* const quad = mesh.addFace({1, 1, 1, 1, 0}, {0, 1, 2, 3});
    // Corner 1 has a coincident next vertex: the normal uses vertex 3 instead.
    expectNear(quad->cornerNormal(1), cVector3{0.0f, 0.0f, -1.0f});
    // All three corners sit on vertex 4, so the triangle has no area and its corner normal comes
    // out as the zero vector.
    FaceChunk* const point = mesh.addFace({1, 1, 1, 0, 0}, {4, 4, 4});
    expectNear(point->cornerNormal(0), cVector3{0.0f, 0.0f, 0.0f});
}

TEST(MeshSelection, MasksFollowTheSelAttributeAndEachOther) {
    // gridPositions places four vertices per row, so 0, 1, 5, 4 is the unit square (0,0), (1,0),
    // (1,1), (0,1).
    MeshFixture mesh(gridPositions(9));
    FaceChunk* const quad = mesh.addFace({1, 1, 1, 1, 0}, {0, 1, 5, 4});
    // Setting sel to tokSel selects everything, with one bit per position and per edge: 0xF for a
    // quad.
    quad->setStringAttr(tokSel, tokSel, true);
    EXPECT_EQ(quad->vertexSelection, 0xF);
    EXPECT_EQ(quad->edgeSelection, 0xF);
    EXPECT_EQ(quad->softSelection(3), 1.0f);
    quad->setStringAttr(tokSel, tokEmpty, true);
    EXPECT_EQ(quad->vertexSelection, 0);
    EXPECT_EQ(quad->edgeSelection, 0);

    // A partly selected position 0 marks the two edges that touch it: edge 3 (0x8) and edge 0
    // (0x1), giving 0x9. The sel attribute follows, becoming tokSel.
    quad->setVertexSelected(0, 0.5f);
    EXPECT_EQ(quad->edgeSelection, 0x9);  // position 0 touches the last edge and edge 0
    EXPECT_EQ(quad->getStringAttr(tokSel), tokSel);
    // Deselecting the only selected position clears the edge mask too and empties the sel
    // attribute.
    quad->setVertexSelected(0, 0.0f);
    EXPECT_EQ(quad->edgeSelection, 0);
    EXPECT_TRUE(quad->getStringAttr(tokSel).empty());
    // Bits above the four edges (0x30) are dropped. Edge 1 (0x2) alone selects its two end
    // positions 1 and 2, giving 0x6, each fully selected.
    quad->setEdgeSelection(0x2 | 0x30);
    EXPECT_EQ(quad->edgeSelection, 0x2);
    EXPECT_EQ(quad->vertexSelection, 0x6);
    EXPECT_EQ(quad->softSelection(1), 1.0f);
    EXPECT_EQ(quad->softSelection(0), 0.0f);
    // The vertex mask is likewise cut to the face's four positions.
    quad->setVertexSelection(0xFF);
    EXPECT_EQ(quad->vertexSelection, 0xF);
}

// Garbs ---------------------------------------------------------------------

GarbChunk* garbOfGroup(int32_t group) {
    // The garb is owned by whichever face it is later added to as a kid.
    auto* const garb = new GarbChunk;
    garb->setLayerGroup(group);
    return garb;
}

// forEach visits groups in ascending order and, within a group, in add order. layerIndex counts
// from 0 inside each group, so removing the first group-0 garb renumbers the second to 0.
TEST(MeshGarbs, LayerOrderAndRenumbering) {
    MeshFixture mesh(gridPositions(4));
    FaceChunk* const face = mesh.addFace({1, 1, 1, 0, 0}, {0, 1, 2});
    GarbChunk* const first = garbOfGroup(0);
    GarbChunk* const high = garbOfGroup(100);
    GarbChunk* const second = garbOfGroup(0);
    face->addKid(first);
    face->addKid(high);
    face->addKid(second);
    std::vector<std::pair<int32_t, int32_t>> order;
    face->garbs().forEach([&](GarbChunk* g) { order.emplace_back(g->layerGroup(), g->layerIndex()); });
    EXPECT_EQ(order, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {100, 0}}));
    face->removeKid(first);
    EXPECT_EQ(second->layerIndex(), 0);
}

TEST(MeshGarbs, ShortChannelsReadAsUnmappedAndMappingsFollowTheFace) {
    MeshFixture mesh(gridPositions(9));
    FaceChunk* const face = mesh.addFace({1, 1, 1, 0, 0}, {0, 1, 4});
    auto* const garb = new GarbChunk;
    face->addKid(garb);
    const StringToken uv("uv");
    // Only one value for a three-position face. The missing positions must read as unmapped.
    garb->setChannel(uv, {cVector3{0.25f, 0.5f, 0.0f}});
    StringMessageOutput out;
    // Each position prints on its own line with seven decimals, and unmapped values print as
    // dashes.
    garb->dumpChannels(out);
    EXPECT_EQ(out.text(), "uv {\n     0.2500000,  0.5000000,  0.0000000\n     -.-------,  -.-------,  -.-------\n"
                          "     -.-------,  -.-------,  -.-------\n}\n");

    // Replacing the channel does not compute a mapping. hasCurrentMapping stays false until
    // dumpMapping builds it.
    garb->setChannel(uv, {cVector3{0, 0, 0}, cVector3{1, 0, 0}, cVector3{0, 1, 0}});
    EXPECT_FALSE(garb->hasCurrentMapping());
    out.clear();
    garb->dumpMapping(out, true, false);
    EXPECT_TRUE(garb->hasCurrentMapping());
    // Tangent along u is +x, bitangent along v is +y.
    EXPECT_NE(out.text().find("( 1.0000000,  0.0000000,  0.0000000) - ( 0.0000000,  1.0000000,  0.0000000)"), std::string::npos)
        << out.text();

    FaceChunk* const other = mesh.addFace({1, 1, 1, 0, 0}, {1, 5, 4});
    // hold keeps a reference to the garb across the move between faces, so the garb stays alive
    // between removeKid and addKid.
    const RefCount<GarbChunk> hold(garb);
    face->removeKid(garb);
    other->addKid(garb);
    // On a new face the old mapping no longer applies, so it must be rebuilt.
    EXPECT_FALSE(garb->hasCurrentMapping());
}

// The face and its neighbours recompute what the layers map once a garb's
// material changes, even when the layout stays the same.
TEST(MeshGarbs, MaterialChangesInvalidateTheMapping) {
    // The face and its neighbour share the edge between vertices 1 and 4.
    MeshFixture mesh(gridPositions(9));
    FaceChunk* const face = mesh.addFace({1, 1, 1, 0, 0}, {0, 1, 4});
    FaceChunk* const neighbour = mesh.addFace({1, 1, 1, 0, 0}, {1, 5, 4});
    auto* const garb = new GarbChunk;
    face->addKid(garb);
    auto* const other = new GarbChunk;
    neighbour->addKid(other);
    const StringToken uv("uv");
    garb->setChannel(uv, {cVector3{0, 0, 0}, cVector3{1, 0, 0}, cVector3{0, 1, 0}});
    other->setChannel(uv, {cVector3{1, 0, 0}, cVector3{1, 1, 0}, cVector3{0, 1, 0}});
    auto* const material = new MatChunk;
    mesh.root->addKid(material);
    auto* const second = new MatChunk;
    mesh.root->addKid(second);

    // dumpMapping is called only to compute the mapping. Its text is discarded.
    const auto mapNow = [](GarbChunk* g) {
        StringMessageOutput out;
        g->dumpMapping(out, true, false);
        return g->hasCurrentMapping();
    };
    // Three changes in turn: to material, to second, then clearing to null. Each one, the clear
    // included, must invalidate both the garb's own face and the face across the shared edge.
    for (MatChunk* const next : {material, second, static_cast<MatChunk*>(nullptr)}) {
        ASSERT_TRUE(mapNow(garb));
        ASSERT_TRUE(mapNow(other));
        garb->setMaterial(next);
        EXPECT_FALSE(garb->hasCurrentMapping()) << "own face";
        EXPECT_FALSE(other->hasCurrentMapping()) << "neighbour sharing an edge";
    }
}

TEST(MeshGarbs, ResolvingFindsTheFirstMaterialAndTextureOfAnId) {
    MeshFixture mesh(gridPositions(4));
    // Index 0 carries the id "other", and indices 1 and 2 both carry "dup". Resolving "dup" must
    // therefore pick index 1, the first in kid order.
    MatChunk* mats[3];
    TexChunk* texs[3];
    const char* const ids[3] = {"other", "dup", "dup"};
    for (int i = 0; i < 3; ++i) {
        mats[i] = new MatChunk;
        mats[i]->addKid(new IdChunk);
        mats[i]->idChunk()->setIdText(ids[i]);
        mesh.root->addKid(mats[i]);
        texs[i] = new TexChunk;
        texs[i]->addKid(new IdChunk);
        texs[i]->idChunk()->setIdText(ids[i]);
        mesh.root->addKid(texs[i]);
    }
    FaceChunk* const face = mesh.addFace({1, 1, 1, 0, 0}, {0, 1, 2});
    auto* const found = new GarbChunk;
    found->setMaterialId("dup");
    face->addKid(found);
    auto* const missing = new GarbChunk;
    missing->setMaterialId("none");
    face->addKid(missing);
    // The texture reference sits in a TBox nested under a material, so the resolve must reach
    // below the root's direct kids.
    auto* const box = new TBoxChunk;
    box->setTextureId("dup");
    mats[0]->addKid(box);
    // After the resolve, an unmatched id leaves a null material but keeps its id text.
    mesh.root->resolve(mesh.root.get());
    EXPECT_EQ(found->material(), mats[1]);
    EXPECT_EQ(missing->material(), nullptr);
    EXPECT_EQ(missing->materialId(), "none");
    EXPECT_EQ(box->texture(), texs[1]);
    // Outside a resolve the linear scan answers the same.
    EXPECT_EQ(mesh.root->findMaterialById("dup"), mats[1]);
    EXPECT_EQ(mesh.root->findTextureById("other"), texs[0]);
}

}  // namespace
