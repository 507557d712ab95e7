/*
 * Owns a kid list whose members are also threaded into doubly linked groups, one per GroupKey,
 * through their groupPrevious and groupNext fields. A map holds each group's first member, last
 * member and count. add appends a kid to the main list and then joins the group of its current
 * key, remove unlinks it and leaves the group, and regroup moves a kid whose key has changed. Each
 * member's currentGroup points at the key stored in the map, and std::map keeps that key at a
 * stable address until its entry is erased.
 */
#pragma once

#include "scene/model/KidList.h"
#include "scene/model/TokenizedChunk.h"

#include <map>

// A KidList whose members are also kept in groups of equal shared
// attributes (and face layout for faces). A group exists while it has members.
template <class T>
class GroupedKidList : public GroupedKidListBase {
public:
    struct Group {
        TokenizedChunk* first = nullptr;
        TokenizedChunk* last = nullptr;
        int32_t count = 0;
    };
    using GroupMap = std::map<GroupKey, Group>;

    GroupedKidList() = default;
    GroupedKidList(const GroupedKidList&) = delete;
    GroupedKidList& operator=(const GroupedKidList&) = delete;
    // Clears the back-pointers so that members kept alive elsewhere hold no pointer to this list
    // or to map keys that are about to be destroyed.
    ~GroupedKidList() {
        m_main.forEach([](T* member) {
            member->ownerList = nullptr;
            member->currentGroup = nullptr;
        });
    }

    void add(T* kid) {
        m_main.append(kid);
        kid->ownerList = this;
        joinGroup(kid, kid->groupKey());
    }

    void remove(T* kid) {
        // Keeps the kid alive through the remaining steps in case unlinking drops the last
        // reference to it.
        const RefCount<T> hold(kid);
        m_main.unlink(kid);
        kid->ownerList = nullptr;
        leaveGroup(kid);
    }

    void regroup(TokenizedChunk* kid) override {
        const GroupKey key = kid->groupKey();
        // With an unchanged key the kid stays where it is in its group, so the group's order is
        // kept.
        if (kid->currentGroup && key == *kid->currentGroup)
            return;
        leaveGroup(kid);
        joinGroup(kid, key);
    }

    const KidList<T>& main() const { return m_main; }
    const GroupMap& groups() const { return m_groups; }
    T* first() const { return m_main.first(); }
    int32_t count() const { return m_main.count(); }

    static T* nextInGroup(const T* member) { return static_cast<T*>(member->groupNext); }

private:
    void joinGroup(TokenizedChunk* kid, const GroupKey& key) {
        // try_emplace makes an empty group for a new key and otherwise returns the existing one;
        // the kid then goes at the group's tail.
        const auto entry = m_groups.try_emplace(key).first;
        Group& group = entry->second;
        kid->currentGroup = &entry->first;
        kid->groupPrevious = group.last;
        kid->groupNext = nullptr;
        if (group.last)
            group.last->groupNext = kid;
        else
            group.first = kid;
        group.last = kid;
        ++group.count;
    }

    void leaveGroup(TokenizedChunk* kid) {
        if (!kid->currentGroup)
            return;
        // The group is looked up by key value; if the key is absent, the kid's links are left
        // untouched.
        const auto found = m_groups.find(*kid->currentGroup);
        if (found == m_groups.end())
            return;
        Group& group = found->second;
        if (kid->groupPrevious)
            kid->groupPrevious->groupNext = kid->groupNext;
        else
            group.first = kid->groupNext;
        if (kid->groupNext)
            kid->groupNext->groupPrevious = kid->groupPrevious;
        else
            group.last = kid->groupPrevious;
        kid->groupPrevious = nullptr;
        kid->groupNext = nullptr;
        kid->currentGroup = nullptr;
        // Erasing the emptied group destroys its key, which is why currentGroup was cleared
        // beforehand.
        if (--group.count == 0)
            m_groups.erase(found);
    }

    KidList<T> m_main;
    GroupMap m_groups;
};
