/*
 * Shared fixture for the mesh tests. MeshFixture builds a root, one node and a vertex chunk
 * holding the given positions. addFace puts faces under that same node, and gridPositions lays
 * points out four per row in the z = 0 plane. The tests keep raw pointers to chunks that the
 * root's RefCount holds in the tree.
 */
#pragma once

#include "scene/chunks/EdgeChunk.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/model/RootChunk.h"
#include "scene/chunks/VertChunk.h"

#include <initializer_list>
#include <vector>

// A root with one node holding the given vertex positions.
struct MeshFixture {
    // The root keeps the whole tree alive. node and verts are raw pointers into it.
    RefCount<RootChunk> root{new RootChunk};
    NodeChunk* node = nullptr;
    VertChunk* verts = nullptr;

    explicit MeshFixture(const std::vector<Tallix::cVector3>& positions) {
        node = new NodeChunk;
        root->addKid(node);
        verts = new VertChunk;
        node->addKid(verts);
        for (const Tallix::cVector3& p : positions)
            verts->addVertex(p);
    }

    FaceChunk* addFace(std::initializer_list<int32_t> counts, std::initializer_list<int32_t> indices) {
        auto* const face = new FaceChunk;
        const std::vector<int32_t> c(counts);
        const std::vector<int32_t> i(indices);
        // Reads c[0] to c[4] and i.data() with no size checks, so callers must pass five counts
        // and as many indices as those counts add up to.
        face->setVertices(c[0], c[1], c[2], c[3], c[4], i.data());
        node->addKid(face);
        return face;
    }
};

inline std::vector<Tallix::cVector3> gridPositions(int count) {
    std::vector<Tallix::cVector3> positions;
    for (int i = 0; i < count; ++i)
        positions.push_back(Tallix::cVector3{static_cast<float>(i % 4), static_cast<float>(i / 4), 0.0f});
    return positions;
}
