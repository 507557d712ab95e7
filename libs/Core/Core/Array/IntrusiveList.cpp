/*
 * Keeps an end-marker node inside the list object: m_first points at it while the list is empty,
 * the last item's next points at it, and its prev names the last item. Items carry their own
 * links, so adding and removing only rewire neighbours and never allocate. swap and clear are
 * built from remove, insertBefore and addHead.
 */
#include "Core/Array/IntrusiveList.h"

namespace Core {

void cIntrusiveList::init()
{
    // Resets the list without touching items, so on a non-empty list they keep links into it.
    m_first = &m_end;
    m_end.next = nullptr;
    m_end.prev = nullptr;
    m_count = 0;
}

void cIntrusiveList::addTail(cIntrusiveListItemBase* item)
{
    cIntrusiveLinks* const last = m_end.prev;
    item->next = &m_end;
    item->prev = last;
    // last is null only for an empty list, and then the new item also becomes m_first.
    if (last)
        last->next = item;
    m_end.prev = item;
    if (m_count == 0)
        m_first = item;
    ++m_count;
}

void cIntrusiveList::addHead(cIntrusiveListItemBase* item)
{
    item->next = m_first;
    item->prev = nullptr;
    m_first->prev = item; // for an empty list this sets the end marker's prev: last
    m_first = item;
    if (!m_end.prev)
        m_end.prev = item;
    ++m_count;
}

void cIntrusiveList::insertBefore(cIntrusiveListItemBase* position, cIntrusiveListItemBase* item)
{
    if (!position) {
        addTail(item);
        return;
    }
    if (position == m_first) {
        addHead(item);
        return;
    }
    item->prev = position->prev;
    item->next = position;
    position->prev->next = item;
    position->prev = item;
    ++m_count;
}

cIntrusiveLinks* cIntrusiveList::remove(cIntrusiveListItemBase* item)
{
    cIntrusiveLinks* const next = item->next;
    cIntrusiveLinks* const prev = item->prev;
    // Every linked item's next reaches at least the end marker, so a null next means the item is
    // not in a list and nothing changes.
    if (!next)
        return nullptr; // not linked
    if (m_first == item)
        m_first = next;
    next->prev = prev; // the end marker's prev is last
    if (prev)
        prev->next = next;
    item->next = nullptr;
    item->prev = nullptr;
    --m_count;
    return next;
}

void cIntrusiveList::swap(cIntrusiveListItemBase* a, cIntrusiveListItemBase* b)
{
    if (a == b)
        return;
    auto asPosition = [this](cIntrusiveLinks* links) {
        return links == &m_end ? nullptr : static_cast<cIntrusiveListItemBase*>(links);
    };
    // Adjacent items take their own path, because the general path would insert an item before
    // itself.
    if (a->next == b) {
        remove(b);
        insertBefore(a, b);
        return;
    }
    if (b->next == a) {
        remove(a);
        insertBefore(b, a);
        return;
    }
    // Example: for A X B Y, afterA is X and afterB is Y; moving A before Y gives X B A Y, then
    // moving B before X gives B X A Y. A null position, for a last item, adds at the tail.
    cIntrusiveListItemBase* const afterA = asPosition(a->next);
    cIntrusiveListItemBase* const afterB = asPosition(b->next);
    remove(a);
    insertBefore(afterB, a);
    remove(b);
    insertBefore(afterA, b);
}

void cIntrusiveList::clear()
{
    // Each pass removes the current head, which remove moves m_first past.
    while (m_count > 0)
        remove(static_cast<cIntrusiveListItemBase*>(m_first));
}

} // namespace Core
