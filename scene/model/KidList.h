#pragma once

#include "scene/base/RefCount.h"

#include <cstdint>

// Links a member chunk carries for the list it sits in; neighbours
// reference each other, so the list breaks the cycles when cleared.
template <class T>
struct KidLinks {
    RefCount<T> previous;
    RefCount<T> next;
};

// Intrusive list of kids of one class, in insertion order. T has a public
// member `KidLinks<T> kidLinks`.
template <class T>
class KidList {
public:
    KidList() = default;
    KidList(const KidList&) = delete;
    KidList& operator=(const KidList&) = delete;
    ~KidList() { clear(); }

    void append(T* kid) {
        if (m_last) {
            kid->kidLinks.previous = m_last;
            m_last->kidLinks.next = kid;
            m_last = kid;
        } else {
            m_last = kid;
            m_first = kid;
        }
        ++m_count;
    }

    // Links kid in front of member `before` (null appends).
    void insertBefore(T* kid, T* before) {
        if (!before) {
            append(kid);
            return;
        }
        const RefCount<T> previous = before->kidLinks.previous;
        kid->kidLinks.previous = previous;
        kid->kidLinks.next = before;
        before->kidLinks.previous = kid;
        if (previous)
            previous->kidLinks.next = kid;
        else
            m_first = kid;
        ++m_count;
    }

    void unlink(T* kid) {
        const RefCount<T> hold(kid);
        const RefCount<T> previous = kid->kidLinks.previous;
        const RefCount<T> next = kid->kidLinks.next;
        if (previous) {
            kid->kidLinks.previous = nullptr;
            previous->kidLinks.next = next;
        } else {
            m_first = next;
        }
        if (next) {
            kid->kidLinks.next = nullptr;
            next->kidLinks.previous = previous;
        } else {
            m_last = previous;
        }
        --m_count;
    }

    void clear() {
        T* member = m_first.get();
        while (member) {
            T* const next = member->kidLinks.next.get();
            member->kidLinks.previous = nullptr;
            member->kidLinks.next = nullptr;
            member = next;
        }
        m_last = nullptr;
        m_first = nullptr;
        m_count = 0;
    }

    T* first() const { return m_first.get(); }
    T* last() const { return m_last.get(); }
    int32_t count() const { return m_count; }
    bool empty() const { return m_count == 0; }

    static T* nextOf(const T* member) { return member->kidLinks.next.get(); }

    template <class Function>
    void forEach(Function function) const {
        for (T* member = first(); member; member = nextOf(member))
            function(member);
    }

private:
    RefCount<T> m_first;
    RefCount<T> m_last;
    int32_t m_count = 0;
};
