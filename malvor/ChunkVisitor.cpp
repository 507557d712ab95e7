/*
 * Calls a handler on every chunk of one type in a scene tree, filtered by three conditions.
 * chunkVisitor checks each known tag against the ChunkVisitType and runs a Visit for each match.
 * The Visit knows where chunks of that tag live: on the root, under materials, faces or tools, or
 * on NODEs at any depth. The kid condition tests each chunk handed to the handler, the parent
 * condition tests its container, and the path condition limits which NODEs and TOOLs are walked
 * into. Kids are collected into counted references before handlers run, so a handler may remove
 * chunks during the visit.
 */
#include "malvor/ChunkVisitor.h"

#include "Core/Debug.h"
#include "scene/AnimChunk.h"
#include "scene/ChunkTag.h"
#include "scene/EdgeChunk.h"
#include "scene/FaceChunk.h"
#include "scene/FileChunk.h"
#include "scene/GarbChunk.h"
#include "scene/IdChunk.h"
#include "scene/KidSlot.h"
#include "scene/LogChunk.h"
#include "scene/MatChunk.h"
#include "scene/NodeChunk.h"
#include "scene/RootChunk.h"
#include "scene/TBoxChunk.h"
#include "scene/TexChunk.h"
#include "scene/ToolChunk.h"
#include "scene/VertChunk.h"

#include <vector>

// A type that never matched a tag is reported when it is destroyed, unless check has already
// reported it.
ChunkVisitType::~ChunkVisitType() {
    check();
}

// Matches by tag name and records the match, so check and the destructor stay quiet.
bool ChunkVisitType::is(int32_t tag) {
    if (chunkTagName(tag) != typeName)
        return false;
    recognised = true;
    return true;
}

bool ChunkVisitType::check() {
    if (recognised)
        return true;
    Core::debugPrintf("chunkVisitor does not recognise ChunkVisitType '%s'\n", typeName.c_str());
    // Marked as recognised after reporting, so the same type is reported at most once.
    recognised = true;
    return false;
}

namespace {

bool accepted(const Chunk* chunk, const IteratorCondition& condition) {
    // A null chunk is never accepted, so single can be given a null pointer and calls nothing.
    return chunk && condition.accepts(*chunk->stringAttributes());
}

// The accepted kids of one container, taken before any handler runs, so a
// handler may remove the chunk it is given without disturbing the walk.
template <class T>
std::vector<RefCount<T>> acceptedKids(const KidList<T>& list, const IteratorCondition& condition) {
    std::vector<RefCount<T>> kids;
    for (T* kid = list.first(); kid; kid = KidList<T>::nextOf(kid))
        if (accepted(kid, condition))
            kids.emplace_back(kid);
    return kids;
}

// Only the main group of a grouped list is visited.
template <class T>
std::vector<RefCount<T>> acceptedKids(const GroupedKidList<T>& list, const IteratorCondition& condition) {
    return acceptedKids(list.main(), condition);
}

template <class T>
std::vector<RefCount<T>> acceptedKids(const std::vector<RefCount<T>>& vector,
                                      const IteratorCondition& condition) {
    std::vector<RefCount<T>> kids;
    for (const RefCount<T>& kid : vector)
        if (accepted(kid.get(), condition))
            kids.push_back(kid);
    return kids;
}

std::vector<RefCount<EdgeChunk>> acceptedKids(const EdgeSet& edges, const IteratorCondition& condition) {
    std::vector<RefCount<EdgeChunk>> kids;
    for (const RefCount<EdgeChunk>& edge : edges)
        if (accepted(edge.get(), condition))
            kids.push_back(edge);
    return kids;
}

class Visit {
public:
    // The conditions are held by reference, so the VisitConditions must outlive the Visit, and its
    // three condition pointers must not be null.
    Visit(RootChunk* root, const ChunkHandler& handler, const VisitConditions& conditions)
        : m_root(root), m_handler(handler), m_kid(*conditions.kidCondition),
          m_parent(*conditions.parentCondition), m_path(*conditions.pathCondition) {}

    void run(int32_t tag);

private:
    void call(Chunk* chunk) {
        // The reference keeps the chunk alive while the handler runs, even if the handler removes
        // it from the tree.
        const RefCount<Chunk> hold(chunk);
        m_handler.function(m_handler.user, chunk);
    }

    void single(Chunk* chunk) {
        if (accepted(chunk, m_kid))
            call(chunk);
    }

    template <class Container>
    void kids(const Container& container) {
        for (const auto& kid : acceptedKids(container, m_kid))
            call(kid.get());
    }

    // The ID kids of the holders in a container that pass the parent test.
    template <class Container>
    void idsOf(const Container& container) {
        for (const auto& holder : acceptedKids(container, m_parent))
            single(holder->idChunk());
    }

    // Depth first and pre-order over the NODEs the path condition lets
    // through; the step sees each walked NODE before its kids are taken.
    template <class Step>
    void walkNodes(Step step) {
        // An explicit stack replaces recursion: each level is a snapshot of accepted kids, and its
        // position is the next one to visit. With top NODEs A and B, and C under A, the steps run
        // on A, C, B.
        std::vector<std::vector<RefCount<NodeChunk>>> levels;
        std::vector<size_t> positions;
        levels.push_back(acceptedKids(m_root->nodes(), m_path));
        positions.push_back(0);
        while (!levels.empty()) {
            if (positions.back() >= levels.back().size()) {
                levels.pop_back();
                positions.pop_back();
                continue;
            }
            const RefCount<NodeChunk> node = levels.back()[positions.back()++];
            // The NODE's kids are collected only after the step returns, so the walk sees any kids
            // the step added or removed.
            step(node.get());
            levels.push_back(acceptedKids(node->nodes(), m_path));
            positions.push_back(0);
        }
    }

    template <class Step>
    void walkTools(Step step) {
        // The same walk runs over TOOLs, starting from the root's tools.
        std::vector<std::vector<RefCount<ToolChunk>>> levels;
        std::vector<size_t> positions;
        levels.push_back(acceptedKids(m_root->tools(), m_path));
        positions.push_back(0);
        while (!levels.empty()) {
            if (positions.back() >= levels.back().size()) {
                levels.pop_back();
                positions.pop_back();
                continue;
            }
            const RefCount<ToolChunk> tool = levels.back()[positions.back()++];
            step(tool.get());
            levels.push_back(acceptedKids(tool->tools(), m_path));
            positions.push_back(0);
        }
    }

    // Kids that stand on NODEs, for every walked NODE that passes the parent test.
    template <class Kids>
    void onWalkedNodes(Kids kidsOfNode) {
        walkNodes([&](NodeChunk* node) {
            // The parent test decides only whether this NODE's kids are handled. The path test
            // alone decides the walk, so a NODE that fails the parent test still has its
            // descendants visited.
            if (accepted(node, m_parent))
                kidsOfNode(node);
        });
    }

    LogChunk* logOf(RootChunk* root) {
        // The LOG kid is reached through the root's generic kid list; with no slot the result is
        // null and nothing is called.
        const auto* const slot = static_cast<const KidSlot<LogChunk>*>(root->kidList(ChunkTag::LOG));
        return slot ? slot->get() : nullptr;
    }

    RootChunk* m_root;
    const ChunkHandler& m_handler;
    const IteratorCondition& m_kid;
    const IteratorCondition& m_parent;
    const IteratorCondition& m_path;
};

void Visit::run(int32_t tag) {
    switch (tag) {
    case ChunkTag::ROOT:
        // The root itself is tested only by the kid condition.
        single(m_root);
        return;
    case ChunkTag::LOG:
        single(logOf(m_root));
        return;
    case ChunkTag::MAT:
        kids(m_root->materials());
        return;
    case ChunkTag::TEX:
        kids(m_root->textures());
        return;
    case ChunkTag::TBOX:
        // Texture boxes are handled for each material that passes the parent test.
        for (const auto& material : acceptedKids(m_root->materials(), m_parent))
            kids(material->textureBoxes());
        return;
    case ChunkTag::FILE:
        // Top-level FILEs come straight from the root. Nested ones come through each walked NODE
        // that passes the parent test.
        kids(m_root->files());
        onWalkedNodes([&](NodeChunk* node) { kids(node->files()); });
        return;
    case ChunkTag::NODE:
        // Top-level NODEs come from the root and every nested NODE from its walked parent, so each
        // NODE is handed over once.
        kids(m_root->nodes());
        onWalkedNodes([&](NodeChunk* node) { kids(node->nodes()); });
        return;
    case ChunkTag::FACE:
        onWalkedNodes([&](NodeChunk* node) { kids(node->faces()); });
        return;
    case ChunkTag::EDGE:
        onWalkedNodes([&](NodeChunk* node) { kids(node->edges()); });
        return;
    case ChunkTag::VERT:
        onWalkedNodes([&](NodeChunk* node) { single(node->vertices()); });
        return;
    case ChunkTag::ANIM:
        onWalkedNodes([&](NodeChunk* node) { single(node->anim()); });
        return;
    case ChunkTag::GARB:
        // GARBs hang from faces, so every walked NODE is searched and the parent test applies to
        // each face instead of the NODE.
        walkNodes([&](NodeChunk* node) {
            for (const auto& face : acceptedKids(node->faces(), m_parent))
                kids(face->garbs());
        });
        return;
    case ChunkTag::TOOL:
        // TOOLs nest like NODEs: the root's tools come first, then the kids of each walked tool
        // that passes the parent test.
        kids(m_root->tools());
        walkTools([&](ToolChunk* tool) {
            if (accepted(tool, m_parent))
                kids(tool->tools());
        });
        return;
    case ChunkTag::ID:
        // ID chunks are sought in a fixed order: the root's own, then those of materials,
        // textures, faces of every walked NODE, root and nested files, and root and nested NODEs.
        // The parent test applies to the chunk that holds the ID.
        single(m_root->idChunk());
        idsOf(m_root->materials());
        idsOf(m_root->textures());
        walkNodes([&](NodeChunk* node) { idsOf(node->faces()); });
        idsOf(m_root->files());
        walkNodes([&](NodeChunk* node) { idsOf(node->files()); });
        idsOf(m_root->nodes());
        walkNodes([&](NodeChunk* node) { idsOf(node->nodes()); });
        return;
    // Tags without a case hand nothing to the handler.
    default:
        return;
    }
}

}  // namespace

void chunkVisitor(RootChunk* root, const ChunkHandler& handler, ChunkVisitType& type,
                  const VisitConditions& conditions) {
    // Lists every tag Visit::run knows. A type whose name matches none of them is never marked
    // recognised and is reported by check.
    static const int32_t tags[] = {ChunkTag::ANIM, ChunkTag::EDGE, ChunkTag::FACE, ChunkTag::FILE,
                                   ChunkTag::GARB, ChunkTag::ID,   ChunkTag::LOG,  ChunkTag::MAT,
                                   ChunkTag::NODE, ChunkTag::ROOT, ChunkTag::TBOX, ChunkTag::TEX,
                                   ChunkTag::TOOL, ChunkTag::VERT};
    for (const int32_t tag : tags) {
        // is runs before the null test, so a known type is marked recognised even when there is no
        // root.
        if (!type.is(tag) || !root)
            continue;
        // A fresh Visit binds the handler and conditions for each matching tag.
        Visit(root, handler, conditions).run(tag);
    }
}
