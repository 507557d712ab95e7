#pragma once

#include "scene/model/IdChunk.h"
#include "scene/model/KidList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Finds the same member as a walk of the list in order that stops at the first
// id text equal to the one sought, without walking. The walk reads every id it
// passes, which generates the empty ones; the index generates an empty id only
// when a lookup passes it, so ids nothing looks past stay empty.
template <class T>
class IdIndex {
public:
    void build(const KidList<T>& list) {
        clear();
        size_t position = 0;
        for (T* member = list.first(); member; member = KidList<T>::nextOf(member), ++position) {
            IdChunk* const id = member->idChunk();
            if (!id)
                continue;
            const Entry entry{position, member};
            if (id->heldText().empty())
                m_unnamed.push_back(entry);
            else
                m_byText.emplace(id->heldText(), entry);
        }
    }

    void clear() {
        m_byText.clear();
        m_unnamed.clear();
        m_nextUnnamed = 0;
    }

    T* find(std::string_view id) {
        const auto found = m_byText.find(std::string(id));
        const bool known = found != m_byText.end();
        const Entry match = known ? found->second : Entry{SIZE_MAX, nullptr};
        while (m_nextUnnamed < m_unnamed.size() && m_unnamed[m_nextUnnamed].position < match.position) {
            const Entry entry = m_unnamed[m_nextUnnamed++];
            const std::string& text = entry.member->idChunk()->idText();
            if (text == id)
                return entry.member;
            const auto [slot, added] = m_byText.emplace(text, entry);
            if (!added && entry.position < slot->second.position)
                slot->second = entry;
        }
        return match.member;
    }

private:
    struct Entry {
        size_t position;
        T* member;
    };
    std::unordered_map<std::string, Entry> m_byText;
    std::vector<Entry> m_unnamed;  // list order
    size_t m_nextUnnamed = 0;
};
