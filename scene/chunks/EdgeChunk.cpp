/*
 * Builds edge identities from vertex indices and implements the edge chunk: its 2 or 4 indices on
 * load and save, the faces and other owners locking it, and a cached subdivision choice. When
 * removeLock empties both lock lists, the edge removes itself from its parent node; its destructor
 * makes every still-locking face forget it. Attribute changes that matter to tessellation reach
 * the locking faces as invalidation flags.
 */
#include "scene/chunks/EdgeChunk.h"

#include "scene/lum/LumIo.h"
#include "scene/base/MessageOutput.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/VertChunk.h"
#include "scene/chunks/FaceChunk.h"

#include <algorithm>

static_assert(FaceChunk::maxIndices <= 127, "a face's locks keep its positions in 8 bits");

// Example: fromEnds(7, 3) gives indices 3, 7, -1, -1 with count 2.
EdgeDesc EdgeDesc::fromEnds(int32_t a, int32_t b) {
    EdgeDesc desc;
    desc.indices[0] = std::min(a, b);
    desc.indices[1] = std::max(a, b);
    desc.count = 2;
    return desc;
}

// Reverses the four indices when d is below a, so both directions of one curve give one
// description; for example (9, 4, 5, 2) becomes 2, 5, 4, 9.
EdgeDesc EdgeDesc::fromControls(int32_t a, int32_t b, int32_t c, int32_t d) {
    EdgeDesc desc;
    const bool forward = d >= a;
    desc.indices[0] = forward ? a : d;
    desc.indices[1] = forward ? b : c;
    desc.indices[2] = forward ? c : b;
    desc.indices[3] = forward ? d : a;
    desc.count = 4;
    return desc;
}

// Reads up to four indices starting at edge e's first position; a position equal to face.start(4)
// reads index 0 instead. winding is set to 1 when the result was reversed.
EdgeDesc EdgeDesc::fromFace(const FaceChunk& face, int e, uint8_t& winding) {
    EdgeDesc desc;
    const int32_t first = face.start(e);
    const int32_t count = std::min(face.count(e), 3);
    const int32_t centreStart = face.start(4);
    for (int32_t i = 0; i <= count; ++i) {
        const int32_t p = first + i;
        desc.indices[i] = face.index(p == centreStart ? 0 : p);
    }
    desc.count = count + 1;
    winding = desc.indices[count] < desc.indices[0] ? 1 : 0;
    if (winding)
        std::reverse(desc.indices, desc.indices + count + 1);
    return desc;
}

const char* EdgeChunk::descriptionHelp() const {
    return "Edge structures are used to attach attributes such as tesselation mode and smoothing to polygon edges.";
}

void EdgeChunk::dump(MessageOutput& out) {
    out.print("Verts: %d", count);
    out.print("");
    out.print("Indices:");
    for (int i = 0; i < count && i < 4; ++i)
        out.print("    %d", indices[i]);
    if (faceLocks.empty() && anonymousLocks.empty())
        return;
    const int faces = static_cast<int>(faceLocks.size());
    const int anonymous = static_cast<int>(anonymousLocks.size());
    out.print("");
    out.print("%d face lock%s", faces, faces == 1 ? "" : "s");
    out.print("%d anonymous lock%s", anonymous, anonymous == 1 ? "" : "s");
}

void EdgeChunk::load(Loader& loader) {
    // A record holds 2 or 4 ints; anything else fails it.
    count = 0;
    while (hasBytesLeft(loader)) {
        if (count == 4) {
            failRecord(loader, "EDGE record with more than 4 vertex indices");
            return;
        }
        indices[count++] = readInt(loader);
    }
    if (count != 2 && count != 4)
        failRecord(loader, "EDGE record with other than 2 or 4 vertex indices");
}

// Each index goes through the parent node's vertex chunk savedNumber when there is one, else is
// written as stored.
void EdgeChunk::save(SmartSaver& saver) {
    const auto* const node = dynamic_cast<NodeChunk*>(m_parent);
    const VertChunk* const verts = node ? node->vertices() : nullptr;
    for (int i = 0; i < count && i < 4; ++i)
        writeInt(saver, verts ? verts->savedNumber(indices[i]) : indices[i]);
}

bool EdgeChunk::isSaved() const { return !faceLocks.empty(); }

void EdgeChunk::setDesc(const EdgeDesc& desc) {
    static_cast<EdgeDesc&>(*this) = desc;
    ++m_changeCount;
}

// kind 0 adds a face lock; any other kind goes to the anonymous list.
void EdgeChunk::addLock(void* owner, int32_t value, int kind) {
    if (kind == 0)
        faceLocks.emplace_back(static_cast<FaceChunk*>(owner), value);
    else
        anonymousLocks.emplace_back(owner, value);
    ++m_changeCount;
}

namespace {
// Off while an edge is destroyed, so that its destruction does not remove it again.
bool s_edgeRemoval = true;
}  // namespace

EdgeChunk::~EdgeChunk() {
    // Faces still using the edge keep their vertices and lose only the edge.
    const bool was = s_edgeRemoval;
    // Saved and restored rather than reset to true, so a destruction nested in another leaves the
    // outer setting intact.
    s_edgeRemoval = false;
    for (const auto& lock : faceLocks)
        lock.first->forgetEdge(this);
    s_edgeRemoval = was;
}

void EdgeChunk::removeLock(void* owner, int32_t value, int kind) {
    if (kind == 0) {
        const auto it = std::find(faceLocks.begin(), faceLocks.end(),
                                  std::pair<FaceChunk*, int32_t>(static_cast<FaceChunk*>(owner), value));
        if (it != faceLocks.end())
            faceLocks.erase(it);
    } else {
        anonymousLocks.remove(owner, value);
    }
    ++m_changeCount;
    if (!faceLocks.empty() || !anonymousLocks.empty() || !m_parent || !s_edgeRemoval)
        return;
    // Last statement: the node's reference may be the last one.
    m_parent->removeKid(this);
}

// Bit 0x01 also zeroes choiceGeneration, so the next choice() recomputes unless tessGeneration is
// itself 0.
void EdgeChunk::invalidate(int32_t flags) {
    if (flags & 0x02)
        flags |= 0x200;
    if (flags & 0x01) {
        choiceGeneration = 0;
        flags |= 0x202;
    }
    // A copy, so the loop is unaffected if a face's invalidate changes faceLocks.
    const auto faces = faceLocks;
    for (const auto& lock : faces)
        lock.first->invalidate(flags);
}

void EdgeChunk::setStringAttr(StringToken name, StringToken value, bool bump) {
    Chunk::setStringAttr(name, value, bump);
    if (const int32_t flags = tessStringFlags(ChunkTag::EDGE, name))
        invalidate(flags);
}

void EdgeChunk::setNumberAttr(StringToken name, float value, bool bump) {
    Chunk::setNumberAttr(name, value, bump);
    if (const int32_t flags = tessNumberFlags(ChunkTag::EDGE, name))
        invalidate(flags);
    if (name != tokHardness || !m_parent)
        return;
    const auto* const node = dynamic_cast<NodeChunk*>(m_parent);
    VertChunk* const verts = node ? node->vertices() : nullptr;
    if (!verts)
        return;
    // Faces locking any of the edge's in-range vertices are invalidated too; out-of-range indices
    // are skipped.
    for (int i = 0; i < count && i < 4; ++i) {
        if (indices[i] < 0 || indices[i] >= verts->vertexCount())
            continue;
        const auto faces = verts->vertex(indices[i]).faceLocks;
        for (const auto& lock : faces)
            lock.first->invalidate(hardnessChangedFlags);
    }
}

EdgeChoice EdgeChunk::choice() {
    if (choiceGeneration != tessGeneration) {
        choiceGeneration = tessGeneration;
        updateChoice();
    }
    return EdgeChoice{choiceMode, choiceSteps};
}

// Without a factory or chooser the answer is kind 0 with one step. One step forces kind 0; a
// four-index edge always takes bezier; a two-index edge asked for bezier falls back to kind 0 with
// one step; and kind 0 is cut to one step. Example: a two-index edge given bezier with 4 steps
// ends as kind 0 with 1 step.
void EdgeChunk::updateChoice() {
    const TessFactory* const factory = tessFactory();
    TessChooser* const chooser = factory ? factory->current() : nullptr;
    EdgeChoice made = chooser ? chooser->choose(this) : EdgeChoice{0, 1};
    if (made.steps == 1)
        made.kind = 0;
    else if (count == 4)
        made.kind = tokBezier.id();
    else if (made.kind == tokBezier.id())
        made = EdgeChoice{0, 1};
    else if (made.kind == 0)
        made.steps = 1;
    choiceMode = made.kind;
    choiceSteps = made.steps;
    raiseChangeGeneration();
}
