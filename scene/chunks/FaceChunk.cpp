/*
 * Loads and saves a face's five vertex counts and its indices, dumps them for inspection, and
 * manages the face's garb and id kids. Load checks every count before reading any index, then
 * passes the layout to setVertices. Save writes the counts back and maps indices to saved vertex
 * numbers through the parent node's vertex list. Garbs are kept in one list ordered by layer group
 * and numbered from zero within each group. A garb with a material that comes or goes rebuilds the
 * shared layout record, and a changed record regroups the face in its owner.
 */
#include "scene/chunks/FaceChunk.h"

#include "scene/chunks/GarbChunk.h"
#include "scene/model/IdSlot.h"
#include "scene/lum/LumIo.h"
#include "scene/base/MessageOutput.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/VertChunk.h"

#include "Core/Printf.h"

#include <algorithm>

namespace {
// Kid tags this chunk accepts, ended by 0.
const int32_t s_kidTags[] = {ChunkTag::GARB, ChunkTag::ID, 0};

// Each edge is saved as an EDGE record of its count + 1 indices, which must be
// 2 or 4; a fourth count of 0 makes a triangle of three edges.
bool edgeCountsFitEdgeRecords(const int32_t (&counts)[5]) {
    // Only the edges the face has are checked: a bezier strip (3,1,3,1,0) passes, while any count
    // of 2 fails.
    const int edges = counts[3] != 0 ? 4 : 3;
    for (int e = 0; e < edges; ++e)
        if (counts[e] != 1 && counts[e] != 3)
            return false;
    return true;
}
}  // namespace

// Indices read as -1 until a layout is set.
FaceChunk::FaceChunk() { std::fill(std::begin(m_inlineIndices), std::end(m_inlineIndices), -1); }

int32_t FaceChunk::edgeOfPosition(int position) const {
    // An edge owns positions start to start + count - 1, because its final vertex belongs to the
    // next edge. With start 2 and count 3, positions 2 to 4 give that edge.
    for (int e = 0; e < 4; ++e)
        if (position >= m_starts[e] && position < m_starts[e] + m_counts[e])
            return e;
    return -1;
}

FaceChunk::Kids& FaceChunk::typedKids() {
    // Made on first use, so faces without kids carry only a null pointer.
    if (!m_typedKids)
        m_typedKids = std::make_unique<Kids>();
    return *m_typedKids;
}

const KidList<GarbChunk>& FaceChunk::garbs() const {
    // Every face without kids answers the same empty list, made once.
    static const KidList<GarbChunk>* const none = new KidList<GarbChunk>;
    return m_typedKids ? m_typedKids->garbs : *none;
}

IdChunk* FaceChunk::idChunk() const { return m_typedKids ? m_typedKids->id.get() : nullptr; }

const int32_t* FaceChunk::kidTags() const { return s_kidTags; }

const char* FaceChunk::layoutHelp() const { return "vertex count : byte [5]\nvertex index : int [sum(vertex count)]"; }

const char* FaceChunk::descriptionHelp() const {
    return "Faces do not hold direct references to their edges: edges are found at load time by matching vertex "
           "indices. The first four counts are the vertices of the face's edges, the fifth the number of central "
           "control vertices; an edge count does not include the edge's final vertex, which is shared with the next "
           "edge. A triangle has the counts (1,1,1,0,0), a bezier strip (3,1,3,1,0), a patch (3,3,3,3,4); the counts "
           "add up to the number of vertices, and the fourth count is zero for faces with a triangle base and "
           "non-zero for quads. A face may wear several garb chunks, one per layer, which stand for the texturing "
           "chunks of the OVM format.";
}

void FaceChunk::load(Loader& loader) {
    // The face is marked as loading before any read, so this holds even when the record fails.
    m_attachState = Loading;
    int32_t counts[5];
    int32_t total = 0;
    // Read as signed bytes, so a negative count can be refused; five bytes cannot overflow the
    // total.
    for (int32_t& c : counts) {
        c = readSignedByte(loader);
        total += c;
    }
    for (const int32_t c : counts) {
        if (c < 0) {
            failRecord(loader, "FACE record with a negative vertex count");
            return;
        }
    }
    // Every check passes before an index is read, so indices never gets more than its 16 entries.
    if (total > maxIndices) {
        failRecord(loader, "FACE record with more than 16 vertices");
        return;
    }
    if (!edgeCountsFitEdgeRecords(counts)) {
        failRecord(loader, "FACE record with an edge of other than 1 or 3 vertex counts");
        return;
    }
    int32_t indices[maxIndices];
    for (int32_t p = 0; p < total; ++p)
        indices[p] = readInt(loader);
    setVertices(counts[0], counts[1], counts[2], counts[3], counts[4], indices);
}

void FaceChunk::save(SmartSaver& saver) {
    // Only the low byte of each count is written, which suffices as a face holds at most 16
    // indices.
    for (const int32_t c : m_counts)
        writeByte(saver, static_cast<uint8_t>(c & 0xFF));
    // Without a parent node or vertex list, indices are written as they stand.
    const auto* const node = dynamic_cast<NodeChunk*>(m_parent);
    const VertChunk* const verts = node ? node->vertices() : nullptr;
    for (int32_t p = 0; p < m_total; ++p)
        writeInt(saver, verts ? verts->savedNumber(index(p)) : index(p));
}

void FaceChunk::preSave(RootChunk* root) {
    if (IdChunk* const id = idKid())
        id->idText();
    Chunk::preSave(root);
}

std::string FaceChunk::edgeLine(int edge, int largest, bool padded, int widestEdge) const {
    const int32_t centreStart = m_starts[4];
    std::string line = "Edge: ";
    const int32_t first = m_starts[edge];
    const int32_t last = first + m_counts[edge];
    for (int32_t p = first; p <= last; ++p) {
        // A position equal to the centre's start is shown as 0, so the edge ending there reads as
        // closing on the first position.
        const int32_t shown = p == centreStart ? 0 : p;
        line += std::to_string(shown);
        if (p == last)
            break;
        // Single digits get an extra space when some shown number has two digits, which keeps the
        // columns aligned.
        if (largest >= 10 && shown < 10)
            line += ' ';
        line += ", ";
    }
    if (!padded)
        return line;
    // Sized for the widest edge's list plus one space. With widestEdge 1 and single digits the
    // width is 11, so "Edge: 0, 1" (10 characters) gets one space before the winding.
    const size_t width = largest < 10 ? static_cast<size_t>(3 * widestEdge + 8) : static_cast<size_t>(4 * widestEdge + 9);
    if (line.size() < width)
        line.append(width - line.size(), ' ');
    return line + "(winding " + std::to_string(m_winding[edge]) + ")";
}

void FaceChunk::dump(MessageOutput& out) {
    const int edges = edgeCount();
    out.print("Verts: %d", m_total);
    out.print("Edges: %d", edges);
    out.print("");
    out.print("Indices:");
    for (int32_t p = 0; p < m_total; ++p)
        out.print("    %d", index(p));
    out.print("");

    // largest uses the same 0 substitution as edgeLine, so both judge two-digit numbers alike.
    int largest = 0;
    int widestEdge = 0;
    for (int e = 0; e < edges; ++e) {
        widestEdge = std::max<int>(widestEdge, m_counts[e]);
        for (int32_t p = m_starts[e]; p <= m_starts[e] + m_counts[e]; ++p)
            largest = std::max(largest, p == m_starts[4] ? 0 : p);
    }
    // Windings are printed only for attached faces.
    const bool padded = m_attachState == Attached;
    for (int e = 0; e < edges; ++e)
        out.print("%s", edgeLine(e, largest, padded, widestEdge).c_str());

    if (m_counts[4] != 0) {
        std::string interior = "Interior: ";
        for (int32_t p = m_starts[4]; p < m_total; ++p) {
            if (p != m_starts[4])
                interior += ", ";
            interior += std::to_string(p);
        }
        out.print("");
        out.print("%s", interior.c_str());
    }

    out.print("");
    out.print("Vert selection: 0x%X", static_cast<unsigned>(vertexSelection));
    out.print("Edge selection: 0x%X", static_cast<unsigned>(edgeSelection));
    out.print("");
    out.print("Soft selection:");
    for (int32_t p = 0; p < m_total; ++p)
        out.print("    %#f", static_cast<double>(softSelection(p)));
}

void FaceChunk::addKid(Chunk* kid) {
    if (auto* const garb = dynamic_cast<GarbChunk*>(kid)) {
        addTypedKid(this, kid, [&] { insertGarb(garb); });
        return;
    }
    if (auto* const id = dynamic_cast<IdChunk*>(kid)) {
        typedKids().id.set(this, id);
        return;
    }
    TokenizedChunk::addKid(kid);
}

void FaceChunk::removeKid(Chunk* kid) {
    if (auto* const garb = dynamic_cast<GarbChunk*>(kid)) {
        // The layer index is reset and the garb unlinked before renumbering, so the rest of its
        // former group closes up from 0.
        removeTypedKid(this, kid, [&] {
            const int32_t group = garb->layerGroup();
            garb->setLayerIndex(-1);
            if (m_typedKids)
                m_typedKids->garbs.unlink(garb);
            renumberGroup(group);
        });
        return;
    }
    // Only the face's own id kid is taken from the slot; any other chunk goes to the base class.
    if (kid && kid == idChunk()) {
        m_typedKids->id.remove(this);
        return;
    }
    Chunk::removeKid(kid);
}

// Keeps the list ordered by layer group, with a newcomer placed after every garb of its own group,
// then numbers that group 0, 1, ... in list order. Groups 0,0,1 plus a new 0 give 0,0,0,1, with
// indices 0, 1 and 2 for group 0.
void FaceChunk::insertGarb(GarbChunk* garb) {
    const int32_t group = garb->layerGroup();
    KidList<GarbChunk>& worn = typedKids().garbs;
    GarbChunk* before = worn.first();
    while (before && before->layerGroup() <= group)
        before = KidList<GarbChunk>::nextOf(before);
    worn.insertBefore(garb, before);
    renumberGroup(group);
}

void FaceChunk::renumberGroup(int32_t group) {
    int32_t index = 0;
    for (GarbChunk* garb = garbs().first(); garb; garb = KidList<GarbChunk>::nextOf(garb))
        if (garb->layerGroup() == group)
            garb->setLayerIndex(index++);
}

void FaceChunk::kidAdded(Chunk* kid) {
    TokenizedChunk::kidAdded(kid);
    // Only a garb that has a material can change the layout.
    if (auto* const garb = dynamic_cast<GarbChunk*>(kid); garb && garb->material())
        updateLayout();
}

void FaceChunk::kidRemoved(Chunk* kid) {
    TokenizedChunk::kidRemoved(kid);
    if (auto* const garb = dynamic_cast<GarbChunk*>(kid); garb && garb->material())
        updateLayout();
}

void FaceChunk::getKids(ChunkVector& kids) const {
    // Base kids come first, then the garbs in list order, then the id.
    Chunk::getKids(kids);
    if (!m_typedKids)
        return;
    m_typedKids->garbs.forEach([&](GarbChunk* garb) { kids.emplace_back(garb); });
    m_typedKids->id.appendTo(kids);
}

// Walks only read the list, so a face without kids answers an empty one.
void* FaceChunk::kidList(int32_t tag) {
    // Walks only read the list, so a face without kids answers an empty one.
    if (tag == ChunkTag::GARB)
        return const_cast<KidList<GarbChunk>*>(&garbs());
    if (tag == ChunkTag::ID) {
        // A shared empty slot serves faces without an id, as the empty garb list does.
        static KidSlot<IdChunk>* const noId = new KidSlot<IdChunk>;
        return m_typedKids ? &m_typedKids->id : noId;
    }
    return nullptr;
}

// Faces are grouped by token set and layout together.
GroupKey FaceChunk::groupKey() const { return GroupKey{m_tokenSet.get(), m_layout.get()}; }

void FaceChunk::updateLayout() {
    FaceLayout content;
    // Garbs without a material are skipped. Up to maxEntries are recorded in list order, so the
    // record follows layer-group order.
    for (GarbChunk* garb = garbs().first(); garb && content.count < FaceLayout::maxEntries;
         garb = KidList<GarbChunk>::nextOf(garb)) {
        if (!garb->material())
            continue;
        content.entries[content.count++] = FaceLayoutEntry{garb->material(), garb->layerGroup(), garb->layerIndex()};
    }
    const FaceLayoutRef found = FaceLayoutRef::find(content);
    // The change count and regrouping follow only when the shared record differs; the channels are
    // invalidated in any case.
    if (!(found == m_layout)) {
        m_layout = found;
        ++m_changeCount;
        regroupInOwner();
    }
    // A material that came, went or changed alters what the layers map.
    invalidate(channelsChangedFlags);
}

// Goes through typedKids, so the kid holder exists before the helper reads the id slot.
IdChunk* FaceChunk::idKid() { return obtainIdKid(this, typedKids().id); }
