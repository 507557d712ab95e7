/*
 * Implements TestButterfly, which splits the visible triangles of a LUM file into four with a
 * butterfly stencil weighted by w. It can also report, counted in vertex-sharing steps of a base
 * file, how far the faces that influenced each new triangle lie from its source face. work
 * collects the triangles, lets Subdivider compute every replacement from the unchanged mesh,
 * removes the old triangles, and only then adds the recorded ones, so no split sees a face made by
 * another. Mesh reads topology from the face locks held by edges and vertices, and each new face's
 * name stores its source name and its influencing faces in parentheses, which measure parses back
 * out.
 */
#include "malvor/witness/dump/TestButterflyWitness.h"

#include "scene/chunks/EdgeChunk.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/VertChunk.h"
#include "scene/model/ChunkVisitor.h"
#include "scene/model/RootChunk.h"

#include "Core/Debug.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Tallix::cVector3;
using FaceList = std::vector<FaceChunk*>;

// Faces more than this many vertex-sharing steps apart count as this.
constexpr int farDistance = 666;
// distance looks at most this many rings outward before returning farDistance.
constexpr int searchDepth = 2;
// The weight that reduces the stencil to the edge's midpoint.
constexpr float midpointWeight = -0.0625f;

// "crease" marks an edge or face directly; "crease1" and "crease2" mark the two faces on either
// side of one crease.
const StringToken tokCrease("crease");
const StringToken tokCrease1("crease1");
const StringToken tokCrease2("crease2");
const StringToken tokColor("color");

// Every chunk walk in this file uses the first entry of visitConditionTable.
const VisitConditions& visibleChunks() { return visitConditionTable[0]; }

template <class Handler>
void forEachVisibleFace(RootChunk* root, Handler&& handler) {
    visitChunks<FaceChunk>(root, handler, visibleChunks());
}

// An attribute counts as present when its value differs from tokEmpty.
bool hasAttr(const Chunk& chunk, StringToken name) { return !(chunk.getStringAttr(name) == tokEmpty); }

std::string nameOf(const Chunk& chunk) { return chunk.getStringAttr(tokName).text(); }

// Keeps first-seen order and ignores nulls and faces already listed.
void addOnce(FaceList& list, FaceChunk* face) {
    if (face && std::find(list.begin(), list.end(), face) == list.end())
        list.push_back(face);
}

// Counts at slots 0–2 must each be 1 and those at 3 and 4 zero: the same 1,1,1,0,0 layout that
// record passes to setVertices.
bool isTriangle(const FaceChunk& face) {
    return face.count(0) == 1 && face.count(1) == 1 && face.count(2) == 1 && face.count(3) == 0 &&
           face.count(4) == 0;
}

// The distinct faces whose locks a lock list holds.
template <class Locks>
FaceList lockingFaces(const Locks& locks) {
    FaceList faces;
    for (const auto& lock : locks)
        addOnce(faces, lock.first);
    return faces;
}

// Topology of one node's mesh, read from the locks its faces hold.
class Mesh {
public:
    Mesh(NodeChunk& node, VertChunk& verts) : m_node(node), m_verts(verts) {}

    // Empty when no edge joins p and q.
    FaceList facesOfEdge(int32_t p, int32_t q) const {
        const EdgeChunk* const edge = m_node.findEdge(EdgeDesc::fromEnds(p, q));
        return edge ? lockingFaces(edge->faceLocks) : FaceList();
    }

    // The number of distinct faces locking vertex v.
    size_t facesOfVertex(int32_t v) const { return lockingFaces(m_verts.vertex(v).faceLocks).size(); }

    // The other face of the edge p-q of `face`, when the edge has exactly two.
    FaceChunk* faceAcross(FaceChunk* face, int32_t p, int32_t q) const {
        const FaceList faces = facesOfEdge(p, q);
        // Null for a border edge with one face, an edge with more than two, or an edge that face
        // does not lie on.
        if (faces.size() != 2 || (faces[0] != face && faces[1] != face))
            return nullptr;
        return faces[0] == face ? faces[1] : faces[0];
    }

    // An edge is a crease when it says so, when a face on it says so, or when
    // its two faces are marked as the two sides of one.
    bool isCrease(int32_t p, int32_t q) const {
        const EdgeChunk* const edge = m_node.findEdge(EdgeDesc::fromEnds(p, q));
        if (edge && hasAttr(*edge, tokCrease))
            return true;
        const FaceList faces = facesOfEdge(p, q);
        for (const FaceChunk* face : faces)
            if (hasAttr(*face, tokCrease))
                return true;
        // The paired marks are compared only between the first two faces.
        if (faces.size() < 2)
            return false;
        const FaceChunk& a = *faces[0];
        const FaceChunk& b = *faces[1];
        return (hasAttr(a, tokCrease1) && hasAttr(b, tokCrease2)) ||
               (hasAttr(a, tokCrease2) && hasAttr(b, tokCrease1));
    }

    const cVector3& position(int32_t v) const { return m_verts.vertex(v).position; }

    // Reuses a vertex found at the position, so the point computed for one edge from its two faces
    // can become one shared vertex.
    int32_t obtainVertex(const cVector3& position) {
        const int32_t found = m_verts.findVertex(position, VertChunk::findSorted | VertChunk::findWidely);
        return found >= 0 ? found : m_verts.addVertex(position);
    }

    NodeChunk& node() { return m_node; }

private:
    NodeChunk& m_node;
    VertChunk& m_verts;
};

// The corner of a triangle that is neither p nor q; -1 when the face is no
// triangle or does not hold both.
int32_t thirdCorner(const FaceChunk* face, int32_t p, int32_t q) {
    // For triangle (3,5,9) with p=5 and q=3, both are found and 9 is returned.
    if (!face || !isTriangle(*face))
        return -1;
    int32_t other = -1;
    int found = 0;
    for (int i = 0; i < 3; ++i) {
        const int32_t v = face->index(i);
        if (v == p || v == q)
            ++found;
        else
            other = v;
    }
    return found == 2 ? other : -1;
}

// position is the new vertex; crease records whether the edge p-q is a crease; influence lists the
// faces that bear on the point.
struct EdgePoint {
    cVector3 position;
    bool crease = false;
    FaceList influence;
};

// The butterfly point of the edge p-q of face A; false when the
// neighbourhood is not the regular one the stencil needs.
bool edgePoint(const Mesh& mesh, FaceChunk* faceA, int32_t p, int32_t q, float w, EdgePoint& point) {
    // a and b are the apexes of the triangles on either side of p-q. c, d, e and f are the far
    // corners of the triangles across the four wing edges, and every one of these faces must be a
    // triangle.
    FaceChunk* const faceB = mesh.faceAcross(faceA, p, q);
    const int32_t a = thirdCorner(faceA, p, q);
    const int32_t b = thirdCorner(faceB, p, q);
    if (a < 0 || b < 0)
        return false;
    FaceChunk* const faceC = mesh.faceAcross(faceA, p, a);
    FaceChunk* const faceD = mesh.faceAcross(faceA, q, a);
    FaceChunk* const faceE = mesh.faceAcross(faceB, p, b);
    FaceChunk* const faceF = mesh.faceAcross(faceB, q, b);
    const int32_t c = thirdCorner(faceC, p, a);
    const int32_t d = thirdCorner(faceD, q, a);
    const int32_t e = thirdCorner(faceE, p, b);
    const int32_t f = thirdCorner(faceF, q, b);
    if (c < 0 || d < 0 || e < 0 || f < 0)
        return false;

    point.crease = mesh.isCrease(p, q);
    const bool reduced = mesh.isCrease(p, a) || mesh.isCrease(q, a) || mesh.isCrease(p, b) || mesh.isCrease(q, b);
    // The weights are 1/2 on p and q, 2s+1/8 on a and b, and -1/16-s on c to f, which sum to 1 for
    // any s. With s=0 they are 1/8 and -1/16. With s=-1/16 the apex and wing weights are both 0,
    // leaving the plain midpoint when a wing edge is a crease. A crease on p-q itself is only
    // recorded, not used in the position.
    const float s = reduced ? midpointWeight : w;
    point.position = 0.5f * (mesh.position(p) + mesh.position(q)) +
                     (2.0f * s + 0.125f) * (mesh.position(a) + mesh.position(b)) +
                     (-0.0625f - s) * (mesh.position(c) + mesh.position(d) + mesh.position(e) + mesh.position(f));

    // The point is filled in place, so its old influence list is dropped first.
    point.influence.clear();
    for (FaceChunk* const face : {faceA, faceB, faceC, faceD, faceE, faceF})
        addOnce(point.influence, face);
    // The faces that lead to the points beyond p and q, which weigh nothing
    // here but still touch the new vertex.
    addOnce(point.influence, mesh.faceAcross(faceC, p, c));
    addOnce(point.influence, mesh.faceAcross(faceD, q, d));
    return true;
}

// crease[e] says whether edge e of the new triangle should be marked once the face is in its node.
struct NewFace {
    RefCount<FaceChunk> face;
    NodeChunk* node = nullptr;
    bool crease[3] = {};
};

class Subdivider {
public:
    Subdivider(MatChunk* material, float w) : m_material(material), m_w(w) {}

    // Records the four triangles of one face; nothing for an irregular one.
    void split(FaceChunk* face) {
        // A face whose parent is no node with vertices, or which is not attached, gets no record.
        auto* const node = dynamic_cast<NodeChunk*>(face->parent());
        VertChunk* const verts = node ? node->vertices() : nullptr;
        if (!verts || face->attachState() != FaceChunk::Attached)
            return;
        Mesh mesh(*node, *verts);
        const int32_t corner[3] = {face->index(0), face->index(1), face->index(2)};
        for (int k = 0; k < 3; ++k) {
            // Only the regular case is handled: every corner is touched by exactly six faces and
            // every edge is shared by exactly two.
            if (mesh.facesOfVertex(corner[k]) != 6 || mesh.facesOfEdge(corner[k], corner[(k + 1) % 3]).size() != 2)
                return;
        }
        EdgePoint points[3];
        for (int k = 0; k < 3; ++k) {
            if (!edgePoint(mesh, face, corner[k], corner[(k + 1) % 3], m_w, points[k]))
                return;
        }
        int32_t middle[3];
        for (int k = 0; k < 3; ++k)
            middle[k] = mesh.obtainVertex(points[k].position);

        const std::string name = nameOf(*face);
        // Corner triangle k joins corner k to the points on edge k and on the previous edge (k=0
        // uses middle[0] and middle[2]). The two edges lying along original edges take those
        // edges' crease flags, and the inner edge takes none.
        for (int k = 0; k < 3; ++k) {
            const int previous = (k + 2) % 3;
            const EdgePoint* const touched[] = {&points[k], &points[previous]};
            record(node, name, {corner[k], middle[k], middle[previous]},
                   {points[k].crease, false, points[previous].crease}, touched);
        }
        const EdgePoint* const all[] = {&points[0], &points[1], &points[2]};
        // The centre triangle touches all three edge points and has no crease.
        record(node, name, {middle[0], middle[1], middle[2]}, {false, false, false}, all);
    }

    // Puts the recorded triangles into their nodes and marks their creases.
    void addRecorded() {
        // Must run after the old triangles are removed; each edge is read after addKid, and a null
        // edge gets no mark.
        for (NewFace& entry : m_recorded) {
            entry.node->addKid(entry.face.get());
            for (int e = 0; e < 3; ++e) {
                if (EdgeChunk* const edge = entry.face->edge(e); edge && entry.crease[e])
                    edge->setStringAttr(tokCrease, tokTrue, true);
            }
        }
    }

private:
    template <size_t N>
    void record(NodeChunk* node, const std::string& name, std::array<int32_t, 3> corners, std::array<bool, 3> crease,
                const EdgePoint* const (&touched)[N]) {
        // The new face's influence is the union of its touched points' lists, without repeats.
        FaceList influence;
        for (const EdgePoint* point : touched)
            for (FaceChunk* const face : point->influence)
                addOnce(influence, face);
        // The name is the source name, a colon, then each influencing face's name in parentheses,
        // e.g. "F7: (F1) (F2)".
        std::string text = name + ":";
        for (const FaceChunk* face : influence)
            text += " (" + nameOf(*face) + ")";

        // RefCount keeps the face alive until addRecorded inserts it.
        RefCount<FaceChunk> face(new FaceChunk);
        face->setVertices(1, 1, 1, 0, 0, corners.data());
        face->setStringAttr(tokName, StringToken(text), true);
        auto* const garb = new GarbChunk;
        garb->setLayerGroup(1);
        garb->setMaterial(m_material);
        const cVector3 plain(1.0f, 1.0f, 1.0f);
        const cVector3 creased(1.5f, 0.5f, 0.5f);
        // A corner turns the creased colour when either edge meeting there is a crease; corner 0
        // meets edges 0 and 2.
        garb->setChannel(tokColor, {crease[0] || crease[2] ? creased : plain, crease[0] || crease[1] ? creased : plain,
                                    crease[1] || crease[2] ? creased : plain});
        face->addKid(garb);

        NewFace entry;
        entry.face = face;
        entry.node = node;
        std::copy(crease.begin(), crease.end(), entry.crease);
        m_recorded.push_back(std::move(entry));
    }

    MatChunk* m_material;
    float m_w;
    std::vector<NewFace> m_recorded;
};

// Faces of a base mesh by name (the last of a name wins), and the number of
// vertex-sharing steps between two of them.
class BaseFaces {
public:
    // A later face with the same name replaces an earlier one.
    explicit BaseFaces(RootChunk* base) {
        forEachVisibleFace(base, [&](FaceChunk* face) { m_byName[nameOf(*face)] = face; });
    }

    // A missing name prints a debug message and returns null.
    FaceChunk* find(const std::string& name) const {
        const auto found = m_byName.find(name);
        if (found != m_byName.end())
            return found->second;
        Core::debugPrintf("can't find '%s'\n", name.c_str());
        return nullptr;
    }

    // Breadth-first search over rings: a face sharing a vertex with from is 1 away, a face sharing
    // a vertex with that one is 2, and anything further is farDistance.
    static int distance(FaceChunk* from, FaceChunk* to) {
        if (from == to)
            return 0;
        std::set<FaceChunk*> seen{from};
        FaceList ring{from};
        for (int step = 1; step <= searchDepth; ++step) {
            FaceList next;
            for (FaceChunk* const face : ring) {
                for (FaceChunk* const neighbour : vertexNeighbours(*face)) {
                    if (neighbour == to)
                        return step;
                    if (seen.insert(neighbour).second)
                        next.push_back(neighbour);
                }
            }
            ring = std::move(next);
        }
        return farDistance;
    }

private:
    // Gathers every face locking any of this face's vertices; indices outside the vertex list are
    // skipped.
    static FaceList vertexNeighbours(const FaceChunk& face) {
        FaceList neighbours;
        const VertChunk* const verts = face.vertexList();
        if (!verts)
            return neighbours;
        for (int32_t i = 0; i < face.indexCount(); ++i) {
            const int32_t v = face.index(i);
            if (v < 0 || v >= verts->vertexCount())
                continue;
            for (const auto& lock : verts->vertex(v).faceLocks)
                addOnce(neighbours, lock.first);
        }
        return neighbours;
    }

    std::map<std::string, FaceChunk*> m_byName;
};

// The "(name)" groups of a subdivided face's name that hold no ":".
std::vector<std::string> influenceNames(const std::string& text, size_t from) {
    std::vector<std::string> names;
    for (size_t open = text.find('(', from); open != std::string::npos; open = text.find('(', open + 1)) {
        const size_t close = text.find(')', open + 1);
        if (close == std::string::npos)
            break;
        std::string name = text.substr(open + 1, close - open - 1);
        if (name.find(':') == std::string::npos && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
        open = close;
    }
    return names;
}

}  // namespace

TestButterflyWitness::TestButterflyWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_lum);
    addParameter(m_w);
    addParameter(m_base);
}

WitnessInfo TestButterflyWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "TestButterfly",
                       "Experimental butterfly subdiv tesselator, to try and get my head around how this stuff works",
                       "test", generalAuthor, "TestButterfly", false, false, createWitness<TestButterflyWitness>);
}

// Builds a temporary witness, copies the arguments into its parameters and runs it with no
// statement block.
void TestButterflyWitness::invoke(Malvor& owner, const lumVariable& lum, float w, const lumVariable& base) {
    TestButterflyWitness witness(owner);
    witness.m_lum.assign(lum);
    witness.m_w.value = w;
    witness.m_base.assign(base);
    witness.execute(nullptr);
}

void TestButterflyWitness::work() {
    RootChunk* const root = m_lum.root();
    if (!root) {
        error("TestButterfly has no LUM file to subdivide");
        return;
    }
    // Only triangles take part: the stencil has no meaning for other faces,
    // which are left as they are.
    std::vector<RefCount<FaceChunk>> triangles;
    // Held as RefCount so each triangle stays alive after it is removed from its parent.
    forEachVisibleFace(root, [&](FaceChunk* face) {
        if (isTriangle(*face))
            triangles.emplace_back(face);
    });
    if (triangles.empty()) {
        print("No triangles to subdivide");
        return;
    }
    // The first material is given to every new face.
    MatChunk* const material = root->materials().first();
    if (!material) {
        error("TestButterfly needs a MAT chunk in the LUM file for the new faces");
        return;
    }

    Subdivider subdivider(material, m_w.value);
    // Every split reads its neighbours' locks, so all of them run before any triangle is removed.
    for (const RefCount<FaceChunk>& face : triangles)
        subdivider.split(face.get());
    // The collected triangles are then taken out of their parents before the replacements go in.
    for (const RefCount<FaceChunk>& face : triangles) {
        if (Chunk* const parent = face->parent())
            parent->removeKid(face.get());
    }
    subdivider.addRecorded();

    // Measuring runs only when a base file is given.
    if (RootChunk* const base = m_base.root())
        measure(root, base);
}

void TestButterflyWitness::measure(RootChunk* subdivided, RootChunk* base) {
    const BaseFaces baseFaces(base);
    // Keyed by distance, so the report comes out in ascending distance.
    std::map<int, int> facesAtDistance;
    forEachVisibleFace(subdivided, [&](FaceChunk* face) {
        const std::string text = nameOf(*face);
        // The text before the first colon names the source face in the base.
        const size_t colon = text.find(':');
        // A face or name missing from the base has nothing to measure from.
        FaceChunk* const origin = baseFaces.find(text.substr(0, colon));
        if (!origin || colon == std::string::npos)
            return;
        for (const std::string& name : influenceNames(text, colon + 1)) {
            if (FaceChunk* const influence = baseFaces.find(name))
                ++facesAtDistance[BaseFaces::distance(origin, influence)];
        }
    });
    // One line per distance, with the number of influencing faces found at it.
    for (const auto& [distance, count] : facesAtDistance)
        print("%d faces influenced at distance %d", count, distance);
}
