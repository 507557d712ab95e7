#pragma once

#include "vesklib/docs/Undo.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// A history of undo groups, oldest first; it never holds more than 128.
class UndoStack {
public:
    static constexpr int maxGroups = 128;
    using Group = std::vector<std::unique_ptr<Undo>>;

    // Drops the oldest groups beyond 127, then appends an empty group.
    void openGroup();
    Group& newest() { return m_groups.back(); }
    void removeNewest();
    void clear() { m_groups.clear(); }
    bool empty() const { return m_groups.empty(); }
    int groupCount() const { return static_cast<int>(m_groups.size()); }
    const Group& group(int index) const { return m_groups[static_cast<size_t>(index)]; }
    // Every record, oldest group first.
    void forEachRecord(const std::function<void(Undo&)>& visit);

private:
    std::deque<Group> m_groups;
};
