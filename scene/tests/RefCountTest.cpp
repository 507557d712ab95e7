/*
 * Tests intrusive reference counting of RefCounted objects through RefCount handles. Tracked logs
 * its tag when it is destroyed, so each test compares that log with what copies, assignments,
 * release and releaseRange should cause.
 */
#include "scene/base/RefCount.h"
#include "scene/base/RefCounted.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// child lets one object be owned only through another.
struct Tracked : RefCounted {
    explicit Tracked(std::vector<int>& log, int tag) : log(log), tag(tag) {}
    ~Tracked() override { log.push_back(tag); }
    std::vector<int>& log;
    int tag;
    RefCount<Tracked> child;
};

TEST(SceneRefCount, LastReferenceDeletes) {
    std::vector<int> deleted;
    auto* object = new Tracked(deleted, 1);
    // A new object starts at zero, and the first handle makes it one.
    EXPECT_EQ(object->refCount(), 0);
    {
        RefCount<Tracked> ref(object);
        EXPECT_EQ(object->refCount(), 1);
        RefCount<Tracked> copy(ref);
        EXPECT_EQ(object->refCount(), 2);
    }
    EXPECT_EQ(deleted, std::vector<int>{1});
}

TEST(SceneRefCount, SelfAssignmentKeepsObject) {
    std::vector<int> deleted;
    RefCount<Tracked> ref(new Tracked(deleted, 1));
    RefCount<Tracked>& alias = ref;
    // Assigning a handle, or its own pointer, to itself must count before it releases, or the
    // count would reach zero and delete the object.
    ref = alias;
    ref = ref.get();
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(ref->refCount(), 1);
}

TEST(SceneRefCount, AssigningTargetOwnedOnlyByOldTargetKeepsIt) {
    std::vector<int> deleted;
    RefCount<Tracked> ref(new Tracked(deleted, 1));
    ref->child = new Tracked(deleted, 2);
    // Object 2 is held only by 1's child, so the new target must be counted before 1 is released;
    // otherwise deleting 1 would free 2 as well.
    ref = ref->child.get();
    EXPECT_EQ(deleted, std::vector<int>{1});
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->tag, 2);
    EXPECT_EQ(ref->refCount(), 1);
}

TEST(SceneRefCount, ReleasingUncountedObjectDeletesIt) {
    std::vector<int> deleted;
    auto* object = new Tracked(deleted, 7);
    // release on an object with a count of zero returns 0 and deletes it.
    EXPECT_EQ(object->release(), 0);
    EXPECT_EQ(deleted, std::vector<int>{7});
}

TEST(SceneRefCount, NullReferencesAreHarmless) {
    RefCount<Tracked> empty;
    RefCount<Tracked> copy(empty);
    copy = empty;
    copy = nullptr;
    EXPECT_FALSE(copy);
    EXPECT_EQ(copy.get(), nullptr);
}

TEST(SceneRefCount, RangeReleaseSkipsNulls) {
    std::vector<int> deleted;
    std::vector<Tracked*> owned = {new Tracked(deleted, 1), nullptr, new Tracked(deleted, 3)};
    for (Tracked* t : owned)
        if (t)
            t->addRef();
    // Releases each non-null pointer in the half-open range, in order.
    releaseRange(owned.data(), owned.data() + owned.size());
    EXPECT_EQ(deleted, (std::vector<int>{1, 3}));
}

}  // namespace
