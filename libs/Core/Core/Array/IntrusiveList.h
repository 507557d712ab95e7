#pragma once
// Doubly linked list whose links live inside the items. The list does not own
// its items.

namespace Core {

struct cIntrusiveLinks {
    cIntrusiveLinks* next = nullptr; // following item, or the list's end marker
    cIntrusiveLinks* prev = nullptr; // preceding item, or null for the first
};

class cIntrusiveListItemBase : public cIntrusiveLinks {
public:
    cIntrusiveListItemBase() = default;
    virtual ~cIntrusiveListItemBase() = default;
    cIntrusiveListItemBase(const cIntrusiveListItemBase&) : cIntrusiveLinks() {}
    cIntrusiveListItemBase& operator=(const cIntrusiveListItemBase&) { return *this; }

    bool isLinked() const { return next != nullptr; }
    // The following and preceding items, null at either end.
    cIntrusiveListItemBase* nextItem() const
    {
        return (next && next->next) ? static_cast<cIntrusiveListItemBase*>(next) : nullptr;
    }
    cIntrusiveListItemBase* prevItem() const { return static_cast<cIntrusiveListItemBase*>(prev); }
};

template <class T>
class cIntrusiveListItem : public cIntrusiveListItemBase {
public:
    T* nextItem() const { return static_cast<T*>(cIntrusiveListItemBase::nextItem()); }
    T* prevItem() const { return static_cast<T*>(cIntrusiveListItemBase::prevItem()); }
};

class cIntrusiveList {
public:
    cIntrusiveList() { init(); }
    cIntrusiveList(const cIntrusiveList&) = delete;
    cIntrusiveList& operator=(const cIntrusiveList&) = delete;

    void init();
    void addTail(cIntrusiveListItemBase* item);
    void addHead(cIntrusiveListItemBase* item);
    // A null position adds at the tail.
    void insertBefore(cIntrusiveListItemBase* position, cIntrusiveListItemBase* item);
    // Returns the item's former next link (the end marker for the last item).
    cIntrusiveLinks* remove(cIntrusiveListItemBase* item);
    void swap(cIntrusiveListItemBase* a, cIntrusiveListItemBase* b);
    // Unlinks every item; items are not destroyed.
    void clear();

    int count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // Walking from first() until endMarker() visits every item.
    cIntrusiveLinks* first() const { return m_first; }
    const cIntrusiveLinks* endMarker() const { return &m_end; }
    cIntrusiveListItemBase* head() const { return m_count ? static_cast<cIntrusiveListItemBase*>(m_first) : nullptr; }
    cIntrusiveListItemBase* tail() const { return static_cast<cIntrusiveListItemBase*>(m_end.prev); }
    template <class T>
    T* headItem() const { return static_cast<T*>(head()); }
    template <class T>
    T* tailItem() const { return static_cast<T*>(tail()); }

private:
    cIntrusiveLinks* m_first;
    // Item-shaped end node: its next is always null, its prev is the last item.
    cIntrusiveLinks m_end;
    int m_count;
};

} // namespace Core
