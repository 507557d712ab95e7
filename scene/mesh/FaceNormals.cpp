/*
 * Computes a face's corner normals, its smoothing weights across neighbouring faces, and its
 * smoothed normals, and keeps its vertex, edge and soft selections consistent. Corner normals use
 * only the face's own reference positions. Smoothing weights walk from each corner across edges to
 * the other faces locked on that corner's vertex, and each edge's hardness scales them down.
 * Smoothed normals then sum those faces' corner normals by the weights. Each result is cached
 * behind a valid flag that its compute sets. Each selection setter stores one bitmask, derives the
 * other, and mirrors whether anything is selected into the sel attribute.
 */
#include "scene/chunks/FaceChunk.h"

#include "scene/chunks/EdgeChunk.h"
#include "scene/chunks/VertChunk.h"

#include <algorithm>
#include <cmath>

using Tallix::cVector3;

namespace {

// Equal within 1e-6 on every axis, so coincident reference points count as one place.
bool samePlace(const cVector3& a, const cVector3& b) {
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f;
}

// A missing edge has hardness 0 and so passes the full weight, because every use takes one minus
// hardness.
float hardnessOf(const EdgeChunk* edge) { return edge ? edge->getNumberAttr(tokHardness) : 0.0f; }

// One pending step of the walk: cross edge, skip the face it came from, and expect other faces to
// use the edge with winding flag while carrying weight.
struct SmoothStep {
    EdgeChunk* edge = nullptr;
    int32_t flag = 0;
    FaceChunk* from = nullptr;
    float weight = 0.0f;
};

// Capacity of the walk's stack; once every slot holds a live weight, new steps are dropped.
constexpr int maxSmoothSteps = 128;

}  // namespace

// Normals -------------------------------------------------------------------

void FaceChunk::computeCornerNormals() {
    // m_starts[4] is the sum of the first four counts, so corner positions wrap modulo n; the n >
    // 0 test in the loop keeps the modulo from dividing by zero.
    const int32_t n = m_starts[4];
    for (int e = 0; e < 4; ++e)
        extras().cornerNormals[e] = cVector3{0.0f, 0.0f, 0.0f};
    for (int e = 0; n > 0 && e < edgeCount(); ++e) {
        const int32_t p = m_starts[e];
        const cVector3 here = referencePosition(p);
        int32_t prev = (p + n - 1) % n;
        int32_t next = (p + 1) % n;
        // Skip coincident neighbours in both directions so that a repeated point never gives a
        // zero-length side. With four positions, and corner 1 at the same place as position 0,
        // prev steps back to 3.
        while (prev != next && samePlace(referencePosition(prev), here))
            prev = (prev + n - 1) % n;
        while (next != prev && samePlace(referencePosition(next), here))
            next = (next + 1) % n;
        extras().cornerNormals[e] =
            Tallix::normalise(Tallix::cross(referencePosition(next) - here, here - referencePosition(prev)));
    }
    m_cornerNormalsValid = 1;
    raiseChangeGeneration();
}

const cVector3* FaceChunk::cornerNormals() {
    if (!m_cornerNormalsValid)
        computeCornerNormals();
    return extras().cornerNormals;
}

cVector3 FaceChunk::cornerNormal(int corner) {
    if (corner < 0 || corner >= 4)
        return cVector3{0.0f, 0.0f, 0.0f};
    return cornerNormals()[corner];
}

void FaceChunk::computeSmoothingWeights() {
    for (std::vector<float>& weights : extras().smoothingWeights)
        weights.clear();
    const int edges = edgeCount();
    for (int e = 0; m_verts && e < edges; ++e) {
        const int32_t cornerVertex = indices()[m_starts[e]];
        const auto& locks = m_verts->vertex(cornerVertex).faceLocks;
        std::vector<float>& weights = extras().smoothingWeights[e];
        // One weight per lock on the corner's vertex, in lock order; the lock this face holds at
        // this corner starts at 1.
        weights.assign(locks.size(), 0.0f);
        for (size_t l = 0; l < locks.size(); ++l)
            if (locks[l] == std::pair<FaceChunk*, int32_t>(this, m_starts[e]))
                weights[l] = 1.0f;

        SmoothStep steps[maxSmoothSteps];
        int size = 0;
        const int previous = (e + edges - 1) % edges;
        // The corner ends the previous edge and starts edge e, so the walk goes both ways. The
        // previous edge starts with its winding flag flipped and edge e as stored, each weighted
        // by one minus its hardness.
        steps[size++] = SmoothStep{m_edges[previous], m_winding[previous] ? 0 : 1, this, 1.0f - hardnessOf(m_edges[previous])};
        steps[size++] = SmoothStep{m_edges[e], m_winding[e], this, 1.0f - hardnessOf(m_edges[e])};
        while (true) {
            while (size > 0 && steps[size - 1].weight <= 0.0f)
                --size;
            if (size == 0)
                break;
            const int slot = size - 1;
            const SmoothStep step = steps[slot];
            // Zero the slot before following it so that the first step this one makes can refill
            // it.
            steps[slot].weight = 0.0f;
            if (!step.edge)
                continue;
            const auto& edgeLocks = step.edge->faceLocks;
            for (const auto& [other, g] : edgeLocks) {
                if (other == step.from)
                    continue;
                const bool agree = other->m_winding[g] == step.flag;
                // A neighbour that uses the edge with the same flag meets the corner at the edge's
                // start, and otherwise at its end. An end equal to m_starts[4] wraps to 0: with
                // starts {0,1,2,3} and counts of 1, a disagreeing edge 3 gives 4, so 0.
                int32_t shared = agree ? other->m_starts[g] : other->m_starts[g] + other->m_counts[g];
                if (shared == other->m_starts[4])
                    shared = 0;
                const auto found = std::find(locks.begin(), locks.end(), std::pair<FaceChunk*, int32_t>(other, shared));
                if (found == locks.end())
                    continue;
                float& weight = weights[static_cast<size_t>(found - locks.begin())];
                // Weights only rise, so reaching a face no more strongly than before ends that
                // branch; this stops loops around the vertex.
                if (!(step.weight > weight))
                    continue;
                weight = step.weight;
                const int otherEdges = other->edgeCount();
                // Keep turning around the shared vertex. Take the neighbour's edge before g if it
                // agreed and the edge after g otherwise, flip the expected winding if it agreed,
                // and scale the weight by that edge's softness.
                const int next = agree ? (g + otherEdges - 1) % otherEdges : (g + 1) % otherEdges;
                EdgeChunk* const nextEdge = other->m_edges[next];
                const SmoothStep made{nextEdge, other->m_winding[next] ^ (agree ? 1 : 0), other,
                                      (1.0f - hardnessOf(nextEdge)) * step.weight};
                // Reuse the slot just consumed, then any other free slot, then grow the stack; a
                // step made while the stack is full is lost.
                int target = -1;
                if (steps[slot].weight <= 0.0f && slot < size)
                    target = slot;
                for (int i = 0; target < 0 && i < size; ++i)
                    if (steps[i].weight <= 0.0f)
                        target = i;
                if (target < 0 && size < maxSmoothSteps)
                    target = size++;
                if (target >= 0)
                    steps[target] = made;
            }
        }
    }
    m_smoothingWeightsValid = 1;
    raiseChangeGeneration();
}

const std::vector<float>* FaceChunk::smoothingWeights() {
    if (!m_smoothingWeightsValid)
        computeSmoothingWeights();
    return extras().smoothingWeights;
}

void FaceChunk::updateSmoothedNormals() {
    const std::vector<float>* const weights = smoothingWeights();
    for (int e = 0; e < 4; ++e)
        extras().smoothedNormals[e] = cVector3{0.0f, 0.0f, 0.0f};
    for (int e = 0; m_verts && e < edgeCount(); ++e) {
        const auto& locks = m_verts->vertex(indices()[m_starts[e]]).faceLocks;
        cVector3 sum{0.0f, 0.0f, 0.0f};
        for (size_t l = 0; l < locks.size() && l < weights[e].size(); ++l) {
            const float w = weights[e][l];
            if (w <= 0.0f)
                continue;
            // Each neighbour adds its own corner normal at the corner holding its locked position,
            // which may compute that face's normals first.
            sum += w * locks[l].first->cornerNormal(locks[l].first->edgeOfPosition(locks[l].second));
        }
        extras().smoothedNormals[e] = Tallix::normalise(sum);
    }
    m_smoothedNormalsValid = 1;
    raiseChangeGeneration();
}

cVector3 FaceChunk::smoothedCornerNormal(int corner) {
    if (!m_smoothedNormalsValid)
        updateSmoothedNormals();
    if (corner < 0 || corner >= 4)
        return cVector3{0.0f, 0.0f, 0.0f};
    return extras().smoothedNormals[corner];
}

// Selection -----------------------------------------------------------------

FaceChunk::Extras& FaceChunk::extras() {
    if (!m_extras)
        m_extras = std::make_unique<Extras>();
    return *m_extras;
}

void FaceChunk::setSoftWeight(int position, float weight) {
    // A zero weight on a face without extras allocates nothing; any nonzero weight allocates them.
    if (m_extras || weight != 0.0f)
        extras().softSelection[position] = weight;
}

void FaceChunk::deriveEdgeMask() {
    edgeSelection = 0;
    const int edges = edgeCount();
    // Each selected position marks every edge whose span, both ends included, contains it. With
    // four counts of 1, position 2 marks edges 1 and 2. Position 0 marks the first and last edges,
    // because the last span ends at m_starts[4], which this loop never reaches.
    for (int32_t p = 0; p < m_starts[4]; ++p) {
        if (!(vertexSelection & (1 << p)))
            continue;
        if (p == 0) {
            edgeSelection |= 1 | (1 << (edges - 1));
            continue;
        }
        for (int e = 0; e < edges; ++e)
            if (p >= m_starts[e] && p <= m_starts[e] + m_counts[e])
                edgeSelection |= 1 << e;
    }
}

void FaceChunk::deriveVertexMask() {
    vertexSelection = 0;
    for (int e = 0; e < edgeCount(); ++e) {
        if (!(edgeSelection & (1 << e)))
            continue;
        for (int32_t p = m_starts[e]; p <= m_starts[e] + m_counts[e]; ++p)
            vertexSelection |= 1 << (p == m_starts[4] ? 0 : p);
    }
    // Soft weights are reset to 1 or 0 from the derived mask, so any fractional weights are lost.
    for (int p = 0; p < maxIndices; ++p)
        setSoftWeight(p, (vertexSelection & (1 << p)) ? 1.0f : 0.0f);
}

void FaceChunk::applySelectionAttr(bool any) {
    // The tokenized setter: no whole-face selection, but regrouping.
    TokenizedChunk::setStringAttr(tokSel, any ? tokSel : tokEmpty, true);
}

void FaceChunk::setVertexSelected(int position, float weight) {
    if (position < 0 || position >= m_total)
        return;
    if (weight != 0.0f)
        vertexSelection |= 1 << position;
    else
        vertexSelection &= ~(1 << position);
    setSoftWeight(position, weight);
    deriveEdgeMask();
    applySelectionAttr(vertexSelection != 0);
}

void FaceChunk::setEdgeSelected(int edge, bool on) {
    if (edge < 0 || edge >= edgeCount())
        return;
    if (on)
        edgeSelection |= 1 << edge;
    else
        edgeSelection &= ~(1 << edge);
    deriveVertexMask();
    applySelectionAttr(edgeSelection != 0);
}

void FaceChunk::setVertexSelection(int32_t mask) {
    vertexSelection = mask & ((1 << m_total) - 1);
    deriveEdgeMask();
    applySelectionAttr(vertexSelection != 0);
}

void FaceChunk::setEdgeSelection(int32_t mask) {
    edgeSelection = mask & ((1 << edgeCount()) - 1);
    deriveVertexMask();
    applySelectionAttr(edgeSelection != 0);
}

void FaceChunk::setSoftSelection(const float* weights) {
    vertexSelection = 0;
    for (int p = 0; p < maxIndices; ++p) {
        setSoftWeight(p, p < m_total ? weights[p] : 0.0f);
        if (softSelection(p) != 0.0f)
            vertexSelection |= 1 << p;
    }
    deriveEdgeMask();
    applySelectionAttr(vertexSelection != 0);
}

// Stores all three selections as given, without deriving one from another. sel goes through the
// base setter so that FaceChunk's override does not reset the masks. A null weights pointer sets
// every soft weight to zero.
void FaceChunk::setSelectionState(int32_t vertexMask, int32_t edgeMask, const float* weights, StringToken sel) {
    vertexSelection = vertexMask & ((1 << m_total) - 1);
    edgeSelection = edgeMask & ((1 << edgeCount()) - 1);
    for (int p = 0; p < maxIndices; ++p)
        setSoftWeight(p, weights && p < m_total ? weights[p] : 0.0f);
    TokenizedChunk::setStringAttr(tokSel, sel, true);
}
