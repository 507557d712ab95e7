/*
 * Builds the CreatePrimitive meshes by adding positions to a VERT chunk and FACE chunks, which
 * index those positions, to the NODE. Each builder computes points on a unit-sized surface around
 * the origin and adds them in a fixed order. It then forms faces by index arithmetic, which needs
 * the vertex list to be empty before the call; buildGrid instead keeps the index that addVertex or
 * findVertex returns. The cube is six welded grids that share their border vertices and harden the
 * edges between faces. The round shapes use modulo indexing to join their last column of faces
 * back to the first.
 */
#include "malvor/witness/scene/PrimitiveBuilder.h"

#include "scene/chunks/EdgeChunk.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/VertChunk.h"
#include "scene/model/ChunkRegistry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace primitive {

namespace {

using Tallix::cMatrix43;
using Tallix::cVector3;

constexpr float pi = 3.1415927f;
constexpr float halfPi = 1.5707964f;
constexpr float twoPi = 6.2831855f;

// Wraps the corner indices in a new FACE chunk under the node. If the chunk can't be made, the
// face is dropped with no error. The fourth setVertices argument is 1 for quads and 0 for
// triangles.
void addFace(NodeChunk* node, int32_t c3, std::initializer_list<int32_t> corners) {
    FaceChunk* const face = newChunk<FaceChunk>();
    if (!face)
        return;
    const std::vector<int32_t> indices(corners);
    face->setVertices(1, 1, 1, c3, 0, indices.data());
    node->addKid(face);
}

void addQuad(NodeChunk* node, int32_t a, int32_t b, int32_t c, int32_t d) {
    addFace(node, 1, {a, b, c, d});
}

void addTriangle(NodeChunk* node, int32_t a, int32_t b, int32_t c) {
    addFace(node, 0, {a, b, c});
}

// The segment count of the round shapes: 0 picks the default, at least 3.
int segments(int count, int fallback) {
    // E.g. segments(0, 32) = 32 and segments(2, 32) = 3, and a negative count also becomes 3.
    return std::max(count == 0 ? fallback : count, 3);
}

// Gives the edge between two corners a hardness of 1. When the node has no such edge, nothing
// happens.
void hardenEdge(NodeChunk* node, int32_t a, int32_t b) {
    if (EdgeChunk* const edge = node->findEdge(EdgeDesc::fromEnds(a, b)))
        edge->setNumberAttr(tokHardness, 1.0f, true);
}

}  // namespace

// Lays an (nx+1) by (ny+1) lattice over s and t in [-1, 1] on the y = 0 plane, maps each point
// through the transform, and adds nx*ny quads. E.g. nx = 2, ny = 1 gives s in {-1, 0, 1}, t in
// {-1, 1}, six vertices and two quads.
void buildGrid(NodeChunk* node, VertChunk* verts, int nx, int ny, const cMatrix43& transform, bool weld) {
    // Counts below 1 become 1, which also keeps the divisions by nx and ny off zero.
    nx = std::max(nx, 1);
    ny = std::max(ny, 1);
    const int rowLength = ny + 1;
    // Maps lattice coordinates to vertex indices. The size_t product keeps large counts from
    // overflowing int.
    std::vector<int32_t> index(static_cast<size_t>(nx + 1) * static_cast<size_t>(rowLength));
    const auto at = [&](int a, int b) -> int32_t& { return index[static_cast<size_t>(a) * rowLength + b]; };

    for (int a = 0; a <= nx; ++a) {
        const float s = 2.0f * static_cast<float>(a) / static_cast<float>(nx) - 1.0f;
        for (int b = 0; b <= ny; ++b) {
            const float t = 2.0f * static_cast<float>(b) / static_cast<float>(ny) - 1.0f;
            const cVector3 point = cVector3(s, 0.0f, t) * transform;
            const bool border = a == 0 || a == nx || b == 0 || b == ny;
            // With weld set, a border point reuses any vertex that findVertex reports at that
            // position, which is how neighbouring cube faces share their common edge. Interior
            // points always get new vertices.
            int32_t found = weld && border ? verts->findVertex(point, 0) : -1;
            if (found < 0)
                found = verts->addVertex(point);
            at(a, b) = found;
        }
    }
    for (int a = 0; a < nx; ++a)
        for (int b = 0; b < ny; ++b)
            addQuad(node, at(a, b), at(a + 1, b), at(a + 1, b + 1), at(a, b + 1));
    if (!weld)
        return;
    // A welded grid hardens all four border edges, so the creases between the cube's faces are
    // hard.
    for (int a = 0; a < nx; ++a) {
        hardenEdge(node, at(a, 0), at(a + 1, 0));
        hardenEdge(node, at(a, ny), at(a + 1, ny));
    }
    for (int b = 0; b < ny; ++b) {
        hardenEdge(node, at(0, b), at(0, b + 1));
        hardenEdge(node, at(nx, b), at(nx, b + 1));
    }
}

// Builds six welded grids. Zero counts reach buildGrid and are clamped there to 1, so the default
// cube has one quad per face.
void buildCube(NodeChunk* node, VertChunk* verts, int xseg, int yseg, int zseg) {
    struct Side {
        cVector3 centre;
        cVector3 direction;
        int first;
        int second;
    };
    // Each side gives its outward centre, an in-face direction and two segment counts. The X faces
    // use xseg by yseg, the Y faces zseg by xseg, and the Z faces yseg by zseg.
    const Side sides[] = {
        {cVector3(1, 0, 0), cVector3(0, 0, 1), xseg, yseg},  {cVector3(-1, 0, 0), cVector3(0, 0, 1), xseg, yseg},
        {cVector3(0, 1, 0), cVector3(1, 0, 0), zseg, xseg},  {cVector3(0, -1, 0), cVector3(1, 0, 0), zseg, xseg},
        {cVector3(0, 0, 1), cVector3(0, 1, 0), yseg, zseg},  {cVector3(0, 0, -1), cVector3(0, 1, 0), yseg, zseg},
    };
    for (const Side& side : sides) {
        // The rows are the in-face direction, the face normal, their cross product and the centre.
        // For +X, cross((0,0,1), (1,0,0)) = (0,1,0).
        cMatrix43 transform = cMatrix43::identity;
        transform.m[0] = side.direction;
        transform.m[1] = side.centre;
        transform.m[2] = Tallix::cross(side.direction, side.centre);
        transform.m[3] = side.centre;
        buildGrid(node, verts, side.first, side.second, transform, true);
    }
}

// A sphere with a pole vertex at index 0, then rings-1 latitude rings of `around` vertices each,
// then the top pole. The default xseg 0 gives around 32, rings 16 and 2 + 15 * 32 = 482 vertices.
void buildSphere(NodeChunk* node, VertChunk* verts, int xseg) {
    // Zero picks 32 directly here. The limits below keep at least 3 vertices round and 2 bands, so
    // xseg 3 gives 5 vertices and 6 triangles.
    const int segs = xseg == 0 ? 32 : xseg;
    const int around = std::max(segs, 3);
    const int rings = std::max((segs + 1) / 2, 2);

    verts->addVertex(cVector3(0.0f, -1.0f, 0.0f));
    for (int r = 1; r < rings; ++r) {
        // Latitude climbs from the south pole: with rings 16, ring 1 sits at -pi/2 + pi/16.
        const float w = static_cast<float>(r) * pi / static_cast<float>(rings) - halfPi;
        for (int k = 0; k < around; ++k) {
            const float u = twoPi * static_cast<float>(k) / static_cast<float>(around);
            verts->addVertex(cVector3(std::sin(u) * std::cos(w), std::sin(w), std::cos(u) * std::cos(w)));
        }
    }
    const int32_t top = verts->addVertex(cVector3(0.0f, 1.0f, 0.0f));

    // Counting the south pole as ring 0 and the top as ring `rings`, band b joins ring b to ring
    // b+1, and ring r (1 ≤ r < rings) starts at index 1 + (r-1) * around. With only two bands,
    // both are fans and no quads are made.
    for (int b = 0; b < rings; ++b)
        for (int k = 0; k < around; ++k) {
            // The modulo closes each ring: with around 32, k = 31 joins back to 0.
            const int k1 = (k + 1) % around;
            if (b == 0) {
                addTriangle(node, 1 + k, 1 + k1, 0);
            } else if (b < rings - 1) {
                addQuad(node, 1 + b * around + k, 1 + b * around + k1, 1 + (b - 1) * around + k1,
                        1 + (b - 1) * around + k);
            } else {
                addTriangle(node, top, 1 + (b - 1) * around + k1, 1 + (b - 1) * around + k);
            }
        }
}

// Builds only the side wall, with no faces closing the ends. Rings of `around` vertices sit at
// heights from -1 to 1, and ring r starts at index r * around. So xseg 0 and yseg 0 give 64
// vertices and 32 quads.
void buildCylinder(NodeChunk* node, VertChunk* verts, int xseg, int yseg) {
    const int around = segments(xseg, 32);
    // Zero or negative yseg means one row.
    const int rows = yseg > 0 ? yseg : 1;
    for (int r = 0; r <= rows; ++r) {
        const float y = 2.0f * static_cast<float>(r) / static_cast<float>(rows) - 1.0f;
        for (int k = 0; k < around; ++k) {
            const float u = twoPi * static_cast<float>(k) / static_cast<float>(around);
            verts->addVertex(cVector3(std::sin(u), y, std::cos(u)));
        }
    }
    for (int r = 0; r < rows; ++r) {
        const int base = r * around;
        for (int k = 0; k < around; ++k) {
            const int k1 = (k + 1) % around;
            addQuad(node, base + around + k, base + around + k1, base + k1, base + k);
        }
    }
}

// A ring of radius 1 around the y axis, with a tube whose radius is (zseg or 16) * 0.015625, so
// 0.25 by default and 0.5 for zseg 32. Vertex (i, j) is at index i * tube + j, and both loops wrap
// with modulo, so the surface is closed.
void buildTorus(NodeChunk* node, VertChunk* verts, int xseg, int yseg, int zseg) {
    const int around = segments(xseg, 32);
    const int tube = segments(yseg, 32);
    const float radius = static_cast<float>(zseg == 0 ? 16 : zseg) * 0.015625f;
    for (int i = 0; i < around; ++i) {
        const float u = twoPi * static_cast<float>(i) / static_cast<float>(around);
        for (int j = 0; j < tube; ++j) {
            // The half-step shift puts the tube's vertices at odd multiples of pi/tube, in pairs
            // on either side of v = 0 rather than on it.
            const float v = twoPi * static_cast<float>(j) / static_cast<float>(tube) - pi / static_cast<float>(tube);
            const float ring = 1.0f + radius * std::cos(v);
            verts->addVertex(cVector3(std::sin(u) * ring, -radius * std::sin(v), std::cos(u) * ring));
        }
    }
    for (int i = 0; i < around; ++i) {
        const int n = (i + 1) % around;
        for (int j = 0; j < tube; ++j) {
            const int j1 = (j + 1) % tube;
            addQuad(node, n * tube + j, n * tube + j1, i * tube + j1, i * tube + j);
        }
    }
}

// Adds two vertices per step, outer then inner, across a strip of half width (yseg or 16) *
// 0.015625. The pair turns by pi * i / count, so over one circuit the strip makes half a turn.
void buildMoebius(NodeChunk* node, VertChunk* verts, int xseg, int yseg) {
    const int count = segments(xseg, 32);
    const float halfWidth = static_cast<float>(yseg == 0 ? 16 : yseg) * 0.015625f;
    for (int i = 0; i < count; ++i) {
        const float u = twoPi * static_cast<float>(i) / static_cast<float>(count);
        const float twist = pi * static_cast<float>(i) / static_cast<float>(count);
        const float e = halfWidth * std::sin(twist);
        const float f = halfWidth * std::cos(twist);
        verts->addVertex(cVector3(std::sin(u) * (1.0f + f), -e, std::cos(u) * (1.0f + f)));
        verts->addVertex(cVector3(std::sin(u) * (1.0f - f), e, std::cos(u) * (1.0f - f)));
    }
    // Each quad joins pair i to pair i+1 in the order outer, inner, inner, outer.
    for (int i = 0; i < count - 1; ++i)
        addQuad(node, 2 * i, 2 * i + 1, 2 * i + 3, 2 * i + 2);
    // At i = count the twist would reach pi and the outer point would land where vertex 1 is. So
    // the last pair joins the first pair swapped: the last outer vertex meets vertex 1 and the
    // last inner vertex meets vertex 0.
    addQuad(node, 2 * count - 2, 2 * count - 1, 0, 1);
}

}  // namespace primitive
