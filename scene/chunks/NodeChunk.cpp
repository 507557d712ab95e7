/*
 * Implements the node chunk. Its saved payload is only a transform matrix. Its kids sit in typed
 * containers: files, one vertex chunk, nested nodes, faces, an edge index keyed by description,
 * one anim chunk and one id chunk. addKid sends each kid to its container by tag, and any kid no
 * container takes goes to the generic list; removeKid, getKids, forEachKid and kidList cover the
 * same set. attach copies the root pointer down from the parent and then passes attach or detach
 * to every kid. Attribute changes that map to tessellation flags go through passFlags to the faces
 * of this node and every nested node.
 */
#include "scene/chunks/NodeChunk.h"

#include "scene/chunks/AnimChunk.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/FileChunk.h"
#include "scene/model/IdSlot.h"
#include "scene/model/KidPlacement.h"
#include "scene/lum/LumIo.h"
#include "scene/base/MessageOutput.h"
#include "scene/model/RootChunk.h"
#include "scene/chunks/VertChunk.h"
#include "scene/mesh/TessFactory.h"

#include <algorithm>

namespace {
// The trailing zero ends the list that kidTags returns. The order matches the order in which
// collectKids appends typed kids.
const int32_t s_kidTags[] = {ChunkTag::FILE, ChunkTag::VERT, ChunkTag::NODE, ChunkTag::FACE,
                             ChunkTag::EDGE, ChunkTag::ANIM, ChunkTag::ID,   0};
}

NodeChunk::NodeChunk() = default;

NodeChunk::~NodeChunk() {
    // Faces let go of their vertices and edges while both still exist.
    for (FaceChunk* face = m_faces.first(); face; face = KidList<FaceChunk>::nextOf(face))
        face->detachFromVertices();
}

const int32_t* NodeChunk::kidTags() const { return s_kidTags; }

const char* NodeChunk::descriptionHelp() const {
    return "Node chunks replace the OVM mesh chunks and are more than containers of faces. A node's parent is "
           "another node, except for top-level nodes, which are kids of the root and start from an identity "
           "transform. Nodes contain vertices, edges, faces, nested nodes and possibly whole other LUM files.";
}

// Prints the 4x3 matrix as four rows of x, y, z; %#f keeps the decimal point even for whole
// numbers.
void NodeChunk::dump(MessageOutput& out) {
    for (int row = 0; row < 4; ++row)
        out.print("%#f, %#f, %#f", static_cast<double>(m_transform[row].x), static_cast<double>(m_transform[row].y),
                  static_cast<double>(m_transform[row].z));
}

// The payload is only the matrix, as layoutHelp describes; kids are not read here.
void NodeChunk::load(Loader& loader) { readMatrix(loader, m_transform); }

void NodeChunk::save(SmartSaver& saver) { writeMatrix(saver, m_transform); }

void NodeChunk::preSave(RootChunk* root) {
    // The id text is requested only for its effect on the id chunk before the generic preSave; the
    // returned string is not used.
    if (IdChunk* const id = obtainIdKid(this, m_id))
        id->idText();
    Chunk::preSave(root);
}

void NodeChunk::addKid(Chunk* kid) {
    // One edge per description; a second one stays an ordinary kid.
    auto edgePlace = kidPlace<EdgeChunk>([&](EdgeChunk* edge) {
        // A description already in the index refuses the placement, so placeKidByTag does not
        // count the edge as placed.
        if (m_edges.find(edge->desc()))
            return false;
        addTypedKid(this, kid, [&] { m_edges.insert(edge); });
        return true;
    });
    // placeKidByTag tries each container; a kid none of them takes, including a second edge with a
    // taken description, goes to the tokenized chunk's generic kids.
    if (!placeKidByTag(this, kid, m_files, m_verts, m_nodes, m_faces, edgePlace, m_anim, m_id))
        TokenizedChunk::addKid(kid);
}

void NodeChunk::removeKid(Chunk* kid) {
    if (!kid)
        return;
    // Each typed container is tried before the generic list, so a kid is removed from wherever it
    // was placed. Files are matched by type alone, and the slots by identity.
    if (auto* const file = dynamic_cast<FileChunk*>(kid))
        return removeTypedKid(this, kid, [&] { m_files.unlink(file); });
    if (kid == m_verts.get())
        return m_verts.remove(this);
    // Nodes and faces are checked against ownerList, so a node or face held in another list is not
    // unlinked from this one.
    if (auto* const node = dynamic_cast<NodeChunk*>(kid); node && node->ownerList == &m_nodes)
        return removeTypedKid(this, kid, [&] { m_nodes.remove(node); });
    if (auto* const face = dynamic_cast<FaceChunk*>(kid); face && face->ownerList == &m_faces)
        return removeTypedKid(this, kid, [&] { m_faces.remove(face); });
    if (auto* const edge = dynamic_cast<EdgeChunk*>(kid)) {
        // An edge that lost the description race at addKid is not in the index, so it falls
        // through to Chunk::removeKid.
        if (m_edges.contains(edge))
            return removeTypedKid(this, kid, [&] { m_edges.erase(edge); });
    }
    if (kid == m_anim.get())
        return m_anim.remove(this);
    if (kid == m_id.get())
        return m_id.remove(this);
    Chunk::removeKid(kid);
}

// Description order makes the kid sequence independent of the edge index's internal order.
void NodeChunk::getKids(ChunkVector& kids) const { collectKids(kids, EdgeOrder::Description); }

void NodeChunk::collectKids(ChunkVector& kids, EdgeOrder order) const {
    // Generic kids come first, then the typed kids in kidTags order. Only the main() group of
    // nested nodes and faces is listed.
    Chunk::getKids(kids);
    m_files.forEach([&](FileChunk* file) { kids.emplace_back(file); });
    m_verts.appendTo(kids);
    m_nodes.main().forEach([&](NodeChunk* node) { kids.emplace_back(node); });
    m_faces.main().forEach([&](FaceChunk* face) { kids.emplace_back(face); });
    if (order == EdgeOrder::Description) {
        for (EdgeChunk* const edge : m_edges.sorted())
            kids.emplace_back(edge);
    } else {
        for (EdgeChunk* const edge : m_edges)
            kids.emplace_back(edge);
    }
    m_anim.appendTo(kids);
    m_id.appendTo(kids);
}

// The kids are gathered into counted references first, so they stay alive while the step runs,
// even if the step changes this node's containers.
void NodeChunk::passToKids(void (Chunk::*step)()) {
    const ChunkDepthGuard guard;
    // Past the guard's depth limit the step is not passed on, which bounds the recursion through
    // nested nodes.
    if (guard.tooDeep())
        return;
    // No edge's attaching or detaching depends on another's, so the edges
    // are spared the sorting.
    ChunkVector kids;
    collectKids(kids, EdgeOrder::Any);
    for (const RefCount<Chunk>& kid : kids)
        (kid.get()->*step)();
}

// Visits the kids in the same order as getKids but without building a vector; the sort is skipped
// when there are no edges.
void NodeChunk::forEachKid(KidVisitor visit) const {
    forEachGenericKid(visit);
    m_files.forEach([&](FileChunk* file) { visit(file); });
    if (VertChunk* const verts = m_verts.get())
        visit(verts);
    m_nodes.main().forEach([&](NodeChunk* node) { visit(node); });
    m_faces.main().forEach([&](FaceChunk* face) { visit(face); });
    if (!m_edges.empty())
        for (EdgeChunk* const edge : m_edges.sorted())
            visit(edge);
    if (AnimChunk* const anim = m_anim.get())
        visit(anim);
    if (IdChunk* const id = m_id.get())
        visit(id);
}

// The caller must cast the result to the container type that matches the tag, such as
// KidSlot<VertChunk> for VERT or EdgeIndex for EDGE. An unknown tag gives null.
void* NodeChunk::kidList(int32_t tag) {
    switch (tag) {
    case ChunkTag::FILE: return &m_files;
    case ChunkTag::VERT: return &m_verts;
    case ChunkTag::NODE: return &m_nodes;
    case ChunkTag::FACE: return &m_faces;
    case ChunkTag::EDGE: return &m_edges;
    case ChunkTag::ANIM: return &m_anim;
    case ChunkTag::ID: return &m_id;
    default: return nullptr;
    }
}

void NodeChunk::attach() {
    // A nested node copies its parent node's root, so the parent must be attached first. The
    // parent's own attach does this by setting m_root before passing attach on. A top-level node
    // takes the root itself, and any other parent gives null.
    if (auto* const node = dynamic_cast<NodeChunk*>(m_parent))
        m_root = node->m_root;
    else
        m_root = dynamic_cast<RootChunk*>(m_parent);
    passToKids(&Chunk::attach);
}

void NodeChunk::detach() {
    // The root is cleared before the kids detach, the reverse of attach.
    m_root = nullptr;
    passToKids(&Chunk::detach);
}

void NodeChunk::setTransform(const Tallix::cMatrix43& transform) {
    m_transform = transform;
    // Bumping the change count is what marks the node as modified; assigning the matrix directly
    // would not do this.
    ++m_changeCount;
}

Tallix::cMatrix43 worldTransformOf(const Chunk* chunk) {
    Tallix::cMatrix43 result = Tallix::cMatrix43::identity;
    int depth = 0;
    // The walk starts at the parent, so a node's own transform is not included. It stops at the
    // first ancestor that is not a node, or after maxChunkDepth steps.
    for (const Chunk* up = chunk ? chunk->parent() : nullptr; up && depth < maxChunkDepth; up = up->parent(), ++depth) {
        const auto* const node = dynamic_cast<const NodeChunk*>(up);
        if (!node)
            break;
        // Nearest node first: for a chunk in node B inside node A, the result is identity * B * A.
        result = result * node->transform();
    }
    return result;
}

EdgeChunk* NodeChunk::findEdge(const EdgeDesc& desc) const {
    return m_edges.find(desc);
}

// No lookup is made here, unlike addKid. The edge goes into the index and is reported through
// kidAdded before its parent is set.
void NodeChunk::insertEdge(EdgeChunk* edge) {
    edge->bumpChangeCount();
    m_edges.insert(edge);
    kidAdded(edge);
    edge->setParent(this);
}

void NodeChunk::passFlags(int32_t flags) {
    const ChunkDepthGuard guard;
    if (guard.tooDeep())
        return;
    // Bit 0x01 resets every edge's choiceGeneration and adds bit 0x02. For example, 0x01 reaches
    // the faces as 0x03, and nested nodes also receive 0x03, so they reset their own edges too.
    if (flags & 0x01) {
        for (EdgeChunk* const edge : m_edges)
            edge->choiceGeneration = 0;
        flags |= 0x02;
    }
    // This walks every face in the list, not only the main() group that getKids reports.
    for (FaceChunk* face = m_faces.first(); face; face = KidList<FaceChunk>::nextOf(face))
        face->invalidate(flags);
    for (NodeChunk* node = m_nodes.first(); node; node = KidList<NodeChunk>::nextOf(node))
        node->passFlags(flags);
}

void NodeChunk::setStringAttr(StringToken name, StringToken value, bool bump) {
    TokenizedChunk::setStringAttr(name, value, bump);
    // The base setter stores the value first. A zero flag set means the attribute does not affect
    // tessellation, so nothing is passed on.
    if (const int32_t flags = tessStringFlags(ChunkTag::NODE, name))
        passFlags(flags);
}

void NodeChunk::setNumberAttr(StringToken name, float value, bool bump) {
    TokenizedChunk::setNumberAttr(name, value, bump);
    // The same rule as the string setter, using the number-attribute flag table.
    if (const int32_t flags = tessNumberFlags(ChunkTag::NODE, name))
        passFlags(flags);
}

void NodeChunk::updateBounds() {
    // The bounds start from ±9e30 sentinels. With no faces they stay that way (min above max) and
    // triangleCount stays 0.
    std::fill(std::begin(boundsMin), std::end(boundsMin), 9e30f);
    std::fill(std::begin(boundsMax), std::end(boundsMax), -9e30f);
    triangleCount = 0;
    // Only this node's own faces are counted; nested nodes keep their own bounds.
    for (FaceChunk* face = m_faces.first(); face; face = KidList<FaceChunk>::nextOf(face)) {
        const TessCache& cache = face->tessCache();
        for (int i = 0; i < 3; ++i) {
            boundsMin[i] = std::min(boundsMin[i], cache.boundsMin[i]);
            boundsMax[i] = std::max(boundsMax[i], cache.boundsMax[i]);
        }
        triangleCount += cache.triangleCount();
    }
}
