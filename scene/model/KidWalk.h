#pragma once

#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/FileChunk.h"
#include "scene/model/IdChunk.h"
#include "scene/model/IteratorCondition.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/model/RootChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/chunks/ToolChunk.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

class AnimChunk;
class GarbChunk;
class LogChunk;
class VertChunk;

// Handler kinds. Whatever a handler returns is ignored.

// A method of some object, called with the visited chunk.
template <class Object, class Method>
struct BoundMethod {
    Method method;
    Object* object;

    template <class T>
    void operator()(T* chunk) const {
        (object->*method)(chunk);
    }
};

template <class Object, class Method>
BoundMethod<Object, Method> bindMethod(Object* object, Method method) {
    return BoundMethod<Object, Method>{method, object};
}

// A function called with the chunk, a user pointer and an extra value.
template <class T>
struct BoundCallback {
    void (*function)(T* chunk, void* userData, intptr_t extra);
    void* userData;
    intptr_t extra;

    void operator()(T* chunk) const { function(chunk, userData, extra); }
};

// Where a holder keeps its kids of one class.
template <class Holder, class T>
struct KidForm;

#define VESK_KID_FORM(Holder, Kid, ContainerType) \
    template <>                                   \
    struct KidForm<Holder, Kid> {                 \
        using Container = ContainerType;          \
    };

VESK_KID_FORM(RootChunk, FileChunk, KidList<FileChunk>)
VESK_KID_FORM(RootChunk, NodeChunk, GroupedKidList<NodeChunk>)
VESK_KID_FORM(RootChunk, MatChunk, GroupedKidList<MatChunk>)
VESK_KID_FORM(RootChunk, TexChunk, GroupedKidList<TexChunk>)
VESK_KID_FORM(RootChunk, ToolChunk, KidList<ToolChunk>)
VESK_KID_FORM(RootChunk, LogChunk, KidSlot<LogChunk>)
VESK_KID_FORM(RootChunk, IdChunk, KidSlot<IdChunk>)
VESK_KID_FORM(NodeChunk, FileChunk, KidList<FileChunk>)
VESK_KID_FORM(NodeChunk, NodeChunk, GroupedKidList<NodeChunk>)
VESK_KID_FORM(NodeChunk, FaceChunk, GroupedKidList<FaceChunk>)
VESK_KID_FORM(NodeChunk, EdgeChunk, EdgeIndex)
VESK_KID_FORM(NodeChunk, VertChunk, KidSlot<VertChunk>)
VESK_KID_FORM(NodeChunk, AnimChunk, KidSlot<AnimChunk>)
VESK_KID_FORM(NodeChunk, IdChunk, KidSlot<IdChunk>)
VESK_KID_FORM(FaceChunk, GarbChunk, KidList<GarbChunk>)
VESK_KID_FORM(FaceChunk, IdChunk, KidSlot<IdChunk>)
VESK_KID_FORM(MatChunk, TBoxChunk, std::vector<RefCount<TBoxChunk>>)
VESK_KID_FORM(MatChunk, IdChunk, KidSlot<IdChunk>)
VESK_KID_FORM(TexChunk, IdChunk, KidSlot<IdChunk>)
VESK_KID_FORM(FileChunk, IdChunk, KidSlot<IdChunk>)
VESK_KID_FORM(ToolChunk, ToolChunk, KidList<ToolChunk>)

#undef VESK_KID_FORM

namespace kidwalk {

template <class T>
bool passes(const T* kid, const IteratorCondition& condition) {
    return condition.accepts(*kid->stringAttributes());
}

// List form: the next accepted kid is chosen before the handler runs.
template <class T, class Handler>
void walk(const KidList<T>& list, Handler& handler, const IteratorCondition& condition) {
    RefCount<T> current(list.first());
    while (current && !passes(current.get(), condition))
        current = KidList<T>::nextOf(current.get());
    while (current) {
        RefCount<T> next(KidList<T>::nextOf(current.get()));
        while (next && !passes(next.get(), condition))
            next = KidList<T>::nextOf(next.get());
        handler(current.get());
        current = next;
    }
}

template <class T, class Handler>
void walk(const GroupedKidList<T>& list, Handler& handler, const IteratorCondition& condition) {
    walk(list.main(), handler, condition);
}

template <class T, class Handler>
void walk(const KidSlot<T>& slot, Handler& handler, const IteratorCondition& condition) {
    const RefCount<T> kid(slot.get());
    if (kid && passes(kid.get(), condition))
        handler(kid.get());
}

// Vector form: the next TBOX itself is held across the call, not its place.
template <class T, class Handler>
void walk(const std::vector<RefCount<T>>& kids, Handler& handler, const IteratorCondition& condition) {
    const auto acceptedFrom = [&](size_t from) -> RefCount<T> {
        for (size_t i = from; i < kids.size(); ++i)
            if (passes(kids[i].get(), condition))
                return kids[i];
        return RefCount<T>();
    };
    RefCount<T> current = acceptedFrom(0);
    while (current) {
        const auto at = std::find(kids.begin(), kids.end(), current);
        RefCount<T> next = acceptedFrom(at == kids.end() ? kids.size() : static_cast<size_t>(at - kids.begin()) + 1);
        handler(current.get());
        current = next;
    }
}

// Index form: a node's edges in description order. The next accepted edge
// is chosen before the handler runs; after the handler the walk goes on from
// that edge if it is still in the node, meeting the edges that came in
// beyond it meanwhile and none that left.
template <class Handler>
void walk(const EdgeIndex& edges, Handler& handler, const IteratorCondition& condition) {
    EdgeIndex::Cursor cursor(edges);
    const auto acceptedNext = [&] {
        EdgeChunk* edge = cursor.advance();
        while (edge && !passes(edge, condition))
            edge = cursor.advance();
        return edge;
    };
    RefCount<EdgeChunk> current(acceptedNext());
    while (current) {
        RefCount<EdgeChunk> next(acceptedNext());
        handler(current.get());
        if (!next || cursor.ended() || !edges.contains(next.get()))
            return;
        current = std::move(next);
    }
}

}  // namespace kidwalk

// Calls the handler with every kid of class T of the holder that the condition accepts.
template <class T, class Holder, class Handler>
void forEachKid(Holder* holder, Handler&& handler, const IteratorCondition& condition) {
    using Container = typename KidForm<Holder, T>::Container;
    if (!holder)
        return;
    const auto* const container = static_cast<const Container*>(holder->kidList(T::chunkTag));
    if (container)
        kidwalk::walk(*container, handler, condition);
}
