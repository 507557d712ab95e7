#pragma once

#include "scene/model/Chunk.h"

// A single-kid slot (ID, LOG, ANIM, VERT kids).
template <class T>
class KidSlot {
public:
    T* get() const { return m_kid.get(); }
    explicit operator bool() const { return m_kid.get() != nullptr; }

    // Takes the new kid, releases the previous occupant, then announces it.
    void set(Chunk* parent, T* kid) {
        addTypedKid(parent, kid, [&] { m_kid = kid; });
    }
    void remove(Chunk* parent) {
        T* const kid = m_kid.get();
        if (!kid)
            return;
        removeTypedKid(parent, kid, [&] { m_kid = nullptr; });
    }
    void appendTo(ChunkVector& kids) const {
        if (m_kid)
            kids.emplace_back(m_kid.get());
    }

private:
    RefCount<T> m_kid;
};
