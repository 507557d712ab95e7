#pragma once

#include "scene/chunks/AnimChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/model/KidWalk.h"
#include "scene/chunks/LogChunk.h"
#include "scene/chunks/VertChunk.h"

#include <string>
#include <type_traits>

// The type word of a visit, matched against the visitable tag names.
class ChunkVisitType {
public:
    explicit ChunkVisitType(std::string name) : typeName(std::move(name)) {}
    ~ChunkVisitType();
    ChunkVisitType(const ChunkVisitType&) = delete;
    ChunkVisitType& operator=(const ChunkVisitType&) = delete;

    // True (and recognised) when the word is the tag's text exactly.
    bool is(int32_t tag);
    // False after reporting an unrecognised word (reported once).
    bool check();

    std::string typeName;
    bool recognised = false;

private:
    void report();
};

// Removes a visited chunk from its holder; a chunk without a parent (the root) is skipped.
bool removeChunkFromParent(Chunk* chunk);

namespace chunkvisit {

template <class Step>
void walkNode(NodeChunk* node, Step& step, const VisitConditions& conditions) {
    step(node);
    forEachKid<NodeChunk>(node, [&](NodeChunk* kid) { walkNode(kid, step, conditions); }, *conditions.pathCondition);
}

template <class Step>
void walkTool(ToolChunk* tool, Step& step, const VisitConditions& conditions) {
    step(tool);
    forEachKid<ToolChunk>(tool, [&](ToolChunk* kid) { walkTool(kid, step, conditions); }, *conditions.pathCondition);
}

// Kids of class Kid of each accepted holder of class Holder under `owner`.
template <class Holder, class Kid, class Owner, class Handler>
void kidsOfHolders(Owner* owner, Handler& handler, const VisitConditions& conditions) {
    forEachKid<Holder>(owner, [&](Holder* holder) { forEachKid<Kid>(holder, handler, *conditions.kidCondition); },
                       *conditions.parentCondition);
}

inline bool passes(const Chunk* chunk, const IteratorCondition* condition) {
    return condition->accepts(*chunk->stringAttributes());
}

}  // namespace chunkvisit

// Depth-first, pre-order over the NODEs that pass the path condition.
template <class Step>
void visitNodeTree(RootChunk* root, Step&& step, const VisitConditions& conditions) {
    if (!root)
        return;
    forEachKid<NodeChunk>(root, [&](NodeChunk* node) { chunkvisit::walkNode(node, step, conditions); },
                          *conditions.pathCondition);
}

template <class Step>
void visitToolTree(RootChunk* root, Step&& step, const VisitConditions& conditions) {
    if (!root)
        return;
    forEachKid<ToolChunk>(root, [&](ToolChunk* tool) { chunkvisit::walkTool(tool, step, conditions); },
                          *conditions.pathCondition);
}

// Calls the handler with every chunk of class T in the tree that the conditions let through.
template <class T, class Handler>
void visitChunks(RootChunk* root, Handler&& handler, const VisitConditions& conditions) {
    using namespace chunkvisit;
    if (!root)
        return;
    const IteratorCondition& kid = *conditions.kidCondition;
    const IteratorCondition* const parent = conditions.parentCondition;
    const auto atPassingNodes = [&](auto&& step) {
        visitNodeTree(root, [&](NodeChunk* node) {
            if (passes(node, parent))
                step(node);
        }, conditions);
    };
    if constexpr (std::is_same_v<T, AnimChunk> || std::is_same_v<T, VertChunk> || std::is_same_v<T, EdgeChunk> ||
                  std::is_same_v<T, FaceChunk>) {
        atPassingNodes([&](NodeChunk* node) { forEachKid<T>(node, handler, kid); });
    } else if constexpr (std::is_same_v<T, FileChunk> || std::is_same_v<T, NodeChunk>) {
        forEachKid<T>(root, handler, kid);
        atPassingNodes([&](NodeChunk* node) { forEachKid<T>(node, handler, kid); });
    } else if constexpr (std::is_same_v<T, GarbChunk>) {
        visitNodeTree(root, [&](NodeChunk* node) { kidsOfHolders<FaceChunk, GarbChunk>(node, handler, conditions); },
                      conditions);
    } else if constexpr (std::is_same_v<T, IdChunk>) {
        forEachKid<IdChunk>(root, handler, kid);
        kidsOfHolders<MatChunk, IdChunk>(root, handler, conditions);
        kidsOfHolders<TexChunk, IdChunk>(root, handler, conditions);
        visitNodeTree(root, [&](NodeChunk* node) { kidsOfHolders<FaceChunk, IdChunk>(node, handler, conditions); },
                      conditions);
        kidsOfHolders<FileChunk, IdChunk>(root, handler, conditions);
        visitNodeTree(root, [&](NodeChunk* node) { kidsOfHolders<FileChunk, IdChunk>(node, handler, conditions); },
                      conditions);
        kidsOfHolders<NodeChunk, IdChunk>(root, handler, conditions);
        visitNodeTree(root, [&](NodeChunk* node) { kidsOfHolders<NodeChunk, IdChunk>(node, handler, conditions); },
                      conditions);
    } else if constexpr (std::is_same_v<T, LogChunk> || std::is_same_v<T, MatChunk> || std::is_same_v<T, TexChunk>) {
        forEachKid<T>(root, handler, kid);
    } else if constexpr (std::is_same_v<T, RootChunk>) {
        if (passes(root, &kid))
            handler(root);
    } else if constexpr (std::is_same_v<T, TBoxChunk>) {
        kidsOfHolders<MatChunk, TBoxChunk>(root, handler, conditions);
    } else if constexpr (std::is_same_v<T, ToolChunk>) {
        forEachKid<ToolChunk>(root, handler, kid);
        visitToolTree(root, [&](ToolChunk* tool) {
            if (passes(tool, parent))
                forEachKid<ToolChunk>(tool, handler, kid);
        }, conditions);
    } else {
        static_assert(std::is_same_v<T, void>, "not a visitable chunk class");
    }
}

// Reports a visit without a tree to walk; true when there is one.
bool visitRootGiven(const RootChunk* root, ChunkVisitType& type);

// Runs the visit of the class whose tag text the type word is.
template <class Handler>
void chunkVisitor(RootChunk* root, Handler&& handler, ChunkVisitType& type, const VisitConditions& conditions) {
    // Without a root the word is still checked, but nothing is visited.
    visitRootGiven(root, type);
    if (type.is(ChunkTag::ANIM))
        visitChunks<AnimChunk>(root, handler, conditions);
    if (type.is(ChunkTag::EDGE))
        visitChunks<EdgeChunk>(root, handler, conditions);
    if (type.is(ChunkTag::FACE))
        visitChunks<FaceChunk>(root, handler, conditions);
    if (type.is(ChunkTag::FILE))
        visitChunks<FileChunk>(root, handler, conditions);
    if (type.is(ChunkTag::GARB))
        visitChunks<GarbChunk>(root, handler, conditions);
    if (type.is(ChunkTag::ID))
        visitChunks<IdChunk>(root, handler, conditions);
    if (type.is(ChunkTag::LOG))
        visitChunks<LogChunk>(root, handler, conditions);
    if (type.is(ChunkTag::MAT))
        visitChunks<MatChunk>(root, handler, conditions);
    if (type.is(ChunkTag::NODE))
        visitChunks<NodeChunk>(root, handler, conditions);
    if (type.is(ChunkTag::ROOT))
        visitChunks<RootChunk>(root, handler, conditions);
    if (type.is(ChunkTag::TBOX))
        visitChunks<TBoxChunk>(root, handler, conditions);
    if (type.is(ChunkTag::TEX))
        visitChunks<TexChunk>(root, handler, conditions);
    if (type.is(ChunkTag::TOOL))
        visitChunks<ToolChunk>(root, handler, conditions);
    if (type.is(ChunkTag::VERT))
        visitChunks<VertChunk>(root, handler, conditions);
}

// The form script commands use: one of their own methods bound to themselves.
template <class Object, class Method>
void chunkVisitor(RootChunk* root, Object* object, Method method, ChunkVisitType& type,
                  const VisitConditions& conditions) {
    const BoundMethod<Object, Method> handler{method, object};
    chunkVisitor(root, handler, type, conditions);
}
