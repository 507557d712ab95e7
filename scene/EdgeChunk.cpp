/*
 * Builds canonical edge keys and holds the EDGE record for one node. EdgeDesc orders its indices
 * so that the same edge gives the same key whichever way it is walked. EdgeChunk reads two or four
 * vertex indices per record. It writes them back through the parent node's vertex list, so they
 * match the renumbered saved vertices. The chunk is written only while faces lock it, and each
 * lock or layout change bumps m_changeCount.
 */
#include "scene/EdgeChunk.h"

#include "scene/LumIo.h"
#include "scene/MessageOutput.h"
#include "scene/NodeChunk.h"
#include "scene/VertChunk.h"

#include <algorithm>

EdgeDesc EdgeDesc::fromEnds(int32_t a, int32_t b) {
    EdgeDesc desc;
    // Sorts the two ends, so fromEnds(5, 2) and fromEnds(2, 5) both give {2, 5}.
    desc.indices[0] = std::min(a, b);
    desc.indices[1] = std::max(a, b);
    desc.count = 2;
    return desc;
}

EdgeDesc EdgeDesc::fromControls(int32_t a, int32_t b, int32_t c, int32_t d) {
    EdgeDesc desc;
    // Reverses the control points when the last is below the first. fromControls(7, 8, 9, 3) gives
    // {3, 9, 8, 7}, the same as fromControls(3, 9, 8, 7).
    const bool forward = d >= a;
    desc.indices[0] = forward ? a : d;
    desc.indices[1] = forward ? b : c;
    desc.indices[2] = forward ? c : b;
    desc.indices[3] = forward ? d : a;
    desc.count = 4;
    return desc;
}

bool operator<(const EdgeDesc& a, const EdgeDesc& b) {
    // Lexicographic over all four slots, so descs with equal leading indices are ordered by the
    // later ones.
    return std::lexicographical_compare(a.indices, a.indices + 4, b.indices, b.indices + 4);
}

const char* EdgeChunk::descriptionHelp() const {
    return "Edge structures are used to attach attributes such as tesselation mode and smoothing to polygon edges.";
}

void EdgeChunk::dump(MessageOutput& out) {
    out.print("Verts: %d", count);
    out.print("");
    out.print("Indices:");
    // The second bound keeps the loop inside the four slots that load can fill, whatever count
    // holds.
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
        // Checked before storing, so a fifth int is never written past the four slots.
        if (count == 4) {
            failRecord(loader, "EDGE record with more than 4 vertex indices");
            return;
        }
        indices[count++] = readInt(loader);
    }
    // Counts of 0, 1 or 3 fail the record; count keeps the number actually read.
    if (count != 2 && count != 4)
        failRecord(loader, "EDGE record with other than 2 or 4 vertex indices");
}

void EdgeChunk::save(SmartSaver& saver) {
    const auto* const node = dynamic_cast<NodeChunk*>(m_parent);
    // Without a NodeChunk parent or a vertex list, the raw indices are written unchanged.
    const VertChunk* const verts = node ? node->vertices() : nullptr;
    for (int i = 0; i < count && i < 4; ++i)
        writeInt(saver, verts ? verts->savedNumber(indices[i]) : indices[i]);
}

// Anonymous locks alone do not keep the edge in the file.
bool EdgeChunk::isSaved() const { return !faceLocks.empty(); }

void EdgeChunk::setDesc(const EdgeDesc& desc) {
    // Assigns only the EdgeDesc base part, so both lock lists stay as they were.
    static_cast<EdgeDesc&>(*this) = desc;
    ++m_changeCount;
}

void EdgeChunk::addLock(void* owner, int32_t value, int kind) {
    // Kind 0 is a face lock; any other kind goes to the anonymous list with an untyped owner.
    if (kind == 0)
        faceLocks.emplace_back(static_cast<FaceChunk*>(owner), value);
    else
        anonymousLocks.emplace_back(owner, value);
    ++m_changeCount;
}
