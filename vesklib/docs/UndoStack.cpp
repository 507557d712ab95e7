/*
 * Default merge and emptiness answers for undo records, and the group handling of the bounded
 * history.
 */
#include "vesklib/docs/UndoStack.h"

bool Undo::merge(Undo*)
{
    return false;
}

bool Undo::isEmpty() const
{
    return false;
}

void UndoStack::openGroup()
{
    // Makes room first, so the appended group makes at most 128; with 128 held, the oldest is
    // dropped.
    while (m_groups.size() > maxGroups - 1)
        m_groups.pop_front();
    m_groups.emplace_back();
}

void UndoStack::forEachRecord(const std::function<void(Undo&)>& visit)
{
    for (Group& group : m_groups)
        for (const std::unique_ptr<Undo>& record : group)
            visit(*record);
}

void UndoStack::removeNewest()
{
    if (!m_groups.empty())
        m_groups.pop_back();
}
