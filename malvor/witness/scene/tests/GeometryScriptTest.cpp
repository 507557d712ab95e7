/*
 * Tests the geometry and garb-channel commands through scripts. CreatePrimitive's shapes are
 * counted, saved, reloaded and compared, and primitive positions are checked against their
 * formulas. TransformVertices is traced on one vertex, and the three garb-channel commands are
 * checked on a saved garb. Each block of error cases runs a fresh script and expects exit status 1
 * with the fatal message.
 */
#include "SceneTestSupport.h"

#include "scene/chunks/EdgeChunk.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace scenetest;

struct MeshCounts {
    int vertices = 0;
    int triangles = 0;
    int quads = 0;
    int edges = 0;
    int hardEdges = 0;
};

// Counts a node's vertices (0 when it has no vertex chunk) and its faces split by index count,
// where 3 is a triangle and any other count is a quad. It also counts its edges and the edges
// whose hardness is exactly 1.
MeshCounts countMesh(const NodeChunk* node) {
    MeshCounts counts;
    counts.vertices = node->vertices() ? node->vertices()->vertexCount() : 0;
    for (FaceChunk* face = node->faces().first(); face; face = KidList<FaceChunk>::nextOf(face))
        (face->indexCount() == 3 ? counts.triangles : counts.quads) += 1;
    for (EdgeChunk* const edge : node->edges()) {
        ++counts.edges;
        counts.hardEdges += edge->getNumberAttr(tokHardness) == 1.0f ? 1 : 0;
    }
    return counts;
}

// Positions and corners, so two trees can be compared.
std::string geometryText(const NodeChunk* node) {
    std::string text;
    const VertChunk* const verts = node->vertices();
    // The loop ends at once when the node has no vertex chunk.
    for (int32_t i = 0; verts && i < verts->vertexCount(); ++i) {
        const Tallix::cVector3& p = verts->vertex(i).position;
        // std::to_string prints six decimals, so two trees compare equal when their positions
        // agree to that rounding.
        text += std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + ";";
    }
    for (FaceChunk* face = node->faces().first(); face; face = KidList<FaceChunk>::nextOf(face)) {
        // Each face starts with "|" and lists its indices in order, so a change in face order or
        // corner order shows up.
        text += "|";
        for (int32_t i = 0; i < face->indexCount(); ++i)
            text += std::to_string(face->index(i)) + " ";
    }
    return text;
}

TEST(SceneGeometryScripts, PrimitivesHaveTheirShapeAndRoundTrip) {
    TempDir dir;
    // Expected values are vertices, triangles, quads, edges and hard edges. For example, the
    // default cube has 8 vertices and 6 quads, with all 12 edges hard. The default torus has 32 x
    // 32 = 1024 vertices and quads, with 2048 edges, two per quad.
    const struct {
        const char* call;
        MeshCounts expected;
    } cases[] = {
        {"type=grid", {4, 0, 1, 4, 0}},
        {"type=cube", {8, 0, 6, 12, 12}},
        {"type=cube, xseg=2", {12, 0, 10, 20, 16}},
        {"type=sphere", {482, 64, 448, 0, 0}},
        {"type=sphere, xseg=1", {5, 6, 0, 9, 0}},
        {"type=cylinder", {64, 0, 32, 96, 0}},
        {"type=torus", {1024, 0, 1024, 2048, 0}},
        {"type=moebius", {64, 0, 32, 96, 0}},
    };
    for (const auto& c : cases) {
        const std::string first = dir.path + "/first.lum";
        const std::string second = dir.path + "/second.lum";
        // Each case starts a new empty scene (create_new) and adds the primitive with a name and a
        // sel flag. It then saves, reloads and saves again; each case overwrites first.lum and
        // second.lum.
        const Outcome outcome = runMalvor(dir, {
            "$lum = LoadLUM(x, create_new=true)",
            "CreatePrimitive($lum, " + std::string(c.call) + ", attributes=[name=hello, sel])",
            "SaveLUM($lum, \"" + first + "\")",
            "$again = LoadLUM(\"" + first + "\")",
            "SaveLUM($again, \"" + second + "\")",
        });
        ASSERT_EQ(outcome.status, 0) << c.call << "\n" << outcome.output;
        const RefCount<RootChunk> root = load(first);
        const RefCount<RootChunk> reloaded = load(second);
        ASSERT_TRUE(root && reloaded) << c.call;
        ASSERT_EQ(root->nodes().count(), 1) << c.call;
        const NodeChunk* const node = root->nodes().first();
        EXPECT_EQ(node->getStringAttr(tokName), StringToken("hello")) << c.call;
        EXPECT_EQ(node->getStringAttr(tokSel), tokTrue) << c.call;
        const MeshCounts counts = countMesh(node);
        EXPECT_EQ(counts.vertices, c.expected.vertices) << c.call;
        EXPECT_EQ(counts.triangles, c.expected.triangles) << c.call;
        EXPECT_EQ(counts.quads, c.expected.quads) << c.call;
        // An expected edge count of 0 skips the edge check, as for the default sphere. Hard edges
        // are always compared.
        if (c.expected.edges) {
            EXPECT_EQ(counts.edges, c.expected.edges) << c.call;
        }
        EXPECT_EQ(counts.hardEdges, c.expected.hardEdges) << c.call;
        // Saving what was loaded must give the same positions and corners as the first save.
        EXPECT_EQ(geometryText(node), geometryText(reloaded->nodes().first())) << c.call;
    }
}

TEST(SceneGeometryScripts, PrimitivePositionsMatchTheirFormulas) {
    TempDir dir;
    const std::string out = dir.path + "/shapes.lum";
    const Outcome outcome = runMalvor(dir, {
        "$lum = LoadLUM(x, create_new=true)",
        "CreatePrimitive($lum, grid)",
        "CreatePrimitive($lum, torus)",
        "CreatePrimitive($lum, moebius)",
        "SaveLUM($lum, \"" + out + "\")",
    });
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const RefCount<RootChunk> root = load(out);
    ASSERT_TRUE(root);
    // Nodes are read back in creation order: grid, torus, moebius.
    const NodeChunk* const grid = root->nodes().first();
    const NodeChunk* const torus = KidList<NodeChunk>::nextOf(grid);
    const NodeChunk* const moebius = KidList<NodeChunk>::nextOf(torus);
    const auto near = [](const Tallix::cVector3& p, double x, double y, double z) {
        return std::fabs(p.x - x) < 1e-5 && std::fabs(p.y - y) < 1e-5 && std::fabs(p.z - z) < 1e-5;
    };
    const FaceChunk* const quad = grid->faces().first();
    // The default grid spans -1 to 1 in x and z at y = 0, and its one quad lists its corners in
    // this order.
    const double corners[4][3] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(grid->vertices()->vertex(quad->index(i)).position, corners[i][0], corners[i][1],
                         corners[i][2])) << i;
    // Torus vertex 0 sits at angle pi/32 on a tube of radius 0.25 around z = 1. The moebius
    // strip's first two vertices lie at z = 1 plus and minus 0.25.
    const double step = M_PI / 32;
    EXPECT_TRUE(near(torus->vertices()->vertex(0).position, 0, 0.25 * std::sin(step), 1 + 0.25 * std::cos(step)));
    EXPECT_TRUE(near(moebius->vertices()->vertex(0).position, 0, 0, 1.25));
    EXPECT_TRUE(near(moebius->vertices()->vertex(1).position, 0, 0, 0.75));
}

TEST(SceneGeometryScripts, TransformVerticesScalesThenOffsetsVisibleNodes) {
    TempDir dir;
    RefCount<RootChunk> root = nodeScene();
    // The second node is hidden before saving, so both transforms must leave it alone.
    KidList<NodeChunk>::nextOf(root->nodes().first())->setStringAttr(tokHidden, tokTrue, true);
    const std::string lum = save(dir, root, "nodes.lum");
    const std::string out = dir.path + "/moved.lum";
    const Outcome outcome = runMalvor(dir, {
        "$lum = LoadLUM(\"" + lum + "\")",
        "TransformVertices($lum, scale=[2], offset=[1, 0, 0])",
        "TransformVertices($lum, matrix=[0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 5])",
        "SaveLUM($lum, \"" + out + "\")",
    });
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const RefCount<RootChunk> moved = load(out);
    ASSERT_TRUE(moved);
    const NodeChunk* const n1 = moved->nodes().first();
    const NodeChunk* const n2 = KidList<NodeChunk>::nextOf(n1);
    // (1,1,1) -> (3,2,2), then rows x->(0,1,0), y->(-1,0,0) and +5 in z.
    const Tallix::cVector3 p = n1->vertices()->vertex(0).position;
    EXPECT_FLOAT_EQ(p.x, -2.0f);
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    EXPECT_FLOAT_EQ(p.z, 7.0f);
    // Hidden n2 is untouched, so its first vertex keeps x = 1.
    EXPECT_FLOAT_EQ(n2->vertices()->vertex(0).position.x, 1.0f);

    // Scale takes 1 or 3 entries, offset takes 3 and matrix takes 12. CreatePrimitive names are
    // case-sensitive, and its size is checked before anything is built.
    const struct {
        const char* call;
        const char* shown;
    } errors[] = {
        {"TransformVertices($lum, scale=[1, 2])", "Got 2 scale entries when expecting 1 or 3"},
        {"TransformVertices($lum, offset=[1])", "Got 1 offset entries when expecting 3"},
        {"TransformVertices($lum, matrix=[1,2,3,4,5,6,7,8,9,10,11])", "Got 11 matrix entries when expecting 12"},
        {"CreatePrimitive($lum, Grid)", "Unknown primitive type Grid"},
        {"CreatePrimitive($lum, grid, xseg=100000, yseg=100000)", "CreatePrimitive grid would need"},
        // Few enough vertices, but with its faces far more memory than one call may take.
        {"CreatePrimitive($lum, grid, xseg=1500, yseg=1500)",
         "CreatePrimitive grid would need about 4120 MiB for 2253001 vertices and 2250000 faces, more than the 2048 "
         "MiB one call may allocate"},
        {"CreatePrimitive($lum, torus, xseg=2000, yseg=2000)", "CreatePrimitive torus would need about"},
    };
    // Each case loads the scene anew. For example, 1500 x 1500 segments give 1501 x 1501 = 2253001
    // vertices and 2250000 faces, about 4120 MiB, which is above the 2048 MiB cap.
    for (const auto& e : errors) {
        const Outcome failed = runMalvor(dir, {"$lum = LoadLUM(\"" + lum + "\")", e.call, "SaveLUM($lum, \"" + out + "\")"});
        EXPECT_EQ(failed.status, 1) << e.call << "\n" << failed.output;
        EXPECT_TRUE(shows(failed, std::string("<ARMAGEDDON>\t") + e.shown)) << e.call << "\n" << failed.output;
    }
}

TEST(SceneGeometryScripts, GarbChannelsAreAdjustedCopiedAndRemoved) {
    TempDir dir;
    const std::string lum = save(dir, garbScene(), "garb.lum");
    const std::string out = dir.path + "/out.lum";
    // Two scale entries touch only x and y of uv, so z keeps 7. The absent channel stays empty
    // without force, while force=true creates made with two elements. Copying from a missing
    // channel and removing both names raise no error.
    const Outcome outcome = runMalvor(dir, {
        "$lum = LoadLUM(\"" + lum + "\")",
        "AdjustGarbChannel($lum, [uv], scale=[2, 0.5])",
        "AdjustGarbChannel($lum, [absent], scale=[3])",
        "AdjustGarbChannel($lum, [made], offset=[1], elements=2, force=true)",
        "CopyGarbChannel($lum, uv, copy)",
        "CopyGarbChannel($lum, nothing, made2)",
        "RemoveGarbChannel($lum, [nothing, made2])",
        "SaveLUM($lum, \"" + out + "\")",
    });
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const RefCount<RootChunk> root = load(out);
    ASSERT_TRUE(root);
    const GarbChunk* const garb = root->nodes().first()->faces().first()->garbs().first();
    ASSERT_TRUE(garb);
    const auto& uv = garb->channel(StringToken("uv")).values;
    ASSERT_EQ(uv.size(), 4u);
    EXPECT_FLOAT_EQ(uv[0].x, 0.5f);
    EXPECT_FLOAT_EQ(uv[0].y, 0.25f);
    EXPECT_FLOAT_EQ(uv[0].z, 7.0f);
    EXPECT_EQ(garb->channel(StringToken("copy")).values.size(), 4u);
    EXPECT_FLOAT_EQ(garb->channel(StringToken("copy")).values[3].x, 0.5f);
    EXPECT_TRUE(garb->channel(StringToken("absent")).values.empty());
    const auto& made = garb->channel(StringToken("made")).values;
    ASSERT_EQ(made.size(), 4u);
    EXPECT_FLOAT_EQ(made[0].x, 2.0f);
    EXPECT_FLOAT_EQ(made[0].y, 1.0f);
    // Only two elements were given, so made's z is expected at or above garbUnmappedLimit.
    EXPECT_GE(made[0].z, garbUnmappedLimit);

    // Scale and offset take 1-3 entries and the matrix takes 12. With no scale, offset or matrix,
    // the element count comes out 0 and is rejected; an explicit elements=4 is out of range.
    const struct {
        const char* call;
        const char* shown;
    } errors[] = {
        {"AdjustGarbChannel($lum, [uv], scale=[1, 2, 3, 4])", "Got 4 scale entries when expecting 1-3"},
        {"AdjustGarbChannel($lum, [uv], offset=[1, 2, 3, 4])", "Got 4 offset entries when expecting 1-3"},
        {"AdjustGarbChannel($lum, [uv], matrix=[1, 2])", "Got 2 matrix entries when expecting 12"},
        {"AdjustGarbChannel($lum, [uv])", "Got elements=0 when expecting 1-3"},
        {"AdjustGarbChannel($lum, [uv], scale=[2], elements=4)", "Got elements=4 when expecting 1-3"},
    };
    for (const auto& e : errors) {
        const Outcome failed = runMalvor(dir, {"$lum = LoadLUM(\"" + lum + "\")", e.call});
        EXPECT_EQ(failed.status, 1) << e.call << "\n" << failed.output;
        EXPECT_TRUE(shows(failed, std::string("<ARMAGEDDON>\t") + e.shown)) << e.call << "\n" << failed.output;
    }
}

}  // namespace
