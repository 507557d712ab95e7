/*
 * Tests Core containers and helpers with GoogleTest: cArray sizing and moves, cIntrusiveList
 * linking, cSingleton lifetime, and kid lookup by name in cCustomStringPathNode. Counted tracks
 * live objects through a static counter, so the array test can see when elements are built and
 * destroyed. walk reads an intrusive list forwards and backwards and checks both against count, so
 * each list check also covers the back links.
 */
#include "Core/Array/Array.h"
#include "Core/Array/IntrusiveList.h"
#include "Core/Rampart/PathNode.h"
#include "Core/Rampart/RefString.h"
#include "Core/Rampart/Singleton.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
    int value = 7;
};

TEST(CoreArray, SetSizeKeepsOrReplacesTheBlock)
{
    {
        Core::cArray<Counted> array(4);
        EXPECT_EQ(array.count(), 4);
        EXPECT_EQ(Counted::alive, 4);
        Counted* const block = array.items();
        // Per these checks, growing with false keeps the block and the count.
        array.setSize(8, false);
        EXPECT_EQ(array.count(), 4);
        EXPECT_EQ(array.items(), block);
        array[0].value = 1;
        // Growing with true gives 8 live elements and resets element 0 to its default 7, so its
        // old value is not kept.
        array.setSize(8, true);
        EXPECT_EQ(array.count(), 8);
        EXPECT_EQ(Counted::alive, 8);
        EXPECT_EQ(array[0].value, 7);
        // Size 0 frees the block and destroys every element.
        array.setSize(0, false);
        EXPECT_EQ(array.items(), nullptr);
        EXPECT_EQ(array.count(), 0);
        EXPECT_EQ(Counted::alive, 0);
        array.setSize(3, false);
        EXPECT_EQ(array.count(), 3);
    }
    EXPECT_EQ(Counted::alive, 0);
    Core::cArray<Core::cGenString> strings(2);
    strings[1].assign("text");
    // Moving leaves the source with count 0 and the strings owned by the new array.
    Core::cArray<Core::cGenString> moved(std::move(strings));
    EXPECT_EQ(strings.count(), 0);
    EXPECT_STREQ(moved[1].text(), "text");
}

struct Item : Core::cIntrusiveListItem<Item> {
    explicit Item(int v) : value(v) {}
    int value;
};

std::vector<int> walk(const Core::cIntrusiveList& list)
{
    std::vector<int> values;
    // The forward walk runs from first() to endMarker(), casting through cIntrusiveListItemBase to
    // reach the Item.
    for (const Core::cIntrusiveLinks* l = list.first(); l != list.endMarker(); l = l->next)
        values.push_back(static_cast<const Item*>(static_cast<const Core::cIntrusiveListItemBase*>(l))->value);
    std::vector<int> backwards;
    // Backward values are inserted at the front, so both vectors should read in the same order.
    for (Item* item = list.tailItem<Item>(); item; item = item->prevItem())
        backwards.insert(backwards.begin(), item->value);
    EXPECT_EQ(values, backwards);
    EXPECT_EQ(static_cast<int>(values.size()), list.count());
    return values;
}

TEST(CoreIntrusiveList, HeadAndTailOfAnEmptyList)
{
    Core::cIntrusiveList list;
    Item a(1);
    list.addHead(&a);
    EXPECT_EQ(list.head(), &a);
    EXPECT_EQ(list.tail(), &a);
    list.remove(&a);
    EXPECT_EQ(list.first(), list.endMarker());
    EXPECT_EQ(list.tail(), nullptr);
    EXPECT_FALSE(a.isLinked());
    // Removing an item that is no longer linked returns nullptr.
    EXPECT_EQ(list.remove(&a), nullptr);
    EXPECT_EQ(list.count(), 0);
}

TEST(CoreIntrusiveList, InsertRemoveSwap)
{
    Core::cIntrusiveList list;
    Item items[5] = {Item(0), Item(1), Item(2), Item(3), Item(4)};
    for (Item& item : items)
        list.addTail(&item);
    EXPECT_EQ(walk(list), (std::vector<int>{0, 1, 2, 3, 4}));
    // The swaps cover the two ends, neighbours given in reverse order, an item with the tail, and
    // an item with itself.
    list.swap(&items[0], &items[4]);
    EXPECT_EQ(walk(list), (std::vector<int>{4, 1, 2, 3, 0}));
    list.swap(&items[2], &items[1]);
    EXPECT_EQ(walk(list), (std::vector<int>{4, 2, 1, 3, 0}));
    list.swap(&items[3], &items[0]);
    EXPECT_EQ(walk(list), (std::vector<int>{4, 2, 1, 0, 3}));
    list.swap(&items[1], &items[1]);
    // Removing the tail returns endMarker, the position after it.
    EXPECT_EQ(list.remove(&items[3]), list.endMarker());
    EXPECT_EQ(walk(list), (std::vector<int>{4, 2, 1, 0}));
    list.insertBefore(&items[1], &items[3]);
    EXPECT_EQ(walk(list), (std::vector<int>{4, 2, 3, 1, 0}));
    list.remove(&items[3]);
    // A null position inserts at the tail.
    list.insertBefore(nullptr, &items[3]);
    EXPECT_EQ(walk(list), (std::vector<int>{4, 2, 1, 0, 3}));
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.first(), list.endMarker());
    for (const Item& item : items)
        EXPECT_FALSE(item.isLinked());

    Core::cIntrusiveList two;
    two.addTail(&items[0]);
    two.addTail(&items[1]);
    // Swapping the only two items exchanges head and tail.
    two.swap(&items[0], &items[1]);
    EXPECT_EQ(walk(two), (std::vector<int>{1, 0}));
    EXPECT_EQ(two.head(), &items[1]);
    EXPECT_EQ(two.tail(), &items[0]);
    two.clear();
}

struct Service {
    static inline int constructed = 0;
    Service() { ++constructed; }
    int calls = 0;
};

TEST(CoreSingleton, CreatedOnFirstUseAndDestroyedByItsOwner)
{
    EXPECT_FALSE(Core::cSingleton<Service>::exists());
    Service* const first = Core::cSingleton<Service>::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Core::cSingleton<Service>::instance(), first);
    EXPECT_EQ(Service::constructed, 1);
    Core::cSingleton<Service>::destroy();
    EXPECT_FALSE(Core::cSingleton<Service>::exists());
}

TEST(CorePathNode, KidsByName)
{
    using Node = Core::cCustomStringPathNode<Core::cGenString>;
    Node root("");
    Node a("Alpha");
    Node b("beta");
    root.addKid(&a);
    root.addKid(&b);
    // findKid ignores case, so ALPHA finds Alpha.
    EXPECT_EQ(root.findKid("ALPHA"), &a);
    EXPECT_EQ(root.findKid("gamma"), nullptr);
    EXPECT_EQ(root.firstKid()->nextSibling(), &b);
    EXPECT_EQ(b.parent(), &root);
    // Adding b under a moves it away from root, leaving root with one kid.
    a.addKid(&b);
    EXPECT_EQ(root.kids().count(), 1);
    EXPECT_EQ(b.parent(), &a);
}

} // namespace
