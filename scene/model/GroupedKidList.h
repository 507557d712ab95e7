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
    ~GroupedKidList() {
        m_main.forEach([](T* member) { member->ownerList = nullptr; });
    }

    void add(T* kid) {
        m_main.append(kid);
        kid->ownerList = this;
        joinGroup(kid, kid->groupKey());
    }

    void remove(T* kid) {
        const RefCount<T> hold(kid);
        m_main.unlink(kid);
        kid->ownerList = nullptr;
        leaveGroup(kid);
    }

    void regroup(TokenizedChunk* kid) override {
        const GroupKey key = kid->groupKey();
        if (key == kid->currentGroup)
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
        Group& group = m_groups[key];
        kid->currentGroup = key;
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
        const auto found = m_groups.find(kid->currentGroup);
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
        kid->currentGroup = GroupKey();
        if (--group.count == 0)
            m_groups.erase(found);
    }

    KidList<T> m_main;
    GroupMap m_groups;
};
