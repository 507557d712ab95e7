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
    while (m_groups.size() > maxGroups - 1)
        m_groups.pop_front();
    m_groups.emplace_back();
}

void UndoStack::removeNewest()
{
    if (!m_groups.empty())
        m_groups.pop_back();
}
