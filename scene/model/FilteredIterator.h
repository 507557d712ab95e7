#pragma once

#include "scene/model/GroupedKidList.h"
#include "scene/model/IteratorCondition.h"
#include "scene/model/KidList.h"
#include "scene/base/RefCount.h"

#include <cstddef>
#include <vector>

// Walks a KidList (or a grouped list's main list) stopping only at kids the
// condition accepts. The end is a null current kid.
template <class T>
class FilteredIterator {
public:
    FilteredIterator(T* first, const IteratorCondition& condition) : m_current(first), m_condition(&condition) {
        seek();
    }
    FilteredIterator(const KidList<T>& list, const IteratorCondition& condition)
        : FilteredIterator(list.first(), condition) {}

    void seek() {
        while (m_current && !m_condition->accepts(*m_current->stringAttributes()))
            m_current = KidList<T>::nextOf(m_current);
    }
    FilteredIterator& operator++() {
        m_current = KidList<T>::nextOf(m_current);
        seek();
        return *this;
    }
    T* get() const { return m_current; }
    T* operator->() const { return m_current; }
    explicit operator bool() const { return m_current != nullptr; }

private:
    T* m_current;
    const IteratorCondition* m_condition;
};

// At most one element: a single-kid slot's occupant when accepted.
template <class T>
class FilteredSlotIterator {
public:
    FilteredSlotIterator(T* occupant, const IteratorCondition& condition)
        : m_current(occupant && condition.accepts(*occupant->stringAttributes()) ? occupant : nullptr) {}
    FilteredSlotIterator& operator++() {
        m_current = nullptr;
        return *this;
    }
    T* get() const { return m_current; }
    T* operator->() const { return m_current; }
    explicit operator bool() const { return m_current != nullptr; }

private:
    T* m_current;
};

// Over a vector of counted kids (the TBOX kids of a MAT), in vector order.
template <class T>
class FilteredVectorIterator {
public:
    FilteredVectorIterator(const std::vector<RefCount<T>>& kids, const IteratorCondition& condition)
        : m_kids(&kids), m_condition(&condition) {
        seek();
    }
    void seek() {
        while (m_index < m_kids->size() && !m_condition->accepts(*(*m_kids)[m_index]->stringAttributes()))
            ++m_index;
    }
    FilteredVectorIterator& operator++() {
        ++m_index;
        seek();
        return *this;
    }
    T* get() const { return m_index < m_kids->size() ? (*m_kids)[m_index].get() : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    const std::vector<RefCount<T>>* m_kids;
    const IteratorCondition* m_condition;
    size_t m_index = 0;
};

// Over the groups of a grouped list; each group's shared set is tested once.
template <class T>
class FilteredGroupIterator {
public:
    using Map = typename GroupedKidList<T>::GroupMap;

    FilteredGroupIterator(const GroupedKidList<T>& list, const IteratorCondition& condition)
        : m_it(list.groups().begin()), m_end(list.groups().end()), m_condition(&condition) {
        seek();
    }
    void seek() {
        while (m_it != m_end && !m_condition->accepts(m_it->first.set->table))
            ++m_it;
    }
    FilteredGroupIterator& operator++() {
        ++m_it;
        seek();
        return *this;
    }
    explicit operator bool() const { return m_it != m_end; }
    // First member of the current group; follow GroupedKidList<T>::nextInGroup.
    T* first() const { return static_cast<T*>(m_it->second.first); }
    int32_t count() const { return m_it->second.count; }
    const GroupKey& key() const { return m_it->first; }

private:
    typename Map::const_iterator m_it;
    typename Map::const_iterator m_end;
    const IteratorCondition* m_condition;
};

// Over a node's edges, in description order. Edges may come and go on the
// way: one that left is never handed out (get() is null while the iterator
// stands on an edge that has left, until the next step), and one that came
// in ahead of the iterator is met in its place.
template <class Index>
class FilteredSetIterator {
public:
    FilteredSetIterator(const Index& index, const IteratorCondition& condition)
        : m_cursor(index), m_condition(&condition) {
        seek();
    }
    void seek() {
        while (!m_cursor.ended() &&
               !(m_cursor.current() && m_condition->accepts(*m_cursor.current()->stringAttributes())))
            m_cursor.advance();
    }
    FilteredSetIterator& operator++() {
        m_cursor.advance();
        seek();
        return *this;
    }
    auto get() const { return m_cursor.current(); }
    auto operator->() const { return get(); }
    explicit operator bool() const { return !m_cursor.ended(); }

private:
    typename Index::Cursor m_cursor;
    const IteratorCondition* m_condition;
};
