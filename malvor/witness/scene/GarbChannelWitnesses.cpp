/*
 * Edits the per-vertex channels of every visible garb chunk in a LUM scene: it copies one channel
 * over another, removes channels, or transforms channel values. Each command's work looks up the
 * scene with sceneOf and returns when there is none. invoke builds a temporary command, fills its
 * parameters and executes it without a block. AdjustGarbChannel first builds its matrix, then
 * rewrites each garb's requested channels in place.
 */
#include "malvor/witness/scene/GarbChannelWitnesses.h"

#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/model/ChunkVisitor.h"

#include <cmath>

namespace {

template <class Handler>
void forEachVisibleGarb(RootChunk* root, Handler&& handler) {
    visitChunks<GarbChunk>(root, handler, visibleChunks());
}

bool isSet(float component) {
    // Components at or above garbUnmappedLimit mean no data for that element.
    return component < garbUnmappedLimit;  // false for NaN as well
}

}  // namespace

// Reads the list row by row: entries 0-2 fill row 0, and entries 9-11 fill the translation row 3;
// for example, entry 7 goes to m[2][1]. Both callers first check that there are 12 entries.
Tallix::cMatrix43 matrixFromList(const floatListVariable& list) {
    Tallix::cMatrix43 matrix = Tallix::cMatrix43::identity;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            matrix.m[row][column] = list.items[static_cast<size_t>(row * 3 + column)].value;
    return matrix;
}

// ---- CopyGarbChannel

CopyGarbChannelWitness::CopyGarbChannelWitness(Malvor& owner) : LumWitness(owner, "The LUM file to edit") {
    addParameter(m_src);
    addParameter(m_dest);
}

void CopyGarbChannelWitness::work() {
    RootChunk* const root = sceneOf(m_lum);
    if (!root)
        return;
    const StringToken source(m_src.value);
    const StringToken destination(m_dest.value);
    forEachVisibleGarb(root, [&](GarbChunk* garb) {
        // A copy, so the assignment below never reads from the vector it writes when src and dest
        // name the same channel.
        const std::vector<Tallix::cVector3> values = garb->channel(source).values;
        // An empty or missing source removes the destination rather than leaving an empty channel
        // there.
        if (values.empty()) {
            garb->removeChannel(destination);
            return;
        }
        garb->editChannel(destination).values = values;
    });
}

void CopyGarbChannelWitness::invoke(Malvor& owner, const lumVariable& lum, const std::string& src,
                                    const std::string& dest) {
    CopyGarbChannelWitness witness(owner);
    witness.m_lum.assign(lum);
    witness.m_src.value = src;
    witness.m_dest.value = dest;
    witness.execute(nullptr);
}

WitnessInfo CopyGarbChannelWitness::makeInfo(Malvor& owner) {
    return sceneInfo<CopyGarbChannelWitness>(
        owner, "CopyGarbChannel", "Copies one channel of garb vertex data over another, eg. for swapping color and UV values",
        "garb", "CopyGarbChannel");
}

// ---- RemoveGarbChannel

RemoveGarbChannelWitness::RemoveGarbChannelWitness(Malvor& owner) : LumWitness(owner, "The LUM file to edit") {
    addParameter(m_channels);
}

void RemoveGarbChannelWitness::work() {
    RootChunk* const root = sceneOf(m_lum);
    if (!root)
        return;
    // Names are turned into tokens once, outside the visit, and reused for every garb.
    std::vector<StringToken> names;
    for (const stringVariable& entry : m_channels.items)
        names.emplace_back(entry.value);
    forEachVisibleGarb(root, [&](GarbChunk* garb) {
        for (const StringToken name : names)
            garb->removeChannel(name);
    });
}

void RemoveGarbChannelWitness::invoke(Malvor& owner, const lumVariable& lum, const stringListVariable& channels) {
    RemoveGarbChannelWitness witness(owner);
    witness.m_lum.assign(lum);
    witness.m_channels.assign(channels);
    witness.execute(nullptr);
}

WitnessInfo RemoveGarbChannelWitness::makeInfo(Malvor& owner) {
    return sceneInfo<RemoveGarbChannelWitness>(owner, "RemoveGarbChannel",
                                               "Deletes unwanted garb vertex data, eg. UV or alpha values", "garb",
                                               "RemoveGarbChannel");
}

// ---- AdjustGarbChannel

AdjustGarbChannelWitness::AdjustGarbChannelWitness(Malvor& owner) : LumWitness(owner, "The LUM file to edit") {
    addParameter(m_channels);
    addParameter(m_transformParameters.scale);
    addParameter(m_transformParameters.offset);
    addParameter(m_transformParameters.matrix);
    addParameter(m_elements);
    addParameter(m_force);
}

void AdjustGarbChannelWitness::buildTransform() {
    // Starts from identity on each call. Scale multiplies the diagonal, offset adds to row 3, and
    // a matrix is multiplied on last. When elements is 0, the first non-empty list sets the
    // element count: scale [2, 3] gives 2 elements, and a matrix alone gives 3.
    m_transform = Tallix::cMatrix43::identity;
    m_elementCount = m_elements.value;
    const int scaleCount = m_transformParameters.scale.size();
    if (scaleCount > 0) {
        if (scaleCount > 3) {
            error("Got %d scale entries when expecting 1-3", scaleCount);
            return;
        }
        for (int i = 0; i < scaleCount; ++i)
            m_transform.m[i][i] *= m_transformParameters.scale.items[static_cast<size_t>(i)].value;
        if (m_elementCount == 0)
            m_elementCount = scaleCount;
    }
    const int offsetCount = m_transformParameters.offset.size();
    if (offsetCount > 0) {
        if (offsetCount > 3) {
            error("Got %d offset entries when expecting 1-3", offsetCount);
            return;
        }
        for (int i = 0; i < offsetCount; ++i)
            m_transform.m[3][i] += m_transformParameters.offset.items[static_cast<size_t>(i)].value;
        if (m_elementCount == 0)
            m_elementCount = offsetCount;
    }
    const int matrixCount = m_transformParameters.matrix.size();
    if (matrixCount > 0) {
        if (matrixCount != 12) {
            error("Got %d matrix entries when expecting 12", matrixCount);
            return;
        }
        // With row vectors, as in filled * m_transform below, scale and offset act first and the
        // given matrix after them.
        m_transform = m_transform * matrixFromList(m_transformParameters.matrix);
        if (m_elementCount == 0)
            m_elementCount = 3;
    }
    // A count of 0 here means elements was 0 and all three lists were empty; negative or too-large
    // elements values also stop here, before any garb is touched.
    if (m_elementCount < 1 || m_elementCount > 3) {
        error("Got elements=%d when expecting 1-3", m_elementCount);
        return;
    }
    RootChunk* const root = sceneOf(m_lum);
    if (!root)
        return;
    forEachVisibleGarb(root, [this](GarbChunk* garb) { adjustGarb(garb); });
}

void AdjustGarbChannelWitness::adjustGarb(GarbChunk* garb) {
    // The channel length is the parent face's index count; a garb not under a face gets length 0,
    // which the resize below empties.
    const auto* const face = dynamic_cast<const FaceChunk*>(garb->parent());
    const size_t vertexCount = face ? static_cast<size_t>(face->indexCount()) : 0;
    for (const stringVariable& entry : m_channels.items) {
        const StringToken name(entry.value);
        // Without force, only channels already holding values are adjusted; with force, missing
        // channels are created.
        if (!m_force.value) {
            const GarbChannel* const existing = garb->findChannel(name);
            if (!existing || existing->values.empty())
                continue;
        }
        std::vector<Tallix::cVector3>& values = garb->editChannel(name).values;
        // New entries start as 1,1,1, so forced channels have set components; a longer channel
        // loses its extra tail.
        values.resize(vertexCount, Tallix::cVector3(1.0f, 1.0f, 1.0f));
        for (Tallix::cVector3& value : values) {
            // A vertex whose x is unmapped is left alone as a whole.
            if (!isSet(value.x))
                continue;
            Tallix::cVector3 filled = value;
            // Unset y or z become 1 only as input to the multiply; for example, (0.5, 0.25,
            // unmapped) is transformed as (0.5, 0.25, 1).
            for (int k = 0; k < 3; ++k)
                if (!isSet(filled[k]))
                    filled[k] = 1.0f;
            const Tallix::cVector3 moved = filled * m_transform;
            for (int k = 0; k < 3; ++k) {
                // Elements past the count keep their values, or are marked unmapped under force,
                // so forcing elements=2 clears z.
                if (k >= m_elementCount) {
                    if (m_force.value)
                        value[k] = garbUnmapped;
                    continue;
                }
                // Without force, an unset component stays unset rather than taking the transformed
                // value.
                if (m_force.value || isSet(value[k]))
                    value[k] = moved[k];
            }
        }
    }
}

void AdjustGarbChannelWitness::invoke(Malvor& owner, const lumVariable& lum, const stringListVariable& channels,
                                      const floatListVariable& scale, const floatListVariable& offset,
                                      const floatListVariable& matrix, int elements, bool force) {
    AdjustGarbChannelWitness witness(owner);
    witness.m_lum.assign(lum);
    witness.m_channels.assign(channels);
    witness.m_transformParameters.scale.assign(scale);
    witness.m_transformParameters.offset.assign(offset);
    witness.m_transformParameters.matrix.assign(matrix);
    witness.m_elements.value = elements;
    witness.m_force.value = force;
    witness.execute(nullptr);
}

WitnessInfo AdjustGarbChannelWitness::makeInfo(Malvor& owner) {
    return sceneInfo<AdjustGarbChannelWitness>(
        owner, "AdjustGarbChannel", "Applies scale or offset transforms to garb vertex data such as UV or color values",
        "garb", "AdjustGarbChannel");
}
