#pragma once

#include "scene/model/ChunkRegistry.h"
#include "scene/model/IdChunk.h"
#include "scene/model/KidList.h"
#include "scene/model/KidSlot.h"

#include <string_view>

// The ID kid of a chunk, made when the slot is empty.
inline IdChunk* obtainIdKid(Chunk* parent, KidSlot<IdChunk>& slot) {
    if (!slot) {
        if (IdChunk* const id = newChunk<IdChunk>())
            slot.set(parent, id);
    }
    return slot.get();
}

// First member whose ID kid reads `id` (members without an ID kid skipped).
template <class T>
T* findKidById(const KidList<T>& list, std::string_view id) {
    for (T* member = list.first(); member; member = KidList<T>::nextOf(member)) {
        IdChunk* const idKid = member->idChunk();
        if (idKid && idKid->idText() == id)
            return member;
    }
    return nullptr;
}
