#pragma once

#include "scene/mesh/Tesselator.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class FaceChunk;
class MessageOutput;
struct GarbChannel;

// Triangle adjacency of one tessellation.
class TessTopology {
public:
    using Use = std::pair<int32_t, int32_t>;  // triangle, corner
    using EdgeMap = std::map<std::pair<int32_t, int32_t>, std::vector<Use>>;

    TessTopology(int32_t vertexCount, const std::vector<TessTriangle>& triangles);
    void dump(MessageOutput& out) const;

    struct TriangleEdges {
        EdgeMap::iterator edges[3];
        uint8_t winding[3] = {0, 0, 0};
    };

    std::vector<std::vector<Use>> vertexUses;
    EdgeMap edges;
    std::vector<TriangleEdges> triangleEdges;
};

// The lazily rebuilt tessellation of one face.
class TessCache {
public:
    TessCache() = default;
    TessCache(const TessCache&) = delete;
    TessCache& operator=(const TessCache&) = delete;

    void reset();
    void update(FaceChunk& face);
    void buildTopology();
    // Spreads per-reference values (missing ones unset) over the vertices.
    void interpolate(FaceChunk& face, const std::vector<Tallix::cVector3>& values, std::vector<Tallix::cVector3>& out);
    void mappedValues(FaceChunk& face, GarbChannel& channel);
    void tangents(FaceChunk& face, GarbChannel& channel);
    void smoothedTangents(FaceChunk& face, StringToken name, GarbChannel& channel);
    void dump(MessageOutput& out) const;

    int32_t vertexCount() const { return static_cast<int32_t>(vertices.size()); }
    int32_t triangleCount() const { return static_cast<int32_t>(triangles.size()); }

    // What a frame reads for every face comes first, so that it shares as
    // few cache lines as possible.
    int32_t tessStamp = 0;
    int32_t vertexStamp = 0;
    int32_t topologyGeneration = 0;
    // Kept for the renderer: the vertices in a shader combination's layout
    // and what they were built from (geometry count, hidden-layers version,
    // combination).
    int32_t imageMeshVersion = -1;
    int32_t imageHiddenLayersVersion = -1;
    const void* imageCombo = nullptr;
    Tallix::cVector3 boundsMin{9e30f, 9e30f, 9e30f};
    Tallix::cVector3 boundsMax{-9e30f, -9e30f, -9e30f};
    std::vector<TessVertex> vertices;
    std::vector<TessTriangle> triangles;
    std::vector<uint8_t> vertexImage;

    int32_t tesselatorStamp = 0;
    std::vector<int32_t> edgeLists[4];
    EdgeChoice choices[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    std::unique_ptr<Tesselator> tesselator;
    std::unique_ptr<TessTopology> topology;
    // Counts of triangle rebuilds, for tests and statistics.
    int32_t rebuildCount = 0;

private:
    void rebuildTopology(FaceChunk& face);
    void rebuildVertices(FaceChunk& face);
    void addCornerContributions(FaceChunk& face, StringToken name, GarbChannel& channel);
    void addEdgeContributions(FaceChunk& face, StringToken name, GarbChannel& channel);
};
