/*
 * Creates primitive meshes and transforms vertex positions in a LUM scene. CreatePrimitive first
 * predicts the shape's vertex and face counts, and refuses the call when they or their estimated
 * memory exceed fixed limits. It then makes a node with a vertex chunk, tags it with the requested
 * attributes, attaches it to the root and has the primitive builders fill it, detaching it again
 * on failure. TransformVertices builds one matrix from scale, offset and matrix lists and applies
 * it to every vertex of each visible node. invoke on each command fills a temporary instance and
 * runs it without a block.
 */
#include "malvor/witness/scene/GeometryWitnesses.h"

#include "malvor/witness/scene/GarbChannelWitnesses.h"
#include "malvor/witness/scene/PrimitiveBuilder.h"

#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/VertChunk.h"
#include "scene/model/ChunkRegistry.h"
#include "scene/model/ChunkVisitor.h"
#include "scene/model/RootChunk.h"

#include <algorithm>
#include <cstdint>

namespace {

// Meshes larger than this are refused before anything is allocated.
constexpr int64_t maximumPrimitiveVertices = int64_t(1) << 22;
// What a vertex and a face of a built mesh take with their share of the
// edges and the node's lists (measured, rounded up).
constexpr int64_t bytesPerPrimitiveVertex = 384;
constexpr int64_t bytesPerPrimitiveFace = 1536;

// A count of 0 takes the fallback, then anything below minimum is raised to it: atLeast(0, 3, 32)
// is 32, atLeast(2, 3, 32) is 3, and atLeast(-5, 3, 32) is 3.
int64_t atLeast(int count, int minimum, int fallback) {
    return std::max<int64_t>(count == 0 ? fallback : count, minimum);
}

// The vertex count a shape will have (before the cube's welding).
int64_t plannedVertices(const std::string& type, int xseg, int yseg, int zseg) {
    // An nx by ny cell grid has (nx+1)(ny+1) vertices, with segment counts below 1 treated as 1;
    // for example, grid(4, 2) is 15.
    const auto grid = [](int64_t nx, int64_t ny) { return (std::max<int64_t>(nx, 1) + 1) * (std::max<int64_t>(ny, 1) + 1); };
    if (type == "grid")
        return grid(xseg, yseg);
    if (type == "cube")
        return 2 * (grid(xseg, yseg) + grid(zseg, xseg) + grid(yseg, zseg));
    if (type == "sphere")
        return atLeast(xseg, 3, 32) * (atLeast(xseg, 3, 32) + 2);
    if (type == "cylinder")
        return atLeast(xseg, 3, 32) * (std::max<int64_t>(yseg, 1) + 1);
    if (type == "torus")
        return atLeast(xseg, 3, 32) * atLeast(yseg, 3, 32);
    if (type == "moebius")
        return 2 * atLeast(xseg, 3, 32);
    return 0;
}

// The face count a shape will have.
int64_t plannedFaces(const std::string& type, int xseg, int yseg, int zseg) {
    const auto cells = [](int64_t nx, int64_t ny) { return std::max<int64_t>(nx, 1) * std::max<int64_t>(ny, 1); };
    if (type == "grid")
        return cells(xseg, yseg);
    if (type == "cube")
        return 2 * (cells(xseg, yseg) + cells(zseg, xseg) + cells(yseg, zseg));
    // The second factor is about half the segments and at least 2; with the default 32, the sphere
    // has 32 * 16 = 512 faces.
    if (type == "sphere")
        return atLeast(xseg, 3, 32) * std::max<int64_t>((atLeast(xseg, 1, 32) + 1) / 2, 2);
    if (type == "cylinder")
        return atLeast(xseg, 3, 32) * std::max<int64_t>(yseg, 1);
    if (type == "torus")
        return atLeast(xseg, 3, 32) * atLeast(yseg, 3, 32);
    if (type == "moebius")
        return atLeast(xseg, 3, 32);
    return 0;
}

}  // namespace

// ---- CreatePrimitive

CreatePrimitiveWitness::CreatePrimitiveWitness(Malvor& owner)
    : LumWitness(owner, "The LUM file into which the new mesh should be inserted") {
    addParameter(m_type);
    addParameter(m_xseg);
    addParameter(m_yseg);
    addParameter(m_zseg);
    addParameter(m_attributes);
    // Describes the callback for C++ callers; the value itself lives in m_callback, which invoke
    // assigns.
    codeParameters.push_back({"CreatePrimitiveWitness::Callback", "callback", "NULL",
                              "Notify C++ clients when we create the mesh, so Dorrik can store undo for this"});
}

// Passes each builder the segment counts it takes; it returns false only for an unknown type, and
// then builds nothing.
bool CreatePrimitiveWitness::buildShape(NodeChunk* node, VertChunk* verts) {
    const std::string& type = m_type.value;
    const int x = m_xseg.value;
    const int y = m_yseg.value;
    const int z = m_zseg.value;
    if (type == "grid")
        primitive::buildGrid(node, verts, x, y, Tallix::cMatrix43::identity, false);
    else if (type == "cube")
        primitive::buildCube(node, verts, x, y, z);
    else if (type == "sphere")
        primitive::buildSphere(node, verts, x);
    else if (type == "cylinder")
        primitive::buildCylinder(node, verts, x, y);
    else if (type == "torus")
        primitive::buildTorus(node, verts, x, y, z);
    else if (type == "moebius")
        primitive::buildMoebius(node, verts, x, y);
    else
        return false;
    return true;
}

void CreatePrimitiveWitness::work() {
    RootChunk* const root = sceneOf(m_lum);
    if (!root)
        return;
    const int64_t planned = plannedVertices(m_type.value, m_xseg.value, m_yseg.value, m_zseg.value);
    // Only a shape this command does not know plans no vertices.
    if (planned == 0) {
        error("Unknown primitive type %s", m_type.value.c_str());
        return;
    }
    // Checked before any chunk is made, so an oversized request allocates nothing.
    if (planned > maximumPrimitiveVertices) {
        error("CreatePrimitive %s would need %lld vertices, more than %lld", m_type.value.c_str(),
              static_cast<long long>(planned), static_cast<long long>(maximumPrimitiveVertices));
        return;
    }
    const int64_t faces = plannedFaces(m_type.value, m_xseg.value, m_yseg.value, m_zseg.value);
    // The estimate for a default sphere is 1088 * 384 + 512 * 1536 = 417792 + 786432 = 1204224
    // bytes, which is about 1 MiB.
    const int64_t bytes = planned * bytesPerPrimitiveVertex + faces * bytesPerPrimitiveFace;
    if (bytes > maximumPrimitiveBytes) {
        error("CreatePrimitive %s would need about %lld MiB for %lld vertices and %lld faces, more than the %lld MiB "
              "one call may allocate",
              m_type.value.c_str(), static_cast<long long>(bytes >> 20), static_cast<long long>(planned),
              static_cast<long long>(faces), static_cast<long long>(maximumPrimitiveBytes >> 20));
        return;
    }
    const RefCount<NodeChunk> node(newChunk<NodeChunk>());
    VertChunk* const verts = newChunk<VertChunk>();
    // The node is held by RefCount, but verts is a raw pointer, so this failure path releases it
    // explicitly.
    if (!node || !verts) {
        if (verts)
            verts->release();
        error("CreatePrimitive can't make the chunks of a mesh");
        return;
    }
    node->addKid(verts);
    // Reserving the planned counts avoids regrowth while the builder appends; the cast stays in
    // range because planned is at most 2^22 here.
    verts->reserveVertices(static_cast<int32_t>(planned));
    // A closed or disc-like mesh has about as many edges as vertices and faces together.
    node->reserveEdges(static_cast<size_t>(planned + faces));

    for (const stringVariable& entry : m_attributes.items) {
        // A labelled entry sets label=value; an unlabelled entry names an attribute that is set to
        // true.
        if (entry.label.id() != tokEmpty.id())
            node->setStringAttr(entry.label, StringToken(entry.value), true);
        else
            node->setStringAttr(StringToken(entry.value), tokTrue, true);
    }
    // Built in place: each face attaches while it is fresh in the cache,
    // rather than in one walk over the finished mesh.
    root->addKid(node.get());
    if (!buildShape(node.get(), verts)) {
        // Detached on failure, so no empty node remains in the scene.
        root->removeKid(node.get());
        error("Unknown primitive type %s", m_type.value.c_str());
        return;
    }
    // A builder that raised an error also leaves the partly built node detached, and the callback
    // is then not called.
    if (owner.errorFlag) {
        root->removeKid(node.get());
        return;
    }
    // The callback receives the node only once it is attached and built without error.
    if (m_callback)
        m_callback(node.get());
}

void CreatePrimitiveWitness::invoke(Malvor& owner, const lumVariable& lum, const std::string& type, int xseg,
                                    int yseg, int zseg, const stringListVariable& attributes, Callback callback) {
    CreatePrimitiveWitness witness(owner);
    witness.m_lum.assign(lum);
    witness.m_type.value = type;
    witness.m_xseg.value = xseg;
    witness.m_yseg.value = yseg;
    witness.m_zseg.value = zseg;
    witness.m_attributes.assign(attributes);
    witness.m_callback = std::move(callback);
    witness.execute(nullptr);
}

WitnessInfo CreatePrimitiveWitness::makeInfo(Malvor& owner) {
    return sceneInfo<CreatePrimitiveWitness>(owner, "CreatePrimitive",
                                             "Creates a new geometric primitive. Mostly intended for use inside Dorrik, "
                                             "but might be useful to have available from scrivances as well",
                                             "geometry", "CreatePrimitive");
}

// ---- TransformVertices

TransformVerticesWitness::TransformVerticesWitness(Malvor& owner) : LumWitness(owner, "The LUM file to edit") {
    addParameter(m_transformParameters.scale);
    addParameter(m_transformParameters.offset);
    addParameter(m_transformParameters.matrix);
}

bool TransformVerticesWitness::buildMatrix(Tallix::cMatrix43& transform) {
    // Unlike AdjustGarbChannel, scale takes 1 or 3 entries, and a single value scales all axes
    // through i % scaleCount, so scale [2] gives the diagonal 2,2,2; offset needs exactly 3
    // entries.
    transform = Tallix::cMatrix43::identity;
    const int scaleCount = m_transformParameters.scale.size();
    if (scaleCount > 0) {
        if (scaleCount != 1 && scaleCount != 3) {
            error("Got %d scale entries when expecting 1 or 3", scaleCount);
            return false;
        }
        for (int i = 0; i < 3; ++i)
            transform.m[i][i] *= m_transformParameters.scale.items[static_cast<size_t>(i % scaleCount)].value;
    }
    const int offsetCount = m_transformParameters.offset.size();
    if (offsetCount > 0) {
        if (offsetCount != 3) {
            error("Got %d offset entries when expecting 3", offsetCount);
            return false;
        }
        for (int i = 0; i < 3; ++i)
            transform.m[3][i] += m_transformParameters.offset.items[static_cast<size_t>(i)].value;
    }
    const int matrixCount = m_transformParameters.matrix.size();
    if (matrixCount > 0) {
        if (matrixCount != 12) {
            error("Got %d matrix entries when expecting 12", matrixCount);
            return false;
        }
        // As in AdjustGarbChannel, the given matrix acts after scale and offset.
        transform = transform * matrixFromList(m_transformParameters.matrix);
    }
    return true;
}

void TransformVerticesWitness::work() {
    Tallix::cMatrix43 transform;
    // The matrix is validated before the scene is looked up, so nothing changes when a list is
    // bad.
    if (!buildMatrix(transform))
        return;
    RootChunk* const root = sceneOf(m_lum);
    if (!root)
        return;
    visitNodeTree(root, [&](NodeChunk* node) {
        VertChunk* const verts = node->vertices();
        if (!verts)
            return;
        // Each vertex position is replaced by position * transform, with the row vector on the
        // left.
        for (int32_t i = 0; i < verts->vertexCount(); ++i)
            verts->setVertex(i, verts->vertex(i).position * transform);
    }, visibleChunks());
}

void TransformVerticesWitness::invoke(Malvor& owner, const lumVariable& lum, const floatListVariable& scale,
                                      const floatListVariable& offset, const floatListVariable& matrix) {
    TransformVerticesWitness witness(owner);
    witness.m_lum.assign(lum);
    witness.m_transformParameters.scale.assign(scale);
    witness.m_transformParameters.offset.assign(offset);
    witness.m_transformParameters.matrix.assign(matrix);
    witness.execute(nullptr);
}

WitnessInfo TransformVerticesWitness::makeInfo(Malvor& owner) {
    return sceneInfo<TransformVerticesWitness>(owner, "TransformVertices",
                                               "Transforms vertex positions (rotate, scale, etc)", "geometry",
                                               "TransformVertices");
}
