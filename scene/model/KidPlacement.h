#pragma once

#include "scene/model/Chunk.h"
#include "scene/model/GroupedKidList.h"
#include "scene/model/KidList.h"
#include "scene/model/KidSlot.h"

#include <cstdint>
#include <type_traits>
#include <utility>

// How a holder's addKid puts a kid of one of its kid tags in its place: the
// kid's tag names the one place that may take it, and a cast confirms the
// kid's class (a subclass of the kid class keeps its tag).

// A place with a rule of its own: put(T*) places the kid and tells whether
// it did.
template <class T, class Put>
struct KidPlace {
    Put put;
};

template <class T, class Put>
KidPlace<T, Put> kidPlace(Put put) {
    return KidPlace<T, Put>{std::move(put)};
}

namespace kidplacement {

template <class Place>
struct KidOf;
template <class T>
struct KidOf<KidList<T>> {
    using Kid = T;
};
template <class T>
struct KidOf<GroupedKidList<T>> {
    using Kid = T;
};
template <class T>
struct KidOf<KidSlot<T>> {
    using Kid = T;
};
template <class T, class Put>
struct KidOf<KidPlace<T, Put>> {
    using Kid = T;
};

template <class T>
bool put(Chunk* parent, KidList<T>& list, T* kid) {
    addTypedKid(parent, kid, [&] { list.append(kid); });
    return true;
}

template <class T>
bool put(Chunk* parent, GroupedKidList<T>& list, T* kid) {
    addTypedKid(parent, kid, [&] { list.add(kid); });
    return true;
}

template <class T>
bool put(Chunk* parent, KidSlot<T>& slot, T* kid) {
    slot.set(parent, kid);
    return true;
}

template <class T, class Put>
bool put(Chunk*, KidPlace<T, Put>& place, T* kid) {
    return place.put(kid);
}

}  // namespace kidplacement

// Puts the kid in the place, among the given ones, whose kid class has the
// kid's tag; false, having done nothing, when none takes it.
template <class... Places>
bool placeKidByTag(Chunk* parent, Chunk* kid, Places&&... places) {
    if (!kid)
        return false;
    const int32_t tag = kid->tag();
    const auto tryPlace = [&](auto& place) {
        using Kid = typename kidplacement::KidOf<std::remove_cvref_t<decltype(place)>>::Kid;
        if (tag != Kid::chunkTag)
            return false;
        Kid* const typed = dynamic_cast<Kid*>(kid);
        return typed && kidplacement::put(parent, place, typed);
    };
    return (tryPlace(places) || ...);
}
