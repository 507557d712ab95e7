/*
 * Tests how faces lock vertices and share edge chunks in a mesh node, how vertex lists find, reuse
 * and sort positions, and how a mesh node saves to and loads from LUM files. Each test builds a
 * MeshFixture from grid positions and adds faces through it. It then reads edges, winding and lock
 * lists back from the node, its vertex chunk and the faces. File tests save into a temporary
 * directory and check the bytes with an embedded Python walker run through VESK_PYTHON, or write
 * LUM bytes by hand to see what the loader refuses.
 */
#include "MeshTestUtil.h"
#include "SceneTestUtil.h"

#include "scene/lum/LumFile.h"
#include "scene/lum/LumIo.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

using Tallix::cVector3;

// Faces {3,7,8} and {7,3,1} give edges 3-7, 7-8, 8-3, 3-1 and 1-7, and 3-7 is counted once, so the
// node holds five edges.
TEST(MeshTopology, TrianglesSharingAnEdgeShareOneEdgeChunkWithWinding) {
    MeshFixture mesh(gridPositions(9));
    FaceChunk* const a = mesh.addFace({1, 1, 1, 0, 0}, {3, 7, 8});
    FaceChunk* const b = mesh.addFace({1, 1, 1, 0, 0}, {7, 3, 1});
    ASSERT_EQ(a->attachState(), FaceChunk::Attached);
    ASSERT_EQ(b->attachState(), FaceChunk::Attached);
    EXPECT_EQ(mesh.node->edges().size(), 5u);

    EdgeChunk* const shared = a->edge(0);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared, b->edge(0));
    // The edge stores its ends smaller index first and sets its unused slots to -1. Winding 0
    // means the face runs the stored way (a, 3 to 7) and 1 means the reverse (b, 7 to 3).
    EXPECT_EQ(shared->indices[0], 3);
    EXPECT_EQ(shared->indices[1], 7);
    EXPECT_EQ(shared->indices[2], -1);
    EXPECT_EQ(shared->indices[3], -1);
    EXPECT_EQ(a->winding(0), 0);
    EXPECT_EQ(b->winding(0), 1);
    EXPECT_EQ(shared->faceLocks.size(), 2u);
    // Vertex 3 is a corner of both faces, so it holds one lock per face.
    EXPECT_EQ(mesh.verts->vertex(3).faceLocks.size(), 2u);

    // The last face along an edge takes the edge with it.
    mesh.node->removeKid(b);
    // Removing b drops 3-1 and 1-7, which only b used, and leaves 3-7, 7-8 and 8-3.
    EXPECT_EQ(mesh.node->edges().size(), 3u);
    EXPECT_EQ(shared->faceLocks.size(), 1u);
    mesh.node->removeKid(a);
    EXPECT_TRUE(mesh.node->edges().empty());
    EXPECT_TRUE(mesh.verts->vertex(3).faceLocks.empty());
}

// More faces at a vertex or along an edge than their lock lists hold in place.
TEST(MeshTopology, CrowdedVerticesAndEdgesKeepEveryLockInOrder) {
    MeshFixture mesh(gridPositions(9));
    // The ring circles centre 4, so fan face i is {4, ring[i], ring[i+1]}; the last face wraps
    // back to 0, and the first face is {4,0,1}.
    const int32_t ring[] = {0, 1, 2, 5, 8, 7, 6, 3};
    std::vector<FaceChunk*> fan;
    for (int i = 0; i < 8; ++i)
        fan.push_back(mesh.addFace({1, 1, 1, 0, 0}, {4, ring[i], ring[(i + 1) % 8]}));
    // Two more faces along edge 0-1, which the fan's first face already uses.
    FaceChunk* const above = mesh.addFace({1, 1, 1, 0, 0}, {0, 1, 3});
    FaceChunk* const beside = mesh.addFace({1, 1, 1, 0, 0}, {1, 0, 5});
    // fromEnds(0, 1) looks the edge up by its ends. above runs 0 to 1 and beside runs 1 to 0, yet
    // both get this one chunk, which is locked by three faces counting the fan's first.
    EdgeChunk* const crowded = mesh.node->findEdge(EdgeDesc::fromEnds(0, 1));
    ASSERT_NE(crowded, nullptr);
    EXPECT_EQ(above->edge(0), crowded);
    EXPECT_EQ(beside->edge(0), crowded);
    EXPECT_EQ(crowded->faceLocks.size(), 3u);
    ASSERT_EQ(mesh.verts->vertex(4).faceLocks.size(), 8u);
    // Locks at vertex 4 keep the order the faces were added in, and each pair holds the face and
    // 0; vertex 4 is corner 0 of every fan face.
    for (size_t i = 0; i < fan.size(); ++i)
        EXPECT_EQ(mesh.verts->vertex(4).faceLocks[i], std::make_pair(fan[i], 0));

    mesh.node->removeKid(fan[0]);
    mesh.node->removeKid(fan[5]);
    // Erasing index 5 before index 0 keeps 5 pointing at the removed face; the other order would
    // shift it onto fan[6].
    fan.erase(fan.begin() + 5);
    fan.erase(fan.begin());
    ASSERT_EQ(mesh.verts->vertex(4).faceLocks.size(), 6u);
    // Removing from the front and the middle must close the gaps without reordering the six locks
    // that remain.
    for (size_t i = 0; i < fan.size(); ++i)
        EXPECT_EQ(mesh.verts->vertex(4).faceLocks[i].first, fan[i]);
    // fan[0] held the first lock on edge 0-1, and after it goes, above and beside stay in their
    // added order.
    ASSERT_EQ(crowded->faceLocks.size(), 2u);
    EXPECT_EQ(crowded->faceLocks[0].first, above);
    EXPECT_EQ(crowded->faceLocks[1].first, beside);
}

TEST(MeshTopology, EdgeAttributesSurviveSettingTheSameVertices) {
    MeshFixture mesh(gridPositions(9));
    FaceChunk* const face = mesh.addFace({1, 1, 1, 0, 0}, {0, 1, 4});
    EdgeChunk* const edge = face->edge(0);
    // The attribute sits on the edge chunk itself, so it survives only if setVertices keeps that
    // same chunk for unchanged vertices.
    edge->setNumberAttr(tokHardness, 1.0f, true);
    const int32_t same[] = {0, 1, 4};
    face->setVertices(same);
    EXPECT_EQ(face->edge(0), edge);
    EXPECT_EQ(face->edge(0)->getNumberAttr(tokHardness), 1.0f);
}

TEST(MeshTopology, BezierEdgeDescriptionRunsFromTheSmallerEnd) {
    // The five count bytes 3,1,3,1,0 add up to the eight indices given below.
    MeshFixture mesh(gridPositions(16));
    // Strip 3,1,3,1: edge 0 holds positions 0..3, edge 2 positions 4..7.
    FaceChunk* const face = mesh.addFace({3, 1, 3, 1, 0}, {9, 8, 7, 6, 5, 4, 3, 2});
    // Positions 0..3 hold 9, 8, 7, 6. Stored smaller end first they become 6..9, four entries, and
    // because the face runs downward its winding is 1.
    const EdgeChunk* const first = face->edge(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->count, 4);
    EXPECT_EQ(first->indices[0], 6);
    EXPECT_EQ(first->indices[3], 9);
    EXPECT_EQ(face->winding(0), 1);
    // Edge 3 runs from position 7 back to position 0.
    EXPECT_EQ(face->edge(3)->indices[0], 2);
    // 2 is below 9, so edge 3 keeps the order the face runs in.
    EXPECT_EQ(face->edge(3)->indices[1], 9);
}

// Face a is {0,1,4} and face b is {1,5,4}. Only a uses vertex 0, but b shares vertices 1 and 4
// with a.
TEST(MeshTopology, InvalidationReachesNeighboursOnceUntilSomethingIsRecomputed) {
    MeshFixture mesh(gridPositions(9));
    FaceChunk* const a = mesh.addFace({1, 1, 1, 0, 0}, {0, 1, 4});
    FaceChunk* const b = mesh.addFace({1, 1, 1, 0, 0}, {1, 5, 4});
    const int32_t before = b->rawTessCache().topologyGeneration;
    // Computing a's corner normals gives it something cached, so the first move of vertex 0
    // reaches b through a.
    a->cornerNormals();
    mesh.verts->setVertex(0, cVector3{0.0f, 0.0f, 1.0f});
    // Flags 0x2171F: b shares vertices 1 and 4, so its vertices are re-evaluated.
    EXPECT_EQ(b->rawTessCache().topologyGeneration, before + 1);
    // Nothing has been recomputed since the last move, so this move does not bump b again.
    mesh.verts->setVertex(0, cVector3{0.0f, 0.0f, 2.0f});
    EXPECT_EQ(b->rawTessCache().topologyGeneration, before + 1);
    // Recomputing b makes the next move of vertex 0 reach it once more.
    b->cornerNormals();
    mesh.verts->setVertex(0, cVector3{0.0f, 0.0f, 3.0f});
    EXPECT_EQ(b->rawTessCache().topologyGeneration, before + 2);
}

TEST(MeshTopology, AnonymousLocksKeepVerticesAndEdgesOutOfFiles) {
    MeshFixture mesh(gridPositions(4));
    FaceChunk* const face = mesh.addFace({1, 1, 1, 0, 0}, {0, 1, 2});
    // An anonymously attached face locks its vertices through anonymousLocks instead of faceLocks,
    // and its edges are not saved.
    face->attachAnonymously();
    EXPECT_EQ(face->attachState(), FaceChunk::AttachedAnonymously);
    EXPECT_TRUE(mesh.verts->vertex(0).faceLocks.empty());
    EXPECT_EQ(mesh.verts->vertex(0).anonymousLocks.size(), 1u);
    EXPECT_EQ(mesh.node->edges().size(), 3u);
    for (EdgeChunk* const edge : mesh.node->edges())
        EXPECT_FALSE(edge->isSaved());
    // Without findWidely, vertex 0 counts as unused because only an anonymous lock holds it.
    EXPECT_TRUE(mesh.verts->isVertexUsed(0, VertChunk::findWidely));
    EXPECT_FALSE(mesh.verts->isVertexUsed(0, 0));
    // Detaching drops the three edges and the anonymous lock together.
    face->detachFromVertices();
    EXPECT_TRUE(mesh.node->edges().empty());
    EXPECT_TRUE(mesh.verts->vertex(0).anonymousLocks.empty());
}

// Vertex lists -------------------------------------------------------------

TEST(MeshVertexList, PositionsCompareWithinTolerance) {
    const cVector3 base{1.0f, 2.0f, 3.0f};
    // A difference of 5e-7 on one axis is inside the tolerance and 2e-6 is outside it, so the
    // tolerance lies between the two.
    EXPECT_TRUE(VertChunk::positionEqual(base, cVector3{1.0f + 5e-7f, 2.0f, 3.0f}));
    EXPECT_FALSE(VertChunk::positionEqual(base, cVector3{1.0f + 2e-6f, 2.0f, 3.0f}));
    // When x differs by more than the tolerance it decides alone, whatever y and z are.
    EXPECT_TRUE(VertChunk::positionLess(base, cVector3{1.0f + 2e-6f, 0.0f, 0.0f}));
    // When x is within tolerance, two points are never each less than the other.
    EXPECT_FALSE(VertChunk::positionLess(base, cVector3{1.0f + 5e-7f, 9.0f, 9.0f}) &&
                 VertChunk::positionLess(cVector3{1.0f + 5e-7f, 9.0f, 9.0f}, base));
    // With x within tolerance, y decides (2 against 9), even though base's z of 3 is above 0.
    EXPECT_TRUE(VertChunk::positionLess(base, cVector3{1.0f + 5e-7f, 9.0f, 0.0f}));
}

TEST(MeshVertexList, FreedVertexBelowTheHintIsReused) {
    MeshFixture mesh(gridPositions(5));
    FaceChunk* const face = mesh.addFace({1, 1, 1, 0, 0}, {0, 1, 2});
    mesh.addFace({1, 1, 1, 0, 0}, {0, 1, 3});
    // firstFree is 5, the vertex count, even though vertex 4 has no lock, so it is a hint rather
    // than the lowest unused index.
    EXPECT_EQ(mesh.verts->firstFree(), 5);
    mesh.node->removeKid(face);
    // Removing {0,1,2} frees vertex 2, the only one it does not share with {0,1,3}, and the hint
    // drops to 2.
    EXPECT_EQ(mesh.verts->firstFree(), 2);
    EXPECT_EQ(mesh.verts->addVertex(cVector3{7.0f, 7.0f, 7.0f}), 2);
    // Vertex 3 is locked; vertex 4 never had a lock and is reused next.
    EXPECT_EQ(mesh.verts->addVertex(cVector3{8.0f, 8.0f, 8.0f}), 4);
    // With 2 and 4 taken again and 0, 1 and 3 locked, the next position is appended as vertex 5.
    EXPECT_EQ(mesh.verts->addVertex(cVector3{9.0f, 9.0f, 9.0f}), 5);
}

TEST(MeshVertexList, FindVertexWidelyFindsUnusedNewVertices) {
    MeshFixture mesh({});
    const cVector3 p{1.0f, 1.0f, 1.0f};
    const int32_t added = mesh.verts->addVertex(p);
    // A fresh vertex without a lock is missed by a plain find with flags 0 or 1, and found only
    // once findWidely is added.
    for (const int flags : {0, 1}) {
        EXPECT_EQ(mesh.verts->findVertex(p, flags), -1) << flags;
        EXPECT_EQ(mesh.verts->findVertex(p, flags | VertChunk::findWidely), added) << flags;
    }
}

// The incremental index answers as a linear scan does, while building a mesh
// by alternating finds and adds and while faces come and go.
TEST(MeshVertexList, SortedIndexMatchesLinearScan) {
    MeshFixture mesh({});
    // A fixed-seed linear congruential generator gives coordinates that are multiples of 0.5 from
    // 0 to 9.5, twenty values per axis, so positions repeat and finds both hit and miss.
    uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 16) % 20) * 0.5f;
    };
    for (int i = 0; i < 600; ++i) {
        const cVector3 p{next(), next(), 0.0f};
        // Flags 3 and 2, and later 1 and 0, differ only in the bit of value 1, and each pair must
        // return the same index.
        const int32_t sorted = mesh.verts->findVertex(p, 3);
        ASSERT_EQ(sorted, mesh.verts->findVertex(p, 2)) << i;
        // Only missed positions are added, so this phase gives every vertex a distinct position.
        if (sorted < 0)
            mesh.verts->addVertex(p);
    }
    std::vector<FaceChunk*> faces;
    // Twenty faces on consecutive triples from 0 to 59, with every other one then removed, leave
    // locked and freed vertices mixed together.
    for (int i = 0; i + 2 < 60; i += 3)
        faces.push_back(mesh.addFace({1, 1, 1, 0, 0}, {i, i + 1, i + 2}));
    for (size_t f = 0; f < faces.size(); f += 2)
        mesh.node->removeKid(faces[f]);
    for (int i = 0; i < 300; ++i) {
        const cVector3 p{next(), next(), 0.0f};
        ASSERT_EQ(mesh.verts->findVertex(p, 1), mesh.verts->findVertex(p, 0)) << i;
        ASSERT_EQ(mesh.verts->findVertex(p, 3), mesh.verts->findVertex(p, 2)) << i;
        // Moving and adding vertices between finds changes the data under both lookups as the loop
        // goes on.
        if (i % 3 == 0)
            mesh.verts->setVertex(i % mesh.verts->vertexCount(), p);
        if (i % 5 == 0)
            mesh.verts->addVertex(p);
    }
    // At the end the sorted index must never step down under positionLess.
    const std::vector<int32_t> index = mesh.verts->sortedIndex(2);
    for (size_t i = 1; i < index.size(); ++i)
        ASSERT_FALSE(VertChunk::positionLess(mesh.verts->vertex(index[i]).position,
                                             mesh.verts->vertex(index[i - 1]).position));
}

// Files --------------------------------------------------------------------

// Parses FACE, EDGE and VERT payloads of a saved file independently.
const char* const meshWalker = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
out = []
def walk(pos):
    tag, kids, size = struct.unpack_from('<iii', data, pos)
    name = struct.pack('>i', tag).lstrip(b'\0').decode()
    body = data[pos + 12:pos + 12 + size]
    if name == 'VERT':
        out.append('VERT %d' % (size // 12))
    elif name == 'FACE':
        counts = struct.unpack_from('<5b', body)
        out.append('FACE ' + ' '.join(str(i) for i in struct.unpack_from('<%di' % sum(counts), body, 5)))
    elif name == 'EDGE':
        out.append('EDGE ' + ' '.join(str(i) for i in struct.unpack_from('<%di' % (size // 4), body)))
    pos += 12 + size
    for _ in range(kids):
        pos = walk(pos)
    return pos
walk(16)
print('\n'.join(out))
)PY";

// Writes the walker into the temp directory, runs it with VESK_PYTHON on the LUM file and returns
// its output. The walker skips the 16-byte file header and reads each record as a little-endian
// tag, kid count and size. It prints VERT as its size over 12, FACE as the indices after its five
// count bytes, and EDGE as all its ints, then walks the kids that follow the body.
std::string runMeshWalker(const SceneTempDir& dir, const std::string& lum) {
    const std::string script = dir.file("mesh_walker.py");
    std::ofstream(script) << meshWalker;
    std::string output;
    // A non-zero exit fails the test, but the captured output is still returned.
    EXPECT_EQ(runCommand(std::string(VESK_PYTHON) + " " + script + " " + lum, output), 0) << output;
    return output;
}

// Faces {3,7,8} and {7,3,5} use four of the nine vertices. After renumbering, the faces become 0 2
// 3 and 2 0 1, and the five edges are listed in order of their new ends.
TEST(MeshFiles, SavedNodeDropsUnusedVerticesAndRenumbersFacesAndEdges) {
    SceneTempDir dir;
    MeshFixture mesh(gridPositions(9));
    mesh.addFace({1, 1, 1, 0, 0}, {3, 7, 8});
    mesh.addFace({1, 1, 1, 0, 0}, {7, 3, 5});
    const std::string path = dir.file("mesh.lum");
    ASSERT_TRUE(saveLumFile(mesh.root.get(), path.c_str()));
    // Used: 3 5 7 8 -> 0 1 2 3.
    EXPECT_EQ(runMeshWalker(dir, path),
              "VERT 4\nFACE 0 2 3\nFACE 2 0 1\nEDGE 0 1\nEDGE 0 2\nEDGE 0 3\nEDGE 1 2\nEDGE 2 3\n");

    RefCount<RootChunk> loaded(loadLumFile(path.c_str()));
    ASSERT_TRUE(loaded);
    // The loaded node must hold the same five edges, with every face attached.
    NodeChunk* const node = loaded->nodes().first();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->edges().size(), 5u);
    for (FaceChunk* face = node->faces().first(); face; face = KidList<FaceChunk>::nextOf(face))
        EXPECT_EQ(face->attachState(), FaceChunk::Attached);
}

// A LUM file of ROOT > NODE > (VERT, FACE) written byte by byte.
std::vector<uint8_t> faceFile(int vertexCount, int32_t badIndex, bool withVert) {
    std::vector<uint8_t> bytes;
    // Appends the value's bytes low byte first, whatever the host order.
    const auto put32 = [&](int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
    };
    // Each record is a tag, a kid count and a body size, then the body; the record's kids follow
    // directly after it.
    const auto record = [&](const char* tag, int32_t kids, const std::vector<uint8_t>& data) {
        put32(makeChunkTag(tag));
        put32(kids);
        put32(static_cast<int32_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
    };
    // The header is an eight-byte magic, a 1, and a size placeholder at offset 12 that is filled
    // with the total length at the end.
    bytes = {'L', 'U', 'M', '\n', '0', '0', '1', '\n'};
    put32(1);
    put32(0);
    record("ROOT", 1, {});
    std::vector<uint8_t> transform;
    // The node body is twelve floats: a 3x3 identity followed by three zeros.
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    transform.resize(sizeof identity);
    std::memcpy(transform.data(), identity, sizeof identity);
    // The node declares two kids when a vertex list is written and one without it, matching the
    // records that follow.
    record("NODE", withVert ? 2 : 1, transform);
    if (withVert)
        record("VERT", 0, std::vector<uint8_t>(static_cast<size_t>(vertexCount) * 12, 0));
    // The face body is five count bytes that sum to three, then indices 0, 1 and the index under
    // test.
    std::vector<uint8_t> face = {1, 1, 1, 0, 0};
    for (const int32_t index : {0, 1, badIndex})
        for (int i = 0; i < 4; ++i)
            face.push_back(static_cast<uint8_t>((static_cast<uint32_t>(index) >> (8 * i)) & 0xFF));
    record("FACE", 0, face);
    const int32_t total = static_cast<int32_t>(bytes.size());
    // Overwrites the placeholder now that the full length is known.
    std::memcpy(bytes.data() + 12, &total, 4);
    return bytes;
}

TEST(MeshFiles, FaceOutsideItsVertexListFailsTheLoad) {
    SceneTempDir dir;
    struct Case {
        int32_t index;
        bool withVert;
        bool loads;
    };
    // With three vertices, index 2 is the last valid one and loads. 3 is past the end, -1 is
    // negative, and a node without a vertex list has no valid index at all.
    for (const Case c : {Case{2, true, true}, Case{3, true, false}, Case{-1, true, false}, Case{2, false, false}}) {
        const std::string path = dir.file("face.lum");
        writeBytes(path, faceFile(3, c.index, c.withVert));
        RefCount<RootChunk> root(loadLumFile(path.c_str()));
        EXPECT_EQ(static_cast<bool>(root), c.loads) << c.index << " " << c.withVert;
    }
}

}  // namespace
