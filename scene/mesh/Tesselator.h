/*
 * Declares an abstract face tessellator with three interchangeable implementations and two cubic
 * Bezier helpers. Each implementation pairs a static create, which takes the edge choices and the
 * face, with three virtual operations. triangulate writes index triples into the caller's triangle
 * vector, interpolate fills the out array from the values array, and evaluate fills TessVertex
 * records. PatchTess and StripTess each store a step count, and PolyTess stores a corner count and
 * up to four corner positions.
 */
#pragma once

#include "scene/mesh/TessFactory.h"

#include "Tallix/Vector/Vector3.h"

#include <array>
#include <vector>

class FaceChunk;
class TessCache;

using TessTriangle = std::array<int32_t, 3>;

// A plain value pair whose vectors both start at the origin, so a normal that is never written has
// zero length rather than unit length.
struct TessVertex {
    Tallix::cVector3 position{0.0f, 0.0f, 0.0f};
    Tallix::cVector3 normal{0.0f, 0.0f, 0.0f};
};

// Turns one face into triangles. Values passed to interpolate hold one entry
// per face reference position (16, unset where the face has none).
class Tesselator {
public:
    virtual ~Tesselator() = default;
    // Each TessTriangle holds three int32_t indices; the triangle vector is the caller's and is
    // passed by reference, while edgeLists arrives as a pointer.
    virtual int32_t triangulate(TessCache& cache, FaceChunk& face, std::vector<TessTriangle>& triangles,
                                std::vector<int32_t>* edgeLists) = 0;
    virtual int32_t interpolate(TessCache& cache, FaceChunk& face, const Tallix::cVector3* values,
                                Tallix::cVector3* out) = 0;
    virtual void evaluate(FaceChunk& face, TessVertex* out) = 0;
};

// Bicubic Bezier patch of a 3,3,3,3,4 face.
class PatchTess : public Tesselator {
public:
    // The step count is stored exactly as given; this constructor does not limit it to
    // maxTessSteps.
    explicit PatchTess(int32_t stepCount) : steps(stepCount) {}
    // This factory returns a base pointer, so callers use the result only through the Tesselator
    // interface.
    static Tesselator* create(const EdgeChoice* choices, FaceChunk* face);

    int32_t triangulate(TessCache& cache, FaceChunk& face, std::vector<TessTriangle>& triangles,
                        std::vector<int32_t>* edgeLists) override;
    int32_t interpolate(TessCache& cache, FaceChunk& face, const Tallix::cVector3* values,
                        Tallix::cVector3* out) override;
    void evaluate(FaceChunk& face, TessVertex* out) override;

    int32_t steps;
};

// A strip between two cubic Bezier edges (0 and 2).
class StripTess : public Tesselator {
public:
    explicit StripTess(int32_t stepCount) : steps(stepCount) {}
    static Tesselator* create(const EdgeChoice* choices, FaceChunk* face);

    int32_t triangulate(TessCache& cache, FaceChunk& face, std::vector<TessTriangle>& triangles,
                        std::vector<int32_t>* edgeLists) override;
    int32_t interpolate(TessCache& cache, FaceChunk& face, const Tallix::cVector3* values,
                        Tallix::cVector3* out) override;
    void evaluate(FaceChunk& face, TessVertex* out) override;

    int32_t steps;
};

// The flat triangle or quad of the corners; accepts every face.
class PolyTess : public Tesselator {
public:
    static Tesselator* create(const EdgeChoice* choices, FaceChunk* face);

    int32_t triangulate(TessCache& cache, FaceChunk& face, std::vector<TessTriangle>& triangles,
                        std::vector<int32_t>* edgeLists) override;
    int32_t interpolate(TessCache& cache, FaceChunk& face, const Tallix::cVector3* values,
                        Tallix::cVector3* out) override;
    void evaluate(FaceChunk& face, TessVertex* out) override;

    // corners defaults to 3, the triangle case, and cornerPosition has room for four entries, the
    // quad case.
    int32_t corners = 3;
    int32_t cornerPosition[4] = {0, 0, 0, 0};
};

// The constructors above do not apply this limit themselves.
inline constexpr int32_t maxTessSteps = 16;

// Cubic Bezier point and a third of its derivative.
Tallix::cVector3 bezierPoint(const Tallix::cVector3& a, const Tallix::cVector3& b, const Tallix::cVector3& c,
                             const Tallix::cVector3& d, float x);
// For a cubic Bezier over a, b, c, d, x = 0 gives point a with a third of the derivative equal to
// b − a, and x = 1 gives d with d − c, because the derivative is 3((1−x)²(b−a) + 2(1−x)x(c−b) +
// x²(d−c)).
Tallix::cVector3 bezierTangent(const Tallix::cVector3& a, const Tallix::cVector3& b, const Tallix::cVector3& c,
                               const Tallix::cVector3& d, float x);
