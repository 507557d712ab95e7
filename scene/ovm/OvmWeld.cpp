/*
 * Welds the vertices of every node that share a position, and marks as hard each edge that welding
 * joined. weldNode counts how many faces use each edge, keyed by the edge's ordered vertex
 * indices, and remembers the edges used only once. It then points all equal-position references at
 * one vertex and counts again. Each remembered edge that now has two or more users gets an
 * EdgeChunk with hardness 1. weldNodes gathers all nodes up front, so adding edge kids does not
 * disturb the walk.
 */
#include "scene/model/ChunkRegistry.h"
#include "scene/chunks/EdgeChunk.h"
#include "scene/ovm/OvmImporter.h"
#include "scene/ovm/OvmTreeWalk.h"
#include "scene/model/RootChunk.h"

#include <algorithm>
#include <map>

namespace {

// The vertex indices of a face's edge in edge order: the smaller end first.
std::vector<int32_t> edgeIndices(const FaceChunk& face, int edge) {
    // An edge runs from its own start position through the first position of the next edge.
    // Position centreStart, which lies just past the four edges, wraps to position 0. For example,
    // a triangle with counts 1, 1, 1, 0 gives edge 2 as index(2), index(0).
    int32_t start = 0;
    for (int e = 0; e < edge; ++e)
        start += face.count(e);
    const int32_t centreStart = face.count(0) + face.count(1) + face.count(2) + face.count(3);
    std::vector<int32_t> indices;
    for (int32_t p = start; p <= start + face.count(edge); ++p)
        indices.push_back(face.index(p == centreStart ? 0 : p));
    // Ordering by the end indices gives the same key for an edge no matter which face walks it in
    // which direction.
    if (indices.back() < indices.front())
        std::reverse(indices.begin(), indices.end());
    return indices;
}

using EdgeUse = std::map<std::vector<int32_t>, int32_t>;

EdgeUse countEdgeUse(const std::vector<FaceChunk*>& faces) {
    EdgeUse use;
    for (const FaceChunk* face : faces)
        for (int e = 0; e < face->edgeCount(); ++e)
            ++use[edgeIndices(*face, e)];
    return use;
}

std::vector<FaceChunk*> facesOf(const NodeChunk& node) {
    std::vector<FaceChunk*> faces;
    for (FaceChunk* face = node.faces().first(); face; face = KidList<FaceChunk>::nextOf(face))
        faces.push_back(face);
    return faces;
}

// Redirects every face reference to the first vertex of its run of equal positions.
void mergeEqualVertices(const std::vector<FaceChunk*>& faces, VertChunk& verts) {
    // Each vertex is compared with the first vertex of the current run, not with the previous one,
    // in the order sortedIndex(0) gives. Vertices are never removed; only the references to them
    // move.
    std::map<int32_t, int32_t> target;
    int32_t runFirst = -1;
    for (const int32_t index : verts.sortedIndex(0)) {
        if (runFirst >= 0 && VertChunk::positionEqual(verts.vertex(index).position, verts.vertex(runFirst).position))
            target[index] = runFirst;
        else
            runFirst = index;
    }
    if (target.empty())
        return;
    for (FaceChunk* face : faces) {
        int32_t indices[FaceChunk::maxIndices];
        bool changed = false;
        for (int32_t p = 0; p < face->indexCount(); ++p) {
            const auto found = target.find(face->index(p));
            indices[p] = found == target.end() ? face->index(p) : found->second;
            changed = changed || found != target.end();
        }
        // Faces are rewritten only when at least one index changed, and they keep their five
        // counts.
        if (changed)
            face->setVertices(face->count(0), face->count(1), face->count(2), face->count(3), face->count(4), indices);
    }
}

EdgeChunk* edgeOf(NodeChunk* node, const std::vector<int32_t>& indices) {
    // An edge description holds at most four indices. Longer edges get no EdgeChunk.
    if (indices.size() > 4)
        return nullptr;
    EdgeDesc desc;
    std::copy(indices.begin(), indices.end(), desc.indices);
    desc.count = static_cast<int32_t>(indices.size());
    // An existing edge is reused, so a seam that is already marked is not added twice.
    if (EdgeChunk* const found = node->findEdge(desc))
        return found;
    EdgeChunk* const edge = newChunk<EdgeChunk>();
    if (!edge)
        return nullptr;
    edge->setDesc(desc);
    node->addKid(edge);
    return edge;
}

void weldNode(NodeChunk* node) {
    VertChunk* const verts = node->vertices();
    const std::vector<FaceChunk*> faces = facesOf(*node);
    if (!verts || faces.empty())
        return;
    const EdgeUse before = countEdgeUse(faces);
    std::vector<std::pair<FaceChunk*, int>> open;
    for (FaceChunk* face : faces)
        for (int e = 0; e < face->edgeCount(); ++e)
            if (before.at(edgeIndices(*face, e)) == 1)
                open.emplace_back(face, e);

    mergeEqualVertices(faces, *verts);

    // A seam that welding closed stays sharp.
    const EdgeUse after = countEdgeUse(faces);
    for (const auto& [face, e] : open) {
        const std::vector<int32_t> indices = edgeIndices(*face, e);
        // An edge that still has only one user did not close, so it stays unmarked.
        if (after.at(indices) < 2)
            continue;
        if (EdgeChunk* const edge = edgeOf(node, indices))
            edge->setNumberAttr(tokHardness, 1.0f, true);
    }
}

}  // namespace

void weldNodes(RootChunk* root) {
    // The RefCounts in the collected list keep every node alive while edges are added.
    for (const RefCount<NodeChunk>& node : chunksOfType<NodeChunk>(root))
        weldNode(node);
}
