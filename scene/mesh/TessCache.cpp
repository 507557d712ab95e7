/*
 * Caches a face's tessellation and the tangent frames of its texture channels. A tesselator built
 * from the face's four edge choices fills triangles, per-edge vertex lists and vertices. Stamps
 * compared against generations decide when topology or vertex positions are rebuilt. Each channel
 * then goes through interpolated values, per-triangle and per-vertex tangent frames, and smoothed
 * frames. The smoothed frames add neighbouring faces' frames at shared corners and along shared
 * edges where the texture coordinates agree. Each stage is cached on the channel against
 * topologyGeneration and calls the stage before it. TessTopology builds vertex and edge adjacency
 * from the triangles on request, and the dump methods print it all.
 */
#include "scene/mesh/TessCache.h"

#include "scene/chunks/EdgeChunk.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/base/MessageOutput.h"
#include "scene/chunks/VertChunk.h"

#include <algorithm>
#include <cmath>
#include <string>

using Tallix::cVector3;

namespace {

// Digits of the largest index of a kind: 1 up to 10, 2 up to 100, 3 up to 1000, else 4.
int widthOf(size_t count) {
    if (count <= 10)
        return 1;
    if (count <= 100)
        return 2;
    if (count <= 1000)
        return 3;
    return 4;
}

std::string padded(const std::string& text, int width) {
    // Pads on the right with spaces to width and returns longer text unchanged; "7," at width 4
    // gains two spaces.
    return text.size() >= static_cast<size_t>(width) ? text : text + std::string(static_cast<size_t>(width) - text.size(), ' ');
}

std::string useList(const std::vector<TessTopology::Use>& uses, int triangleWidth) {
    std::string text;
    char item[48];
    for (size_t i = 0; i < uses.size(); ++i) {
        // Each use prints as triangle-corner, with the triangle right-aligned to triangleWidth,
        // and uses are joined by commas.
        snprintf(item, sizeof item, "%*d-%d", triangleWidth, uses[i].first, uses[i].second);
        if (i != 0)
            text += ", ";
        text += item;
    }
    return text;
}

// Compared against squared distances, so values match within about 1e-3.
constexpr float matchLimit = 1e-6f;

// Unset texture coordinates carry an x at or above garbUnmappedLimit.
bool isSet(const cVector3& v) { return v.x < garbUnmappedLimit; }

// Texture coordinates agreeing modulo 1.
bool wrapMatch(const cVector3& a, const cVector3& b) {
    // fmod keeps the sign, and subtracting the rounded value brings each difference into [-0.5,
    // 0.5]. So 0.9 against 0.1 gives 0.8, then -0.2, a miss, while 1.25 against 0.25 gives 0, a
    // match.
    float du = std::fmod(a.x - b.x, 1.0f);
    float dv = std::fmod(a.y - b.y, 1.0f);
    du -= std::round(du);
    dv -= std::round(dv);
    return du * du + dv * dv < matchLimit;
}

using Frame = std::pair<cVector3, cVector3>;

void addSigned(cVector3& target, const cVector3& local, const cVector3& other, float weight) {
    // Adds other scaled by weight, negated if it points against local, so opposed neighbour frames
    // still reinforce.
    target += Tallix::dot(local, other) < 0.0f ? -weight * other : weight * other;
}

}  // namespace

TessTopology::TessTopology(int32_t vertexCount, const std::vector<TessTriangle>& triangles)
    : vertexUses(static_cast<size_t>(std::max(vertexCount, 0))), triangleEdges(triangles.size()) {
    for (size_t t = 0; t < triangles.size(); ++t) {
        for (int i = 0; i < 3; ++i) {
            const int32_t a = triangles[t][static_cast<size_t>(i)];
            const int32_t b = triangles[t][static_cast<size_t>((i + 1) % 3)];
            const Use use{static_cast<int32_t>(t), i};
            if (a >= 0 && a < vertexCount)
                vertexUses[static_cast<size_t>(a)].push_back(use);
            // Each side from corner i to corner i+1 is keyed by its sorted ends, and winding
            // records whether the triangle runs it from high to low. Triangle (5,2,7) gives keys
            // (2,5), (2,7) and (5,7) with windings 1, 0 and 1.
            const auto entry = edges.try_emplace({std::min(a, b), std::max(a, b)}).first;
            entry->second.push_back(use);
            triangleEdges[t].edges[i] = entry;
            triangleEdges[t].winding[i] = b < a ? 1 : 0;
        }
    }
}

void TessTopology::dump(MessageOutput& out) const {
    const int wT = widthOf(triangleEdges.size());
    const int wE = widthOf(edges.size());
    const int wV = widthOf(vertexUses.size());
    out.print("Faces:");
    for (size_t t = 0; t < triangleEdges.size(); ++t) {
        const TriangleEdges& tri = triangleEdges[t];
        const auto position = [&](int i) {
            // An edge's number is its position in the map's iteration order, which matches the
            // index printed in the Edges section.
            return static_cast<int>(std::distance(edges.begin(), EdgeMap::const_iterator(tri.edges[i])));
        };
        out.print("    %-*d = %-*s %-*s %-*d (winding %d, %d, %d)", wT, static_cast<int>(t), wE + 1,
                  (std::to_string(position(0)) + ",").c_str(), wE + 1, (std::to_string(position(1)) + ",").c_str(), wE,
                  position(2), tri.winding[0], tri.winding[1], tri.winding[2]);
    }
    out.print("");
    out.print("Edges:");
    int index = 0;
    for (const auto& [key, uses] : edges) {
        out.print("    %-*d = %-*s %-*d - (%s)", wE, index++, wV + 1, (std::to_string(key.first) + ",").c_str(), wV,
                  key.second, useList(uses, wT).c_str());
    }
    out.print("");
    out.print("Vertices:");
    for (size_t v = 0; v < vertexUses.size(); ++v)
        out.print("    %-*d = %s", wV, static_cast<int>(v), useList(vertexUses[v], wT).c_str());
}

void TessCache::reset() {
    tesselator.reset();
    topology.reset();
    tessStamp = 0;
    tesselatorStamp = 0;
    vertexStamp = 0;
    vertices.clear();
    triangles.clear();
    for (std::vector<int32_t>& list : edgeLists)
        list.clear();
    for (EdgeChoice& choice : choices)
        choice = EdgeChoice{0, 0};
    // Bounds start inverted at ±9e30 so that the first vertex replaces both; a face with no
    // vertices keeps them.
    boundsMin = cVector3{9e30f, 9e30f, 9e30f};
    boundsMax = cVector3{-9e30f, -9e30f, -9e30f};
}

void TessCache::update(FaceChunk& face) {
    // A zero tessGeneration runs initTessFactory before any stamp is compared.
    if (tessGeneration == 0)
        initTessFactory();
    // Topology comes first: a rebuild bumps topologyGeneration, so the vertex check that follows
    // re-evaluates vertices in the same call.
    if (tessStamp != tessGeneration) {
        tessStamp = tessGeneration;
        rebuildTopology(face);
    }
    if (vertexStamp != topologyGeneration) {
        vertexStamp = topologyGeneration;
        rebuildVertices(face);
    }
}

void TessCache::rebuildTopology(FaceChunk& face) {
    EdgeChoice now[4];
    for (int e = 0; e < 4; ++e)
        now[e] = face.edge(e) ? face.edge(e)->choice() : EdgeChoice{0, 0};
    // Nothing happens if the tesselator generation and all four edge choices are unchanged;
    // topologyGeneration then stays put, and cached channel data stays valid.
    if (tesselatorStamp == tesselatorGeneration && std::equal(now, now + 4, choices))
        return;
    tesselatorStamp = tesselatorGeneration;
    TessFactory* const factory = tessFactory();
    // Without a factory there is no tesselator, and so no triangles and no vertices.
    tesselator.reset(factory ? factory->createTesselator(now, &face) : nullptr);
    std::copy(now, now + 4, choices);
    ++topologyGeneration;
    ++rebuildCount;
    triangles.clear();
    for (std::vector<int32_t>& list : edgeLists)
        list.clear();
    const int32_t count = tesselator ? tesselator->triangulate(*this, face, triangles, edgeLists) : 0;
    // Vertices are only sized here, with a negative count read as zero; rebuildVertices fills in
    // their values.
    vertices.assign(static_cast<size_t>(std::max(count, 0)), TessVertex());
    // Adjacency is dropped; buildTopology builds it again on request.
    topology.reset();
}

void TessCache::rebuildVertices(FaceChunk& face) {
    if (tesselator && !vertices.empty())
        tesselator->evaluate(face, vertices.data());
    boundsMin = cVector3{9e30f, 9e30f, 9e30f};
    boundsMax = cVector3{-9e30f, -9e30f, -9e30f};
    for (const TessVertex& v : vertices) {
        for (int i = 0; i < 3; ++i) {
            boundsMin[i] = std::min(boundsMin[i], v.position[i]);
            boundsMax[i] = std::max(boundsMax[i], v.position[i]);
        }
    }
}

void TessCache::buildTopology() { topology = std::make_unique<TessTopology>(vertexCount(), triangles); }

void TessCache::interpolate(FaceChunk& face, const std::vector<cVector3>& values, std::vector<cVector3>& out) {
    // The output has one value per tessellated vertex and stays zero if there is no tesselator.
    out.assign(vertices.size(), cVector3{0.0f, 0.0f, 0.0f});
    if (!tesselator || out.empty())
        return;
    // A channel shorter than the face reads its missing values as unset.
    cVector3 references[FaceChunk::maxIndices];
    for (size_t p = 0; p < FaceChunk::maxIndices; ++p)
        references[p] = p < values.size() ? values[p] : cVector3{garbUnmapped, garbUnmapped, garbUnmapped};
    tesselator->interpolate(*this, face, references, out.data());
}

void TessCache::mappedValues(FaceChunk& face, GarbChannel& channel) {
    // Each channel stage is cached against topologyGeneration, so it runs again only after the
    // tessellation changes.
    if (channel.valuesGeneration == topologyGeneration)
        return;
    channel.valuesGeneration = topologyGeneration;
    interpolate(face, channel.values, channel.tessellatedValues);
}

void TessCache::tangents(FaceChunk& face, GarbChannel& channel) {
    if (channel.tangentsGeneration == topologyGeneration)
        return;
    channel.tangentsGeneration = topologyGeneration;
    mappedValues(face, channel);
    const std::vector<cVector3>& uv = channel.tessellatedValues;
    // For each triangle, the tangent and bitangent come from solving the position edges against
    // the texture deltas; a zero determinant gives zero vectors. With e1=(1,0,0), e2=(0,1,0) and
    // deltas (1,0) and (0,1), det is 1, the tangent is (1,0,0) and the bitangent is (0,1,0).
    channel.faceTangents.assign(triangles.size(), Frame());
    channel.localTangents.assign(vertices.size(), Frame{cVector3{0.0f, 0.0f, 0.0f}, cVector3{0.0f, 0.0f, 0.0f}});
    for (size_t t = 0; t < triangles.size(); ++t) {
        const TessTriangle& tri = triangles[t];
        const cVector3& p0 = vertices[static_cast<size_t>(tri[0])].position;
        const cVector3 e1 = vertices[static_cast<size_t>(tri[1])].position - p0;
        const cVector3 e2 = vertices[static_cast<size_t>(tri[2])].position - p0;
        const cVector3& uv0 = uv[static_cast<size_t>(tri[0])];
        const float du1 = uv[static_cast<size_t>(tri[1])].x - uv0.x;
        const float dv1 = uv[static_cast<size_t>(tri[1])].y - uv0.y;
        const float du2 = uv[static_cast<size_t>(tri[2])].x - uv0.x;
        const float dv2 = uv[static_cast<size_t>(tri[2])].y - uv0.y;
        const float det = du1 * dv2 - du2 * dv1;
        cVector3 tangent{0.0f, 0.0f, 0.0f};
        cVector3 bitangent{0.0f, 0.0f, 0.0f};
        if (det != 0.0f) {
            tangent = Tallix::normalise((dv2 * e1 - dv1 * e2) / det);
            bitangent = Tallix::normalise((du1 * e2 - du2 * e1) / det);
        }
        channel.faceTangents[t] = Frame{tangent, bitangent};
        // Each vertex sums the unit frames of its triangles and is normalised afterwards, so
        // triangle size carries no weight.
        for (const int32_t v : tri) {
            channel.localTangents[static_cast<size_t>(v)].first += tangent;
            channel.localTangents[static_cast<size_t>(v)].second += bitangent;
        }
    }
    for (Frame& frame : channel.localTangents)
        frame = Frame{Tallix::normalise(frame.first), Tallix::normalise(frame.second)};
}

void TessCache::smoothedTangents(FaceChunk& face, StringToken name, GarbChannel& channel) {
    if (channel.smoothedGeneration == topologyGeneration)
        return;
    channel.smoothedGeneration = topologyGeneration;
    tangents(face, channel);
    // Smoothing starts from the local frames, adds neighbour frames at corners and then along
    // edges, and normalises the result.
    channel.smoothedTangents = channel.localTangents;
    addCornerContributions(face, name, channel);
    addEdgeContributions(face, name, channel);
    for (Frame& frame : channel.smoothedTangents)
        frame = Frame{Tallix::normalise(frame.first), Tallix::normalise(frame.second)};
}

namespace {

// The same-named channel of the neighbour's garb in the same layer group, or null.
GarbChannel* neighbourChannel(FaceChunk& neighbour, StringToken name) {
    for (GarbChunk* garb = neighbour.garbs().first(); garb; garb = KidList<GarbChunk>::nextOf(garb))
        if (GarbChannel* const channel = garb->findChannel(name))
            return channel;
    return nullptr;
}

// The neighbour's tessellated vertex of its reference position.
int32_t tessVertexOfReference(FaceChunk& face, const TessCache& cache, int32_t position) {
    const int32_t edge = face.edgeOfPosition(position);
    // The corner's tessellated vertex is the first entry in the list of the edge that
    // edgeOfPosition gives; the result is -1 if there is no such edge or its list is empty.
    if (edge < 0 || cache.edgeLists[edge].empty())
        return -1;
    return cache.edgeLists[edge].front();
}

void addFrame(Frame& target, const Frame& local, const Frame& other, float weight) {
    addSigned(target.first, local.first, other.first, weight);
    addSigned(target.second, local.second, other.second, weight);
}

}  // namespace

void TessCache::addCornerContributions(FaceChunk& face, StringToken name, GarbChannel& channel) {
    VertChunk* const verts = face.vertexList();
    if (!verts)
        return;
    const std::vector<float>* const weights = face.smoothingWeights();
    for (int corner = 0; corner < face.edgeCount(); ++corner) {
        if (edgeLists[corner].empty())
            continue;
        const int32_t mine = edgeLists[corner].front();
        const int32_t position = face.start(corner);
        // Skips corners for which the channel has no value, or whose tessellated vertex lies past
        // the interpolated values.
        if (static_cast<size_t>(position) >= channel.values.size() || static_cast<size_t>(mine) >= channel.tessellatedValues.size())
            continue;
        // The loop runs over a copy, so lock changes made while neighbours update their caches
        // cannot disturb it.
        const auto locks = verts->vertex(face.index(position)).faceLocks;
        for (size_t l = 0; l < locks.size(); ++l) {
            FaceChunk* const other = locks[l].first;
            // Weights follow the vertex's lock order, as smoothingWeights built them; locks past
            // their end get no weight.
            const float weight = l < weights[corner].size() ? weights[corner][l] : 0.0f;
            if (other == &face || weight <= 0.0f)
                continue;
            GarbChannel* const theirs = neighbourChannel(*other, name);
            if (!theirs)
                continue;
            // The neighbour's cache and tangents are brought up to date before its frame is read.
            TessCache& cache = other->tessCache();
            cache.tangents(*other, *theirs);
            const int32_t vertex = tessVertexOfReference(*other, cache, locks[l].second);
            if (vertex < 0 || static_cast<size_t>(vertex) >= theirs->localTangents.size())
                continue;
            // Only neighbours whose texture coordinate at the corner matches modulo 1 contribute,
            // so a texture seam keeps its frames apart.
            if (!wrapMatch(channel.tessellatedValues[static_cast<size_t>(mine)], theirs->tessellatedValues[static_cast<size_t>(vertex)]))
                continue;
            addFrame(channel.smoothedTangents[static_cast<size_t>(mine)], channel.localTangents[static_cast<size_t>(mine)],
                     theirs->localTangents[static_cast<size_t>(vertex)], weight);
        }
    }
}

void TessCache::addEdgeContributions(FaceChunk& face, StringToken name, GarbChannel& channel) {
    for (int e = 0; e < face.edgeCount(); ++e) {
        EdgeChunk* const edge = face.edge(e);
        const std::vector<int32_t>& mine = edgeLists[e];
        // An edge needs at least three points to have inner vertices; its two ends are corners and
        // are left to addCornerContributions.
        if (!edge || mine.size() < 3)
            continue;
        const float weight = 1.0f - edge->getNumberAttr(tokHardness);
        // A fully hard edge contributes nothing.
        if (weight == 0.0f)
            continue;
        const auto locks = edge->faceLocks;
        for (const auto& [other, otherEdge] : locks) {
            // The neighbour must use the edge with the same number of positions, and its list must
            // be just as long.
            if (other == &face || other->count(otherEdge) != face.count(e))
                continue;
            GarbChannel* const theirs = neighbourChannel(*other, name);
            if (!theirs)
                continue;
            TessCache& cache = other->tessCache();
            cache.tangents(*other, *theirs);
            const std::vector<int32_t>& list = cache.edgeLists[otherEdge];
            if (list.size() != mine.size())
                continue;
            const bool same = face.winding(e) == other->winding(otherEdge);
            const size_t n = mine.size();
            // Same winding pairs j with j, and opposite winding pairs j with n-1-j, so with n of
            // 4, mine[1] meets list[2].
            const auto partner = [&](size_t j) { return static_cast<size_t>(list[same ? j : n - 1 - j]); };
            const std::vector<cVector3>& a = channel.tessellatedValues;
            const std::vector<cVector3>& b = theirs->tessellatedValues;
            // Both ends must match modulo 1. Inner points must be set or unset together, and set
            // ones must differ by the same offset as the first end, so a shift by whole tiles
            // still matches.
            bool match = wrapMatch(a[static_cast<size_t>(mine[0])], b[partner(0)]) &&
                         wrapMatch(a[static_cast<size_t>(mine[n - 1])], b[partner(n - 1)]);
            const cVector3 offset = a[static_cast<size_t>(mine[0])] - b[partner(0)];
            for (size_t j = 1; match && j + 1 < n; ++j) {
                const cVector3& mineValue = a[static_cast<size_t>(mine[j])];
                const cVector3& theirValue = b[partner(j)];
                if (isSet(mineValue) != isSet(theirValue))
                    match = false;
                else if (isSet(mineValue))
                    match = (mineValue - theirValue - offset).lengthSquared() < matchLimit;
            }
            if (!match)
                continue;
            for (size_t j = 1; j + 1 < n; ++j) {
                const size_t v = static_cast<size_t>(mine[j]);
                addFrame(channel.smoothedTangents[v], channel.localTangents[v], theirs->localTangents[partner(j)], weight);
            }
        }
    }
}

void TessCache::dump(MessageOutput& out) const {
    // A fourth edge is printed only if its choice has nonzero steps.
    const int edges = choices[3].steps != 0 ? 4 : 3;
    for (int e = 0; e < edges; ++e) {
        if (choices[e].kind != 0)
            out.print("%d: %s", choices[e].steps, StringToken::textOf(choices[e].kind).c_str());
        else
            out.print("%d", choices[e].steps);
    }
    const int w = widthOf(vertices.size());
    out.print("");
    out.print("Faces:");
    for (const TessTriangle& tri : triangles)
        out.print("    %-*s %-*s %d", w + 1, (std::to_string(tri[0]) + ",").c_str(), w + 1,
                  (std::to_string(tri[1]) + ",").c_str(), tri[2]);
    out.print("");
    for (int e = 0; e < edges; ++e) {
        std::string line = "Edge: ";
        const std::vector<int32_t>& list = edgeLists[e];
        for (size_t i = 0; i < list.size(); ++i)
            line += i + 1 < list.size() ? padded(std::to_string(list[i]) + ",", w + 2) : std::to_string(list[i]);
        out.print("%s", line.c_str());
    }
    out.print("");
    out.print("Vertices:");
    for (const TessVertex& v : vertices)
        out.print("    (% f, % f, % f) - (% f, % f, % f)", static_cast<double>(v.position.x),
                  static_cast<double>(v.position.y), static_cast<double>(v.position.z), static_cast<double>(v.normal.x),
                  static_cast<double>(v.normal.y), static_cast<double>(v.normal.z));
}
