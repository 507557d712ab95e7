/*
 * Turns a face into triangles in one of three ways: a plain triangle or quad, a strip between two
 * cubic Bezier curves, or a bicubic Bezier patch. Each create checks the four EdgeChoices and
 * rejects faces it cannot handle. triangulate writes the triangles and four boundary vertex lists
 * and returns the vertex count. evaluate fills positions and normals, and interpolate spreads
 * per-reference values (filling unset control values with defaults) over the vertices, both in
 * that same order. PolyTess must be triangulated first, since that sets the corner count its other
 * methods loop over.
 */
#include "scene/mesh/Tesselator.h"

#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"

using Tallix::cVector3;

namespace {

// Squared-length threshold, used both for points that coincide and for tangents or normals too
// short to trust.
constexpr float degenerate = 1e-6f;

bool isSet(const cVector3& v) { return v.x < garbUnmappedLimit; }

cVector3 orDefault(const cVector3& value, const cVector3& fallback) { return isSet(value) ? value : fallback; }

// Chord-third defaults of the two inner controls of the curve from a to d.
void fillCurveDefaults(cVector3* v, int a, int b, int c, int d) {
    // Example: a=(0,0,0) and d=(3,0,0) with both inner values unset give b=(1,0,0) and c=(2,0,0),
    // a straight curve at even speed; set values are kept.
    v[b] = orDefault(v[b], (2.0f * v[a] + v[d]) / 3.0f);
    v[c] = orDefault(v[c], (v[a] + 2.0f * v[d]) / 3.0f);
}

bool apart(const cVector3& a, const cVector3& b) { return (a - b).lengthSquared() >= degenerate; }

// Row r, column c of the patch control grid as face reference positions.
constexpr int s_grid[4][4] = {{9, 8, 7, 6}, {10, 15, 14, 5}, {11, 12, 13, 4}, {0, 1, 2, 3}};

// Cubic Bernstein weights summing to 1; x=0.5 gives 0.125, 0.375, 0.375, 0.125.
void bernstein(float x, float* w) {
    const float y = 1.0f - x;
    w[0] = y * y * y;
    w[1] = 3.0f * x * y * y;
    w[2] = 3.0f * x * x * y;
    w[3] = x * x * x;
}

// Grid of 16 values evaluated at every patch vertex.
void evaluateGrid(const cVector3* g, int32_t n, cVector3* out) {
    // Each grid row is blended across its columns at s/n, then the four results form a curve taken
    // at t/n. Vertex (s,t) lands at s*(n+1)+t, the layout PatchTess::triangulate uses; n must be
    // at least 1.
    for (int32_t s = 0; s <= n; ++s) {
        float wb[4];
        bernstein(static_cast<float>(s) / static_cast<float>(n), wb);
        cVector3 row[4];
        for (int r = 0; r < 4; ++r)
            row[r] = wb[0] * g[s_grid[r][0]] + wb[1] * g[s_grid[r][1]] + wb[2] * g[s_grid[r][2]] + wb[3] * g[s_grid[r][3]];
        for (int32_t t = 0; t <= n; ++t)
            out[s * (n + 1) + t] = bezierPoint(row[0], row[1], row[2], row[3], static_cast<float>(t) / static_cast<float>(n));
    }
}

}  // namespace

cVector3 bezierPoint(const cVector3& a, const cVector3& b, const cVector3& c, const cVector3& d, float x) {
    const float y = 1.0f - x;
    return y * y * y * a + 3.0f * x * y * y * b + 3.0f * x * x * y * c + x * x * x * d;
}

cVector3 bezierTangent(const cVector3& a, const cVector3& b, const cVector3& c, const cVector3& d, float x) {
    const float y = 1.0f - x;
    // One third of the cubic's derivative: dropping the factor 3 keeps the direction but shrinks
    // lengths tested against degenerate.
    return -(y * y) * a + y * (1.0f - 3.0f * x) * b + x * (2.0f - 3.0f * x) * c + x * x * d;
}

// Polygon ------------------------------------------------------------------

Tesselator* PolyTess::create(const EdgeChoice*, FaceChunk*) { return new PolyTess; }

int32_t PolyTess::triangulate(TessCache&, FaceChunk& face, std::vector<TessTriangle>& triangles,
                              std::vector<int32_t>* edgeLists) {
    // A nonzero count(3) gives a quad fanned from corner 0; otherwise one triangle. Vertex i is
    // corner i, so edge i runs from vertex i to the next, wrapping to 0.
    corners = face.count(3) != 0 ? 4 : 3;
    triangles.push_back({0, 1, 2});
    if (corners == 4)
        triangles.push_back({0, 2, 3});
    for (int32_t i = 0; i < corners; ++i) {
        edgeLists[i] = {i, (i + 1) % corners};
        cornerPosition[i] = face.start(i);
    }
    return corners;
}

int32_t PolyTess::interpolate(TessCache&, FaceChunk&, const cVector3* values, cVector3* out) {
    for (int32_t i = 0; i < corners; ++i)
        out[i] = values[cornerPosition[i]];
    return corners;
}

void PolyTess::evaluate(FaceChunk& face, TessVertex* out) {
    for (int32_t i = 0; i < corners; ++i) {
        out[i].position = face.referencePosition(face.start(i));
        out[i].normal = face.smoothedCornerNormal(i);
    }
}

// Strip --------------------------------------------------------------------

Tesselator* StripTess::create(const EdgeChoice* choices, FaceChunk*) {
    const int32_t n = choices[0].steps;
    // Edges 0 and 2 must be Bezier with equal steps, and edges 1 and 3 straight; any other mix
    // falls through to the next tesselator.
    if (choices[0].kind != tokBezier.id() || choices[2].kind != tokBezier.id() || choices[2].steps != n)
        return nullptr;
    if (n < 1 || n > maxTessSteps || choices[1].kind != 0 || choices[3].kind != 0)
        return nullptr;
    return new StripTess(n);
}

int32_t StripTess::triangulate(TessCache&, FaceChunk&, std::vector<TessTriangle>& triangles,
                               std::vector<int32_t>* edgeLists) {
    const int32_t n = steps;
    triangles.reserve(triangles.size() + static_cast<size_t>(2 * n));
    edgeLists[0].reserve(static_cast<size_t>(n + 1));
    edgeLists[2].reserve(static_cast<size_t>(n + 1));
    for (int32_t i = 0; i < n; ++i) {
        // Vertex 2k lies on the curve through references 7..4 and 2k+1 on the one through 0..3,
        // both at t=k/n. Example n=2: six vertices, four triangles, edges 0..3 are 1,3,5 / 5,4 /
        // 4,2,0 / 0,1, each list starting where the previous one ends.
        triangles.push_back({2 * i, 2 * i + 1, 2 * i + 3});
        triangles.push_back({2 * i, 2 * i + 3, 2 * i + 2});
    }
    for (int32_t k = 0; k <= n; ++k) {
        edgeLists[0].push_back(2 * k + 1);
        edgeLists[2].push_back(2 * (n - k));
    }
    edgeLists[1] = {2 * n + 1, 2 * n};
    edgeLists[3] = {0, 1};
    return 2 * n + 2;
}

int32_t StripTess::interpolate(TessCache&, FaceChunk&, const cVector3* values, cVector3* out) {
    cVector3 v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = values[i];
    fillCurveDefaults(v, 0, 1, 2, 3);
    fillCurveDefaults(v, 7, 6, 5, 4);
    const int32_t n = steps;
    for (int32_t k = 0; k <= n; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(n);
        out[2 * k] = bezierPoint(v[7], v[6], v[5], v[4], t);
        out[2 * k + 1] = bezierPoint(v[0], v[1], v[2], v[3], t);
    }
    return 2 * n + 2;
}

void StripTess::evaluate(FaceChunk& face, TessVertex* out) {
    cVector3 p[8];
    for (int i = 0; i < 8; ++i)
        p[i] = face.referencePosition(i);
    cVector3 corner[4];
    for (int c = 0; c < 4; ++c)
        corner[c] = face.smoothedCornerNormal(c);
    // A curve whose ends coincide gives no usable direction, so its normals stay the plain blend
    // of corner normals (odd from corner 0 to 1, even from 3 to 2).
    const bool evenCurve = apart(p[4], p[7]);
    const bool oddCurve = apart(p[3], p[0]);
    const int32_t n = steps;
    for (int32_t k = 0; k <= n; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(n);
        TessVertex& even = out[2 * k];
        TessVertex& odd = out[2 * k + 1];
        even.position = bezierPoint(p[7], p[6], p[5], p[4], t);
        odd.position = bezierPoint(p[0], p[1], p[2], p[3], t);
        cVector3 evenNormal = (1.0f - t) * corner[3] + t * corner[2];
        cVector3 oddNormal = (1.0f - t) * corner[0] + t * corner[1];
        if (evenCurve) {
            const cVector3 tangent = bezierTangent(p[7], p[6], p[5], p[4], t);
            // (T x N) x T removes N's part along the tangent, leaving a vector perpendicular to
            // the curve, normalised below.
            if (tangent.lengthSquared() >= degenerate)
                evenNormal = Tallix::cross(Tallix::cross(tangent, evenNormal), tangent);
        }
        if (oddCurve) {
            const cVector3 tangent = bezierTangent(p[0], p[1], p[2], p[3], t);
            if (tangent.lengthSquared() >= degenerate)
                oddNormal = Tallix::cross(Tallix::cross(tangent, oddNormal), tangent);
        }
        even.normal = Tallix::normalise(evenNormal);
        odd.normal = Tallix::normalise(oddNormal);
    }
}

// Patch --------------------------------------------------------------------

Tesselator* PatchTess::create(const EdgeChoice* choices, FaceChunk* face) {
    const int32_t n = choices[0].steps;
    // The step limit also bounds the stack array in evaluate.
    if (n < 1 || n > maxTessSteps || !face || face->count(4) != 4)
        return nullptr;
    for (int e = 0; e < 4; ++e)
        if (choices[e].kind != tokBezier.id() || choices[e].steps != n)
            return nullptr;
    return new PatchTess(n);
}

int32_t PatchTess::triangulate(TessCache&, FaceChunk&, std::vector<TessTriangle>& triangles,
                               std::vector<int32_t>* edgeLists) {
    const int32_t n = steps;
    triangles.reserve(triangles.size() + static_cast<size_t>(2 * n * n));
    for (int e = 0; e < 4; ++e)
        edgeLists[e].reserve(static_cast<size_t>(n + 1));
    for (int32_t s = 0; s < n; ++s) {
        for (int32_t t = 0; t < n; ++t) {
            const int32_t g = s * (n + 1) + t;
            triangles.push_back({g, g + 1, g + n + 2});
            triangles.push_back({g, g + n + 1, g + n + 2});
        }
    }
    for (int32_t i = 0; i <= n; ++i) {
        // The lists go around the grid: column t=n with s rising, row s=n with t falling, column
        // t=0 with s falling, row s=0 with t rising. Example n=2: 2,5,8 / 8,7,6 / 6,3,0 / 0,1,2.
        edgeLists[0].push_back(n + (n + 1) * i);
        edgeLists[1].push_back((n + 1) * (n + 1) - 1 - i);
        edgeLists[2].push_back((n - i) * (n + 1));
        edgeLists[3].push_back(i);
    }
    return (n + 1) * (n + 1);
}

int32_t PatchTess::interpolate(TessCache&, FaceChunk&, const cVector3* values, cVector3* out) {
    cVector3 v[16];
    for (int i = 0; i < 16; ++i)
        v[i] = values[i];
    fillCurveDefaults(v, 0, 1, 2, 3);
    fillCurveDefaults(v, 3, 4, 5, 6);
    fillCurveDefaults(v, 6, 7, 8, 9);
    // The four boundary curves run between corners 0, 3, 6 and 9; their inner controls are filled
    // first, because the centre estimates read them.
    fillCurveDefaults(v, 9, 10, 11, 0);
    // Centre: corner, its two edge neighbours and two correction terms.
    static constexpr int table[4][7] = {
        {12, 0, 1, 11, 8, 9, 4}, {13, 3, 2, 4, 7, 6, 11}, {14, 6, 7, 5, 2, 3, 10}, {15, 9, 8, 10, 1, 0, 5}};
    static constexpr int secondY[4] = {3, 0, 9, 6};
    for (int i = 0; i < 4; ++i) {
        const int* const row = table[i];
        const cVector3& c = v[row[1]];
        // Traced on an even flat grid where s_grid[r][c] holds (c, 3-r): for 12, corner (0,0) plus
        // 5/6 of (1,0) and of (0,1), plus 1/6 of v8-v9=(1,0) and of v4-v3=(0,1), gives (1,1), its
        // even-spaced place.
        const cVector3 estimate = c + (5.0f / 6.0f) * (v[row[2]] - c) + (5.0f / 6.0f) * (v[row[3]] - c) +
                                  (1.0f / 6.0f) * (v[row[4]] - v[row[5]]) + (1.0f / 6.0f) * (v[row[6]] - v[secondY[i]]);
        v[row[0]] = orDefault(v[row[0]], estimate);
    }
    evaluateGrid(v, steps, out);
    return (steps + 1) * (steps + 1);
}

void PatchTess::evaluate(FaceChunk& face, TessVertex* out) {
    const int32_t n = steps;
    cVector3 g[16];
    for (int i = 0; i < 16; ++i)
        g[i] = face.referencePosition(i);
    // The meet flags mark boundary edges shrunk to a point, where the surface tangents give no
    // usable normal.
    const cVector3 corner[4] = {g[0], g[3], g[6], g[9]};
    const bool apart01 = apart(corner[0], corner[1]);
    const bool apart12 = apart(corner[1], corner[2]);
    const bool meet30 = !apart(corner[3], corner[0]);
    const bool meet12 = !apart12;
    const bool meet23 = !apart(corner[2], corner[3]);
    const bool meet01 = !apart01;

    // Tangents along b for every grid point, kept on the stack.
    cVector3 tangentB[maxTessSteps + 1][maxTessSteps + 1];
    // tangentB[s][t] is the derivative along s: the rows are blended at t/n, and the resulting
    // curve is differentiated at s/n. Its size relies on the limit in create.
    for (int32_t t = 0; t <= n; ++t) {
        float wa[4];
        bernstein(static_cast<float>(t) / static_cast<float>(n), wa);
        cVector3 column[4];
        for (int c = 0; c < 4; ++c)
            column[c] = wa[0] * g[s_grid[0][c]] + wa[1] * g[s_grid[1][c]] + wa[2] * g[s_grid[2][c]] + wa[3] * g[s_grid[3][c]];
        for (int32_t s = 0; s <= n; ++s)
            tangentB[s][t] = bezierTangent(column[0], column[1], column[2], column[3],
                                           static_cast<float>(s) / static_cast<float>(n));
    }

    for (int32_t s = 0; s <= n; ++s) {
        float wb[4];
        bernstein(static_cast<float>(s) / static_cast<float>(n), wb);
        cVector3 row[4];
        for (int r = 0; r < 4; ++r)
            row[r] = wb[0] * g[s_grid[r][0]] + wb[1] * g[s_grid[r][1]] + wb[2] * g[s_grid[r][2]] + wb[3] * g[s_grid[r][3]];
        for (int32_t t = 0; t <= n; ++t) {
            const float a = static_cast<float>(t) / static_cast<float>(n);
            TessVertex& vertex = out[s * (n + 1) + t];
            vertex.position = bezierPoint(row[0], row[1], row[2], row[3], a);
            const cVector3 tangentA = bezierTangent(row[0], row[1], row[2], row[3], a);
            cVector3 normal = Tallix::cross(tangentB[s][t], tangentA);
            const bool tiny = normal.lengthSquared() < degenerate;
            // On the boundary, a too-short normal or a collapsed edge is replaced by a corner
            // normal. s=0 runs through corners 3 and 0, s=n through 2 and 1, t=0 through 3 and 2,
            // and t=n through 0 and 1. Whether edge 0-1 or 1-2 has length picks the corner. The s
            // tests come first, so grid corners follow them.
            if (s == 0 && (tiny || meet30))
                normal = face.cornerNormal(apart01 ? 0 : 3);
            else if (s == n && (tiny || meet12))
                normal = face.cornerNormal(apart01 ? 1 : 2);
            else if (t == 0 && (tiny || meet23))
                normal = face.cornerNormal(apart12 ? 2 : 3);
            else if (t == n && (tiny || meet01))
                normal = face.cornerNormal(apart12 ? 1 : 0);
            vertex.normal = Tallix::normalise(normal);
        }
    }
}
