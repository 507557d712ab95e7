/*
 * Tests tesselation, starting with the global TessFactory and its named choosers. It covers the
 * per-edge choices that come from the chooser and from edge attributes, and the tesselators that
 * fill a TessCache for triangles, strips and 16-position bicubic patches. It also checks cache
 * bookkeeping: rebuild counts, bounds, triangle topology, dump text and tangent smoothing across a
 * shared edge. The factory is global state shared by every test, so tests that select a chooser
 * restore index 0 afterwards, mostly through ChooserScope. FaceChunk::tessCache() is read after
 * the state is set, and the tests check when it rebuilds.
 */
#include "MeshTestUtil.h"

#include <gtest/gtest.h>

#include "scene/base/MessageOutput.h"
#include "scene/mesh/TessCache.h"
#include "scene/mesh/TessFactory.h"
#include "scene/chunks/GarbChunk.h"

#include <cmath>

namespace {

using Tallix::cVector3;

// Selects a chooser by name for one test and restores "no tesselation".
struct ChooserScope {
    // An unknown name leaves the current chooser as it was, as the factory test shows with "7
    // steps".
    explicit ChooserScope(const char* name) { tessFactory()->selectChooser(name); }
    // Restores index 0 in the destructor, so a failing ASSERT that returns early still leaves the
    // global chooser reset for the next test.
    ~ChooserScope() { tessFactory()->selectChooserIndex(0); }
};

// Control points of a non-planar patch, one per reference position.
std::vector<cVector3> patchPositions() {
    // x grows with i, so the points stay distinct. z follows i*i % 7, so the patch is not planar
    // and the bicubic check is not trivial.
    std::vector<cVector3> p;
    for (int i = 0; i < 16; ++i)
        p.push_back(cVector3{std::cos(i * 0.7f) * 3.0f + i, std::sin(i * 1.3f) * 2.0f, 0.25f * static_cast<float>(i * i % 7)});
    return p;
}

FaceChunk* addPatch(MeshFixture& mesh) {
    // Counts 3, 3, 3, 3, 4 give twelve boundary positions and four interior ones, and face
    // position i uses vertex i.
    return mesh.addFace({3, 3, 3, 3, 4}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
}

// De Casteljau on the control grid: an evaluation independent of the tesselator's.
cVector3 casteljau(cVector3 a, cVector3 b, cVector3 c, cVector3 d, float x) {
    // lerp(p, q) = p + x(q - p). Three rounds of it reduce the four control points to the cubic
    // Bezier value at x.
    const auto lerp = [x](const cVector3& p, const cVector3& q) { return p + x * (q - p); };
    const cVector3 ab = lerp(a, b), bc = lerp(b, c), cd = lerp(c, d);
    return lerp(lerp(ab, bc), lerp(bc, cd));
}

TEST(MeshTessFactory, StartsWithNamedChoosersAndEdgeFlags) {
    TessFactory* const factory = tessFactory();
    ASSERT_NE(factory, nullptr);
    const char* const names[] = {"no tesselation", "2 steps", "3 steps", "4 steps", "5 steps",
                                 "6 steps",        "8 steps", "12 steps", "16 steps"};
    // Nine choosers in a fixed order. Index 0, "no tesselation", is the default.
    ASSERT_EQ(factory->chooserCount(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(factory->chooser(i)->name(), names[i]);
    EXPECT_EQ(factory->currentChooser(), 0);
    // Edges react to the tesselation attribute when it is a string (flag 1) but not when it is a
    // number. Faces and the hardness attribute have no flags here.
    EXPECT_EQ(factory->stringFlags(ChunkTag::EDGE, tokTesselation), 1);
    EXPECT_EQ(factory->numberFlags(ChunkTag::EDGE, tokTesselation), 0);
    EXPECT_EQ(factory->stringFlags(ChunkTag::FACE, tokTesselation), 0);
    EXPECT_EQ(factory->stringFlags(ChunkTag::EDGE, tokHardness), 0);

    // An unknown name changes neither the chooser nor tessGeneration. "8 steps" selects index 6
    // and raises the generation by exactly one.
    const int32_t generation = tessGeneration;
    factory->selectChooser("7 steps");
    EXPECT_EQ(factory->currentChooser(), 0);
    EXPECT_EQ(tessGeneration, generation);
    factory->selectChooser("8 steps");
    EXPECT_EQ(factory->currentChooser(), 6);
    EXPECT_EQ(tessGeneration, generation + 1);
    // Puts the global chooser back for later tests.
    factory->selectChooserIndex(0);
}

TEST(MeshTessFactory, EdgeChoicesFollowTheChooserAndTheEdge) {
    MeshFixture mesh(patchPositions());
    // Counts 3, 1, 3, 1: edges 0 and 2 have three positions each and edges 1 and 3 have one, so
    // only edges 0 and 2 are curved.
    FaceChunk* const strip = mesh.addFace({3, 1, 3, 1, 0}, {0, 1, 2, 3, 4, 5, 6, 7});
    EdgeChunk* const curved = strip->edge(0);
    EdgeChunk* const straight = strip->edge(1);
    // Under "no tesselation" every edge choice is {0, 1}: no tesselator id and a single step.
    EXPECT_EQ(curved->choice(), (EdgeChoice{0, 1}));
    const ChooserScope scope("4 steps");
    EXPECT_EQ(curved->choice(), (EdgeChoice{tokBezier.id(), 4}));
    EXPECT_EQ(straight->choice(), (EdgeChoice{0, 1}));
    // A bezier attribute on a one-position edge still yields {0, 1}. A grid attribute yields grid
    // with the chooser's 4 steps, and the face cache's choices[1] follows the edge.
    straight->setStringAttr(tokTesselation, tokBezier, true);
    EXPECT_EQ(straight->choice(), (EdgeChoice{0, 1}));
    EXPECT_EQ(strip->tessCache().choices[1], (EdgeChoice{0, 1}));
    straight->setStringAttr(tokTesselation, tokGrid, true);
    // The attribute's flags make the face re-examine its edges.
    EXPECT_EQ(strip->tessCache().choices[1], (EdgeChoice{tokGrid.id(), 4}));
    EXPECT_EQ(straight->choice(), (EdgeChoice{tokGrid.id(), 4}));
}

TEST(MeshTesselators, PatchUnderFourStepsMatchesTheBicubicSurface) {
    const std::vector<cVector3> p = patchPositions();
    MeshFixture mesh(p);
    FaceChunk* const face = addPatch(mesh);
    const ChooserScope scope("4 steps");
    const TessCache& cache = face->tessCache();
    // 4 steps a side gives a 5 x 5 grid of 25 vertices, and 4 x 4 cells of two triangles each
    // gives 32 triangles.
    ASSERT_EQ(cache.vertexCount(), 25);
    ASSERT_EQ(cache.triangleCount(), 32);
    // grid[r][c] is the face position at row r, column c of the control grid. Boundary positions 0
    // to 11 run around the edge, starting with 0 to 3 along row 3, and 12 to 15 are the interior.
    const int grid[4][4] = {{9, 8, 7, 6}, {10, 15, 14, 5}, {11, 12, 13, 4}, {0, 1, 2, 3}};
    for (int s = 0; s <= 4; ++s) {
        for (int t = 0; t <= 4; ++t) {
            cVector3 rows[4];
            for (int r = 0; r < 4; ++r)
                rows[r] = casteljau(p[grid[r][0]], p[grid[r][1]], p[grid[r][2]], p[grid[r][3]], s / 4.0f);
            const cVector3 expected = casteljau(rows[0], rows[1], rows[2], rows[3], t / 4.0f);
            const cVector3& got = cache.vertices[static_cast<size_t>(s * 5 + t)].position;
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(got[i], expected[i], 1e-4f) << s << "," << t;
            EXPECT_NEAR(cache.vertices[static_cast<size_t>(s * 5 + t)].normal.length(), 1.0f, 1e-4f);
        }
    }
    // Edge 3 is the s = 0 row (indices 0 to 4). Edge 0 is the t = 4 column: 4, 9, 14, 19, 24.
    EXPECT_EQ(cache.edgeLists[0], (std::vector<int32_t>{4, 9, 14, 19, 24}));
    EXPECT_EQ(cache.edgeLists[3], (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST(MeshTesselators, LayoutsOfTriangleStripAndPatch) {
    MeshFixture mesh(patchPositions());
    FaceChunk* const triangle = mesh.addFace({1, 1, 1, 0, 0}, {0, 4, 9});
    FaceChunk* const strip = mesh.addFace({3, 1, 3, 1, 0}, {0, 1, 2, 3, 4, 5, 6, 7});
    FaceChunk* const patch = addPatch(mesh);

    const TessCache& flat = triangle->tessCache();
    EXPECT_EQ(flat.vertexCount(), 3);
    // A flat triangle keeps its three vertices and one triangle. Each edge list holds just its two
    // ends, and the fourth list is empty because there is no fourth side.
    EXPECT_EQ(flat.triangles, (std::vector<TessTriangle>{{0, 1, 2}}));
    EXPECT_EQ(flat.edgeLists[0], (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(flat.edgeLists[1], (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(flat.edgeLists[2], (std::vector<int32_t>{2, 0}));
    EXPECT_TRUE(flat.edgeLists[3].empty());

    {
        const ChooserScope scope("2 steps");
        const TessCache& cache = strip->tessCache();
        // Under 2 steps, the curved edges 0 and 2 get three vertices each and the straight ones
        // keep two. That makes 2 x 3 = 6 vertices in four triangles, with edge 2 running back as
        // 4, 2, 0.
        EXPECT_EQ(cache.vertexCount(), 6);
        EXPECT_EQ(cache.triangles, (std::vector<TessTriangle>{{0, 1, 3}, {0, 3, 2}, {2, 3, 5}, {2, 5, 4}}));
        EXPECT_EQ(cache.edgeLists[0], (std::vector<int32_t>{1, 3, 5}));
        EXPECT_EQ(cache.edgeLists[1], (std::vector<int32_t>{5, 4}));
        EXPECT_EQ(cache.edgeLists[2], (std::vector<int32_t>{4, 2, 0}));
        EXPECT_EQ(cache.edgeLists[3], (std::vector<int32_t>{0, 1}));
        // The triangle's one-position edges keep {0, 1} under any chooser, so it stays at three
        // vertices.
        EXPECT_EQ(triangle->tessCache().vertexCount(), 3);
    }

    // One step: the corners V9, V0, V6, V3.
    const EdgeChoice one[4] = {{tokBezier.id(), 1}, {tokBezier.id(), 1}, {tokBezier.id(), 1}, {tokBezier.id(), 1}};
    // Calls PatchTess directly with one step per edge, bypassing the chooser.
    std::unique_ptr<Tesselator> single(PatchTess::create(one, patch));
    ASSERT_TRUE(single);
    TessCache scratch;
    std::vector<TessTriangle> triangles;
    std::vector<int32_t> lists[4];
    // triangulate returns the vertex count: four corners in two triangles.
    ASSERT_EQ(single->triangulate(scratch, *patch, triangles, lists), 4);
    EXPECT_EQ(triangles, (std::vector<TessTriangle>{{0, 1, 3}, {0, 2, 3}}));
    TessVertex corners[4];
    // A bicubic patch passes through its corner control points, so the four evaluated corners must
    // equal reference positions 9, 0, 6 and 3.
    single->evaluate(*patch, corners);
    const int expected[4] = {9, 0, 6, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR((corners[i].position - patch->referencePosition(expected[i])).length(), 0.0f, 1e-5f);

    // With 17 steps on every edge, createTesselator hands back a PolyTess rather than a patch
    // tesselator.
    const EdgeChoice tooMany[4] = {{tokBezier.id(), 17}, {tokBezier.id(), 17}, {tokBezier.id(), 17}, {tokBezier.id(), 17}};
    std::unique_ptr<Tesselator> chosen(tessFactory()->createTesselator(tooMany, patch));
    EXPECT_NE(dynamic_cast<PolyTess*>(chosen.get()), nullptr);
}

TEST(MeshTesselators, SwitchingChooserRebuildsEachFaceOnce) {
    MeshFixture mesh(patchPositions());
    FaceChunk* const patch = addPatch(mesh);
    FaceChunk* const triangle = mesh.addFace({1, 1, 1, 0, 0}, {0, 4, 9});
    // Both caches are built first, so the counts read next are the baseline before the switch.
    patch->tessCache();
    triangle->tessCache();
    const int32_t patchBuilds = patch->rawTessCache().rebuildCount;
    const int32_t triangleGeneration = triangle->rawTessCache().topologyGeneration;
    const ChooserScope scope("4 steps");
    // Repeated reads after a chooser switch rebuild the patch only once. The triangle, whose edge
    // choices do not change, keeps its topologyGeneration.
    patch->tessCache();
    patch->tessCache();
    triangle->tessCache();
    EXPECT_EQ(patch->rawTessCache().rebuildCount, patchBuilds + 1);
    patch->tessCache();
    EXPECT_EQ(patch->rawTessCache().rebuildCount, patchBuilds + 1);
    // Same edge choices: the triangle keeps its tessellation.
    EXPECT_EQ(triangle->rawTessCache().topologyGeneration, triangleGeneration);
}

TEST(MeshTesselators, StripValuesWithOnlyCornersSetRunStraight) {
    MeshFixture mesh(patchPositions());
    FaceChunk* const strip = mesh.addFace({3, 1, 3, 1, 0}, {0, 1, 2, 3, 4, 5, 6, 7});
    const ChooserScope scope("3 steps");
    TessCache& cache = strip->tessCache();
    // garbUnmapped in every component marks a value as unset.
    const cVector3 unset{garbUnmapped, garbUnmapped, garbUnmapped};
    // Shorter than the face: positions 4 to 7 read as unset, 4 and 7 being corners.
    std::vector<cVector3> values = {cVector3{0, 0, 0}, unset, unset, cVector3{3, 0, 0}};
    std::vector<cVector3> out;
    // out gets one value per cache vertex. Under 3 steps the strip has 2 x 4 = 8.
    cache.interpolate(*strip, values, out);
    ASSERT_EQ(out.size(), 8u);
    // The odd indices run along the side from position 0 to position 3. Their unset middle values
    // are filled linearly, giving x = 0, 1, 2, 3. out[0] comes from positions past the end of
    // values and stays unmapped.
    for (int k = 0; k <= 3; ++k)
        EXPECT_NEAR(out[static_cast<size_t>(2 * k + 1)].x, static_cast<float>(k), 1e-5f);
    EXPECT_GE(out[0].x, garbUnmappedLimit);
}

TEST(MeshTessCache, EmptyBoundsAndTriangleTopology) {
    TessCache empty;
    // An empty cache starts with inverted sentinel bounds, so the first vertex it takes in sets
    // both bounds.
    EXPECT_EQ(empty.boundsMin.x, 9e30f);
    EXPECT_EQ(empty.boundsMax.z, -9e30f);

    // Four vertices in two triangles that share the edge 0-3. Edges are keyed by ascending vertex
    // pair in sorted order, and the shared edge lists both triangles.
    const TessTopology topology(4, {{0, 1, 3}, {0, 2, 3}});
    std::vector<std::pair<int32_t, int32_t>> keys;
    for (const auto& entry : topology.edges)
        keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}}));
    EXPECT_EQ(topology.edges.at({0, 3}).size(), 2u);
    StringMessageOutput out;
    topology.dump(out);
    EXPECT_NE(out.text().find("    0 = 0, 3, 2 (winding 0, 0, 1)"), std::string::npos) << out.text();
}

TEST(MeshTessCache, DumpListsChoicesTrianglesEdgesAndVertices) {
    MeshFixture mesh({cVector3{0, 0, 0}, cVector3{1, 0, 0}, cVector3{0, 1, 0}});
    FaceChunk* const face = mesh.addFace({1, 1, 1, 0, 0}, {0, 1, 2});
    StringMessageOutput out;
    // Under "no tesselation" the dump gives one choice count per edge (1, 1, 1), then triangles,
    // edge lists and vertices. The counter-clockwise triangle's normal is -z.
    face->tessCache().dump(out);
    EXPECT_EQ(out.text(),
              "1\n1\n1\n\nFaces:\n    0, 1, 2\n\nEdge: 0, 1\nEdge: 1, 2\nEdge: 2, 0\n\nVertices:\n"
              "    ( 0.0000000,  0.0000000,  0.0000000) - ( 0.0000000,  0.0000000, -1.0000000)\n"
              "    ( 1.0000000,  0.0000000,  0.0000000) - ( 0.0000000,  0.0000000, -1.0000000)\n"
              "    ( 0.0000000,  1.0000000,  0.0000000) - ( 0.0000000,  0.0000000, -1.0000000)\n");
}

TEST(MeshTessCache, NodeBoundsGatherTheFaces) {
    MeshFixture mesh(patchPositions());
    mesh.addFace({1, 1, 1, 0, 0}, {0, 4, 9});
    mesh.addFace({1, 1, 1, 1, 0}, {1, 2, 3, 5});
    // updateBounds gathers from each face: one triangle plus a quad split into two gives 3. The
    // expected max x is taken over the seven vertices used.
    mesh.node->updateBounds();
    EXPECT_EQ(mesh.node->triangleCount, 3);
    const std::vector<cVector3> p = patchPositions();
    float maxX = -9e30f;
    for (const int i : {0, 4, 9, 1, 2, 3, 5})
        maxX = std::max(maxX, p[static_cast<size_t>(i)].x);
    EXPECT_EQ(mesh.node->boundsMax[0], maxX);
}

// Two 4-step patches side by side on a 7 x 4 control grid, sharing the column
// x = 3; the right one slopes up in z, so its tangents differ.
struct TwoPatches : MeshFixture {
    FaceChunk* left;
    FaceChunk* right;
    // The patches sit at columns 0 to 3 and 3 to 6, so the left patch's edge 1 and the right
    // patch's edge 3 both lie on column 3.
    TwoPatches() : MeshFixture(positions()) {
        left = addPatchAt(0);
        right = addPatchAt(3);
    }
    // The grid has 7 columns and 4 rows, and vertex (x, y) is at index y * 7 + x. Columns past 3
    // rise by 0.5 each.
    static std::vector<cVector3> positions() {
        std::vector<cVector3> p;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 7; ++x)
                p.push_back(cVector3{static_cast<float>(x), static_cast<float>(y), x > 3 ? 0.5f * (x - 3) : 0.0f});
        return p;
    }
    // The place table uses the same position layout as grid in the bicubic test. offset shifts the
    // columns, so offset 3 puts the right patch on columns 3 to 6.
    FaceChunk* addPatchAt(int offset) {
        // Face position -> (row, column) of the control grid.
        static const int place[16][2] = {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {0, 3}, {0, 2},
                                         {0, 1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {1, 1}};
        int32_t indices[16];
        for (int i = 0; i < 16; ++i)
            indices[i] = place[i][0] * 7 + place[i][1] + offset;
        auto* const face = new FaceChunk;
        face->setVertices(3, 3, 3, 3, 4, indices);
        node->addKid(face);
        return face;
    }
    // u spans the whole grid, as x / 6, and v spans it as y / 3. shift moves the right patch's u
    // values away from the left's.
    void addUv(FaceChunk* face, float shift) {
        auto* const garb = new GarbChunk;
        std::vector<cVector3> uv;
        for (int i = 0; i < 16; ++i) {
            const cVector3 p = face->referencePosition(i);
            uv.push_back(cVector3{p.x / 6.0f + shift, p.y / 3.0f, 0.0f});
        }
        garb->setChannel(StringToken("uv"), uv);
        face->addKid(garb);
    }
};

TEST(MeshTessCache, SmoothedTangentsAcrossASharedEdgeFollowItsHardness) {
    // Each case sets the shared edge's hardness and the right patch's u shift, and gives the share
    // of the neighbour's tangent expected in the smoothed result.
    struct Case {
        float hardness;
        float shift;
        float weight;  // the share of the neighbour's tangent expected
    };
    for (const Case c : {Case{1.0f, 0.0f, 0.0f}, Case{0.5f, 0.0f, 0.5f}, Case{0.5f, 1.0f, 0.5f}, Case{0.0f, 0.5f, 0.0f}}) {
        TwoPatches mesh;
        mesh.addUv(mesh.left, 0.0f);
        mesh.addUv(mesh.right, c.shift);
        // The shared column must be one EdgeChunk object on both faces for its hardness to apply
        // to both.
        ASSERT_EQ(mesh.left->edge(1), mesh.right->edge(3));
        mesh.left->edge(1)->setNumberAttr(tokHardness, c.hardness, true);
        const ChooserScope scope("4 steps");
        const StringToken uv("uv");
        GarbChannel& mine = *mesh.left->garbs().first()->findChannel(uv);
        GarbChannel& theirs = *mesh.right->garbs().first()->findChannel(uv);
        TessCache& leftCache = mesh.left->tessCache();
        TessCache& rightCache = mesh.right->tessCache();
        // The right face's local tangents are computed first, so smoothing on the left can read
        // them.
        rightCache.tangents(*mesh.right, theirs);
        leftCache.smoothedTangents(*mesh.left, uv, mine);
        const std::vector<int32_t>& edge = leftCache.edgeLists[1];
        const std::vector<int32_t>& other = rightCache.edgeLists[3];
        ASSERT_EQ(edge.size(), 5u);
        // Only the three interior vertices of the edge are checked, not its corners. The right
        // face lists the same column in the opposite order, hence the reversed index.
        for (size_t j = 1; j + 1 < edge.size(); ++j) {
            const auto& local = mine.localTangents[static_cast<size_t>(edge[j])];
            const auto& neighbour = theirs.localTangents[static_cast<size_t>(other[edge.size() - 1 - j])];
            const cVector3 expected = Tallix::normalise(local.first + c.weight * neighbour.first);
            const cVector3 got = mine.smoothedTangents[static_cast<size_t>(edge[j])].first;
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(got[i], expected[i], 1e-5f) << c.hardness << " " << c.shift << " j=" << j;
        }
        // The right patch slopes in z, so its tangents tilt. Any share of them taken in would show
        // up in the left patch's result.
        EXPECT_GT(std::fabs(theirs.localTangents[static_cast<size_t>(other[2])].first.z), 0.1f);
    }
}

TEST(MeshTessFactory, ASecondFactoryReplacesTheFirst) {
    // Constructing a TessFactory installs it as the global one, with no choosers. Deleting it
    // leaves none, and initTessFactory restores the standard nine for later tests.
    auto* const replacement = new TessFactory;
    EXPECT_EQ(tessFactory(), replacement);
    EXPECT_EQ(replacement->chooserCount(), 0);
    delete replacement;
    EXPECT_EQ(tessFactory(), nullptr);
    initTessFactory();
    EXPECT_EQ(tessFactory()->chooserCount(), 9);
}

}  // namespace
