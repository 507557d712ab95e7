#pragma once
// A named tree node: an item of its parent's kid list, with its own kid list.
#include "Core/Array/IntrusiveList.h"
#include "Core/Utf8.h"

namespace Core {

template <class S>
class cCustomStringPathNode : public cIntrusiveListItem<cCustomStringPathNode<S>> {
public:
    using Node = cCustomStringPathNode<S>;

    explicit cCustomStringPathNode(const char* name) : m_name(name) {}
    // Unlinks from the parent; kids are the derived class's to delete.
    ~cCustomStringPathNode() override
    {
        if (m_parent)
            m_parent->m_kids.remove(this);
        while (Node* kid = firstKid())
            removeKid(kid);
    }
    cCustomStringPathNode(const cCustomStringPathNode&) = delete;
    cCustomStringPathNode& operator=(const cCustomStringPathNode&) = delete;

    const S& name() const { return m_name; }
    S& name() { return m_name; }
    Node* parent() const { return m_parent; }
    cIntrusiveList& kids() { return m_kids; }
    const cIntrusiveList& kids() const { return m_kids; }
    Node* firstKid() const { return m_kids.template headItem<Node>(); }
    Node* nextSibling() const { return this->nextItem(); }

    // Appends the kid (unlinking it from any earlier parent).
    void addKid(Node* kid)
    {
        if (kid->m_parent)
            kid->m_parent->removeKid(kid);
        m_kids.addTail(kid);
        kid->m_parent = this;
    }
    void removeKid(Node* kid)
    {
        if (kid->m_parent != this)
            return;
        m_kids.remove(kid);
        kid->m_parent = nullptr;
    }
    // Case-insensitive UTF-8 match of the name.
    Node* findKid(const char* name) const
    {
        for (Node* kid = firstKid(); kid; kid = kid->nextSibling())
            if (utf8CompareNoCase(kid->m_name.text(), name) == 0)
                return kid;
        return nullptr;
    }

private:
    S m_name;
    Node* m_parent = nullptr;
    cIntrusiveList m_kids;
};

} // namespace Core
