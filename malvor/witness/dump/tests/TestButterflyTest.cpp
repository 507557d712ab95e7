/*
 * Tests the TestButterfly witness on a generated torus, where every vertex has six triangles, and
 * on a small scene with one triangle and one quad. Torus builds its mesh from a rings by segments
 * grid and names each face by its cell and half, so tests can find faces and recompute expected
 * positions; countMesh and nearestVertex inspect the mesh after the call. The tests check vertex,
 * triangle and edge counts after one subdivision, new-vertex placement by the stencil for two
 * weights, names and colours of the new faces, crease handling, base-mesh distance reports,
 * failures on unusable input, and the two plain test witnesses.
 */
#include "malvor/ExpressionCondition.h"
#include "malvor/MalvorWitnesses.h"
#include "malvor/tests/MalvorTestSupport.h"
#include "malvor/witness/dump/DumpWitnesses.h"
#include "malvor/witness/general/GeneralWitnesses.h"
#include "scene/chunks/EdgeChunk.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/VertChunk.h"
#include "scene/model/RootChunk.h"

#include "Core/Debug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Tallix::cVector3;

// A torus of rings x segments vertices, each quad of the (i, j) grid split
// along its (i, j)-(i+1, j+1) diagonal, so every vertex has six triangles.
struct Torus {
    static constexpr int rings = 6;
    static constexpr int segments = 5;
    static constexpr int vertices = rings * segments;
    // Each grid cell gives two triangles, so 60 here.
    static constexpr int triangles = 2 * vertices;
    // On the closed surface every edge borders two triangles, so 3 * 60 / 2 = 90, and 30 - 90 + 60
    // = 0 as a torus requires.
    static constexpr int edges = 3 * triangles / 2;

    static int32_t index(int i, int j) {
        // Wraps indices both ways, including negative ones: i = -1 gives (-1 % 6 + 6) % 6 = 5 and
        // i = 7 gives 1, so stencil offsets such as i + 2 or j - 1 stay on the grid.
        i = (i % rings + rings) % rings;
        j = (j % segments + segments) % segments;
        return i * segments + j;
    }

    static void position(int i, int j, double out[3]) {
        // u goes round the main ring and v round the tube; with radii 1 and 0.4, every point lies
        // between 0.6 and 1.4 from the z axis.
        const double u = 2.0 * M_PI * i / rings;
        const double v = 2.0 * M_PI * j / segments;
        const double ring = 1.0 + 0.4 * std::cos(v);
        out[0] = ring * std::cos(u);
        out[1] = ring * std::sin(u);
        out[2] = 0.4 * std::sin(v);
    }

    static std::string faceName(int i, int j, int half) {
        return "f" + std::to_string(i) + "_" + std::to_string(j) + (half ? "b" : "a");
    }

    // With a material unless told otherwise.
    static RefCount<RootChunk> make(bool withMaterial = true) {
        RefCount<RootChunk> root(new RootChunk);
        if (withMaterial) {
            // It is the root's only material, which the colour test later fetches with
            // materials().first().
            auto* const material = new MatChunk;
            material->setStringAttr(tokName, StringToken("m1"), true);
            root->addKid(material);
        }
        auto* const node = new NodeChunk;
        auto* const verts = new VertChunk;
        node->addKid(verts);
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < segments; ++j) {
                double p[3];
                position(i, j, p);
                // Vertices are added in the order index() computes, i * segments + j, so a face's
                // indices name grid positions directly.
                verts->addVertex(cVector3(float(p[0]), float(p[1]), float(p[2])));
            }
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < segments; ++j) {
                // Both halves keep the same winding; cell (0, 0) gives {0, 5, 6} and {0, 6, 1}.
                const int32_t halves[2][3] = {{index(i, j), index(i + 1, j), index(i + 1, j + 1)},
                                              {index(i, j), index(i + 1, j + 1), index(i, j + 1)}};
                for (int half = 0; half < 2; ++half) {
                    auto* const face = new FaceChunk;
                    face->setVertices(1, 1, 1, 0, 0, halves[half]);
                    // Names such as f2_2a let the crease test find a single face, and let the
                    // measuring step find matching faces in a base torus.
                    face->setStringAttr(tokName, StringToken(faceName(i, j, half)), true);
                    node->addKid(face);
                }
            }
        root->addKid(node);
        return root;
    }
};

// Exact float equality, with no tolerance.
bool same(const cVector3& a, const cVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

NodeChunk* firstNode(RootChunk& root) { return root.nodes().first(); }

struct Counts {
    int vertices = 0;
    int triangles = 0;
    int others = 0;
    int edges = 0;
};

Counts countMesh(NodeChunk& node) {
    Counts counts;
    const VertChunk& verts = *node.vertices();
    for (int32_t v = 0; v < verts.vertexCount(); ++v)
        counts.vertices += verts.isVertexUsed(v, 0) ? 1 : 0;
    for (FaceChunk* face = node.faces().first(); face; face = KidList<FaceChunk>::nextOf(face))
        (face->indexCount() == 3 ? counts.triangles : counts.others) += 1;
    counts.edges = static_cast<int>(node.edges().size());
    return counts;
}

// The distance from a point to the nearest vertex in use, and its index.
double nearestVertex(NodeChunk& node, const double point[3], int32_t* index = nullptr) {
    const VertChunk& verts = *node.vertices();
    // 1e30 stands for "no vertex yet"; if no vertex is in use it is returned unchanged, which
    // fails any tolerance check.
    double best = 1e30;
    for (int32_t v = 0; v < verts.vertexCount(); ++v) {
        if (!verts.isVertexUsed(v, 0))
            continue;
        const cVector3& p = verts.vertex(v).position;
        const double distance = std::hypot(p.x - point[0], p.y - point[1], p.z - point[2]);
        // The index moves only on a strict improvement, so on a tie the earlier vertex is kept.
        if (distance < best && index)
            *index = v;
        best = std::min(best, distance);
    }
    return best;
}

struct ButterflySession : malvortest::Session {
    ButterflySession() {
        registerMalvorWitnesses(malvor);
        registerGeneralWitnesses(malvor);
        registerDumpWitnesses(malvor);
    }
    void set(const char* name, RootChunk* root) { malvor.variables.setChunk(StringToken(name), root); }
};

TEST(TestButterfly, RegularTorusQuadruplesTrianglesWithStencilPoints) {
    // Point of the edge (i, j)-(i+1, j): its faces' far corners (i+1, j+1)
    // and (i, j-1) weigh 2w + 1/8, the wing tips (i, j+1), (i+2, j+1),
    // (i-1, j-1) and (i+1, j-1) weigh -1/16 - w.
    for (const float w : {0.0f, 0.04f}) {
        ButterflySession session;
        const RefCount<RootChunk> torus = Torus::make();
        session.set("torus", torus.get());
        // std::to_string prints w with six decimals, for example w=0.040000.
        ASSERT_TRUE(session.run("TestButterfly($torus, w=" + std::to_string(w) + ")")) << session.text();

        NodeChunk& node = *firstNode(*torus);
        const Counts counts = countMesh(node);
        // After one step there should be 4 * 60 = 240 triangles, 30 + 90 = 120 vertices (one new
        // vertex per edge), and 2 * 90 + 3 * 60 = 360 edges, since each old edge splits in two and
        // each triangle adds three inner edges.
        EXPECT_EQ(counts.triangles, 4 * Torus::triangles);
        EXPECT_EQ(counts.others, 0);
        EXPECT_EQ(counts.vertices, Torus::vertices + Torus::edges);
        EXPECT_EQ(counts.edges, 2 * Torus::edges + 3 * Torus::triangles);

        const struct {
            int di, dj;
            double weight;
        } stencil[] = {{0, 0, 0.5},          {1, 0, 0.5},          {1, 1, 2 * w + 0.125}, {0, -1, 2 * w + 0.125},
                       {0, 1, -0.0625 - w}, {2, 1, -0.0625 - w}, {-1, -1, -0.0625 - w}, {1, -1, -0.0625 - w}};
        for (int i = 0; i < Torus::rings; ++i)
            for (int j = 0; j < Torus::segments; ++j) {
                double expected[3] = {0, 0, 0};
                for (const auto& tap : stencil) {
                    double p[3];
                    Torus::position(i + tap.di, j + tap.dj, p);
                    for (int k = 0; k < 3; ++k)
                        expected[k] += tap.weight * p[k];
                }
                // Each grid cell supplies its (i, j)-(i+1, j) edge, so 30 of the 90 new vertices
                // are checked, and a vertex within 1e-5 counts as a match because positions are
                // stored as floats.
                EXPECT_LT(nearestVertex(node, expected), 1e-5) << "edge at " << i << "," << j << " w " << w;
            }
    }
}

TEST(TestButterfly, NewFacesCarryNamesAndPlainColours) {
    ButterflySession session;
    const RefCount<RootChunk> torus = Torus::make();
    session.set("torus", torus.get());
    ASSERT_TRUE(session.run("TestButterfly($torus, w=0)")) << session.text();
    MatChunk* const material = torus->materials().first();
    for (FaceChunk* face = firstNode(*torus)->faces().first(); face; face = KidList<FaceChunk>::nextOf(face)) {
        const std::string name = face->getStringAttr(tokName).text();
        // Every face, old or new, must begin with the f of the source names and contain ": (".
        ASSERT_EQ(name.rfind("f", 0), 0u) << name;
        EXPECT_NE(name.find(": ("), std::string::npos) << name;
        const GarbChunk* const garb = face->garbs().first();
        ASSERT_TRUE(garb);
        // Each face must carry a garb on the torus's only material, in layer group 1, with exactly
        // three white colour values.
        EXPECT_EQ(garb->material(), material);
        EXPECT_EQ(garb->layerGroup(), 1);
        const std::vector<cVector3>& colours = garb->channel(StringToken("color")).values;
        ASSERT_EQ(colours.size(), 3u);
        for (const cVector3& c : colours)
            EXPECT_TRUE(same(c, cVector3(1, 1, 1))) << name;
    }
}

TEST(TestButterfly, CreasedFaceGivesMidpointsAndCreasedSubEdges) {
    ButterflySession session;
    const RefCount<RootChunk> torus = Torus::make();
    NodeChunk& node = *firstNode(*torus);
    FaceChunk* creased = nullptr;
    for (FaceChunk* face = node.faces().first(); face; face = KidList<FaceChunk>::nextOf(face))
        if (face->getStringAttr(tokName).text() == Torus::faceName(2, 2, 0))
            creased = face;
    ASSERT_TRUE(creased);
    // Only f2_2a is marked, so only its three sides should be split at their midpoints rather than
    // placed by the stencil.
    creased->setStringAttr(StringToken("crease"), tokTrue, true);
    session.set("torus", torus.get());
    ASSERT_TRUE(session.run("TestButterfly($torus, w=0)")) << session.text();

    // The face (2,2)-(3,2)-(3,3): its three edges split at their midpoints.
    const int corners[3][2] = {{2, 2}, {3, 2}, {3, 3}};
    int32_t midpoints[3];
    for (int k = 0; k < 3; ++k) {
        double p[3], q[3], mid[3];
        Torus::position(corners[k][0], corners[k][1], p);
        Torus::position(corners[(k + 1) % 3][0], corners[(k + 1) % 3][1], q);
        for (int c = 0; c < 3; ++c)
            mid[c] = 0.5 * (p[c] + q[c]);
        // The index of each midpoint is kept so the sub-edges can be looked up by their ends
        // below.
        EXPECT_LT(nearestVertex(node, mid, &midpoints[k]), 1e-5) << "edge " << k;
    }
    // Each of the six sub-edges along the face's sides is marked, and no
    // other edge is.
    int marked = 0;
    for (EdgeChunk* const edge : node.edges())
        marked += edge->getStringAttr(StringToken("crease")) == tokTrue ? 1 : 0;
    // Three sides, each split in two, give six marked sub-edges.
    EXPECT_EQ(marked, 6);
    for (int k = 0; k < 3; ++k) {
        const int32_t corner = Torus::index(corners[k][0], corners[k][1]);
        // Corner k touches the midpoint of side k (from k to k+1) and of side k+2 (from k+2 back
        // to k), so each corner yields two of the six sub-edges.
        for (const int32_t mid : {midpoints[k], midpoints[(k + 2) % 3]}) {
            const EdgeChunk* const edge = node.findEdge(EdgeDesc::fromEnds(corner, mid));
            ASSERT_TRUE(edge) << k;
            EXPECT_EQ(edge->getStringAttr(StringToken("crease")), tokTrue) << k;
        }
    }
    // The corner triangles of the creased face are coloured at every corner,
    // its middle triangle nowhere.
    const std::string prefix = Torus::faceName(2, 2, 0) + ":";
    int redCorners = 0;
    int children = 0;
    for (FaceChunk* face = node.faces().first(); face; face = KidList<FaceChunk>::nextOf(face)) {
        if (face->getStringAttr(tokName).text().rfind(prefix, 0) != 0)
            continue;
        ++children;
        for (const cVector3& c : face->garbs().first()->channel(StringToken("color")).values)
            redCorners += same(c, cVector3(1.5f, 0.5f, 0.5f)) ? 1 : 0;
    }
    EXPECT_EQ(children, 4);
    // Three corner triangles with three coloured corners each give 9; the fourth child, the middle
    // triangle, must add none.
    EXPECT_EQ(redCorners, 9);
}

TEST(TestButterfly, BaseMeshMeasuresInfluenceDistances) {
    ButterflySession session;
    const RefCount<RootChunk> torus = Torus::make();
    // base is a separate, untouched copy of the same torus, so each face name in the subdivided
    // mesh has a counterpart there.
    const RefCount<RootChunk> base = Torus::make();
    session.set("torus", torus.get());
    session.set("base", base.get());
    ASSERT_TRUE(session.run("TestButterfly($torus, w=0, base=$base)")) << session.text();
    // Every new face was influenced by the face it was split from, and every
    // other influence touches that face.
    EXPECT_TRUE(session.shows(std::to_string(4 * Torus::triangles) + " faces influenced at distance 0\n"))
        << session.text();
    EXPECT_TRUE(session.shows(" faces influenced at distance 1\n")) << session.text();
    EXPECT_FALSE(session.shows("at distance 2")) << session.text();
    EXPECT_FALSE(session.shows("at distance 666")) << session.text();

    // Names the base does not have are reported to the debug output and
    // passed over.
    static int missing = 0;
    // The counter is static so the hook lambda can use it without a capture, and it is reset
    // before this run.
    missing = 0;
    const Core::DebugOutputHook previous = Core::setDebugOutputHook([](const char*, const char* text) {
        missing += std::string(text).rfind("can't find '", 0) == 0 ? 1 : 0;
        return false;  // taken
    });
    ButterflySession renamed;
    const RefCount<RootChunk> other = Torus::make();
    const RefCount<RootChunk> unrelated = Torus::make();
    for (FaceChunk* face = firstNode(*unrelated)->faces().first(); face; face = KidList<FaceChunk>::nextOf(face))
        face->setStringAttr(tokName, StringToken("x" + face->getStringAttr(tokName).text()), true);
    renamed.set("torus", other.get());
    renamed.set("base", unrelated.get());
    ASSERT_TRUE(renamed.run("TestButterfly($torus, w=0, base=$base)")) << renamed.text();
    // The earlier hook is put back before the checks that follow.
    Core::setDebugOutputHook(previous);
    EXPECT_FALSE(renamed.shows("faces influenced")) << renamed.text();
    // One miss is expected per new face: 4 * 60 = 240.
    EXPECT_EQ(missing, 4 * Torus::triangles);
}

// A node with one triangle and one quad over five vertices.
RefCount<RootChunk> smallScene(bool withMaterial) {
    RefCount<RootChunk> root(new RootChunk);
    if (withMaterial)
        root->addKid(new MatChunk);
    auto* const node = new NodeChunk;
    auto* const verts = new VertChunk;
    node->addKid(verts);
    // Vertices 1 and 2 are shared by the triangle and the quad.
    for (const cVector3& p : {cVector3(0, 0, 0), cVector3(1, 0, 0), cVector3(0, 1, 0), cVector3(2, 0, 0),
                              cVector3(2, 1, 0)})
        verts->addVertex(p);
    const int32_t triangle[] = {0, 1, 2};
    const int32_t quad[] = {1, 3, 4, 2};
    auto* const face = new FaceChunk;
    face->setVertices(1, 1, 1, 0, 0, triangle);
    node->addKid(face);
    auto* const square = new FaceChunk;
    square->setVertices(1, 1, 1, 1, 0, quad);
    node->addKid(square);
    root->addKid(node);
    return root;
}

TEST(TestButterfly, IrregularAndUnusableInputs) {
    const struct {
        const char* call;
        bool material;
        bool succeeds;
        const char* shown;
        int trianglesAfter;
        int quadsAfter;
    } cases[] = {
        // A triangle without six faces at its corners goes; the quad stays.
        {"TestButterfly($scene, w=0)", true, true, "", 0, 1},
        {"TestButterfly($scene, w=0)", false, false, "needs a MAT chunk", 1, 1},
        {"TestButterfly($scene)", true, false, "missing parameter w", 1, 1},
        {"TestButterfly($none, w=0)", true, false, "no LUM file", 1, 1},
        {"TestButterfly($empty, w=0)", true, true, "No triangles to subdivide", 1, 1},
    };
    for (const auto& c : cases) {
        ButterflySession session;
        const RefCount<RootChunk> scene = smallScene(c.material);
        const RefCount<RootChunk> empty(new RootChunk);
        session.set("scene", scene.get());
        session.set("empty", empty.get());
        // $none is bound to null so the "no LUM file" case has something to look up.
        session.set("none", nullptr);
        // The appended block prints "inside" only if the witness goes on to run it, so the message
        // must appear exactly when the call succeeds.
        EXPECT_EQ(session.run(std::string(c.call) + " { msg(inside) }"), c.succeeds) << c.call << session.text();
        EXPECT_TRUE(session.shows(c.shown)) << c.call << session.text();
        EXPECT_EQ(session.shows("inside"), c.succeeds) << c.call << session.text();
        // Only the first case may change the mesh; each failing case and the empty scene must
        // leave one triangle and one quad.
        const Counts counts = countMesh(*firstNode(*scene));
        EXPECT_EQ(counts.triangles, c.trianglesAfter) << c.call;
        EXPECT_EQ(counts.others, c.quadsAfter) << c.call;
    }
}

TEST(TestCommands, DisassembleAndConditionPrintTheirText) {
    ButterflySession session;
    ASSERT_TRUE(session.run("TestDisassemble() { msg(\"a\") }")) << session.text();
    EXPECT_TRUE(session.shows("msg")) << session.text();
    EXPECT_FALSE(session.shows("<msg>")) << session.text();
    // Without a nested block the call must still succeed.
    ASSERT_TRUE(session.run("TestDisassemble()")) << session.text();

    ButterflySession condition;
    // The expected text comes from parsing the same string here, so the test checks that the
    // witness prints what ExpressionCondition prints, not a fixed form.
    ExpressionCondition parsed(condition.malvor);
    parsed.parse("a==b && c");
    ASSERT_FALSE(parsed.toString().empty());
    ASSERT_TRUE(condition.run("test_expressioncondition(\"a==b && c\")")) << condition.text();
    // The printed text must appear on its own line, after a tab.
    EXPECT_TRUE(condition.shows("\t" + parsed.toString() + "\n")) << condition.text();
}

}  // namespace
