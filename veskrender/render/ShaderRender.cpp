/*
 * Culls nodes against the view volume by their bounds, queues the render items of visible nodes,
 * and supplies the orderings and state merge that drawing the queue relies on. beginNode pushes a
 * culled flag for each node and endNode pops it, so drawItem sees the innermost node's flag and
 * refuses the items of a culled node. QueueSorter orders a queue by group (shader key, attribute
 * set, layout), then transform bytes, then state pointers, the same order compareRenderItems
 * gives. mergeStates folds an item's state sets over the defaults and applies the result.
 */
#include "veskrender/render/ShaderRender.h"

#include "veskrender/Camera.h"

#include "scene/chunks/NodeChunk.h"
#include "scene/mesh/TessFactory.h"

#include "Tallix/Vector/Vector4.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Comparing and copying transforms byte by byte relies on the matrix being exactly twelve floats
// with no padding.
static_assert(sizeof(Tallix::cMatrix43) == 12 * sizeof(float));

enum : unsigned {
    outsideLeft = 1,
    outsideBottom = 2,
    outsideNear = 4,
    outsideRight = 8,
    outsideTop = 16,
    outsideFar = 32,
    outsideAll = 63,
};

// Each bit marks one clip-space plane the point lies beyond; the near plane is z = 0, not -w.
// Example: x = -2 with w = 1 sets only outsideLeft.
unsigned outcode(const Tallix::cVector4& p)
{
    unsigned code = 0;
    if (p.x < -p.w)
        code |= outsideLeft;
    if (p.y < -p.w)
        code |= outsideBottom;
    if (p.z < 0.0f)
        code |= outsideNear;
    if (p.x > p.w)
        code |= outsideRight;
    if (p.y > p.w)
        code |= outsideTop;
    if (p.z > p.w)
        code |= outsideFar;
    return code;
}

// Lexicographic by pointer order, with std::less giving a total order; when one list is a prefix
// of the other, the shorter sorts first.
template <class T>
int comparePointerLists(T* const* a, int aCount, T* const* b, int bCount)
{
    const int common = std::min(aCount, bCount);
    for (int i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return std::less<T*>()(a[i], b[i]) ? -1 : 1;
    }
    return aCount - bCount;
}

int compareKeys(const ShaderKey& a, const ShaderKey& b)
{
    if (a.streamFormat != b.streamFormat)
        return std::less<StreamFormat*>()(a.streamFormat, b.streamFormat) ? -1 : 1;
    if (a.count != b.count)
        return a.count - b.count;
    for (int i = 0; i < a.count; ++i) {
        if (a.shaderIds[i] != b.shaderIds[i])
            return a.shaderIds[i] < b.shaderIds[i] ? -1 : 1;
    }
    return 0;
}

}  // namespace

// True only when all eight corners lie beyond one same plane, because the outcodes are ANDed; a
// box that crosses planes without being wholly beyond any single one counts as visible.
bool outsideViewVolume(const float boxMin[3], const float boxMax[3], const Tallix::cMatrix44& clip)
{
    const float* const xs[2] = {boxMax, boxMin};
    unsigned mask = outsideAll;
    int corner = 0;
    for (const float* x : xs) {
        for (const float* y : xs) {
            for (const float* z : xs) {
                mask &= outcode(Tallix::cVector4(x[0], y[1], z[2], 1.0f) * clip);
                ++corner;
                // The mask only loses bits, so once it is zero the answer is false; the early
                // return is tried only after corners 1, 3 and 5, and the loop otherwise ends with
                // the same answer.
                if (mask == 0 && (corner == 1 || corner == 3 || corner == 5))
                    return false;
            }
        }
    }
    return mask != 0;
}

// Strict ordering by group, then by transform contents, then by state pointers; equal pointers
// skip the byte compare, and transforms with equal bytes at different addresses sort as equal.
bool compareRenderItems(const RenderItem* a, const RenderItem* b)
{
    if (const int group = compareItemGroups(*a, *b))
        return group < 0;
    if (a->transform != b->transform) {
        // A byte order, not a numeric one: it only brings identical matrices together, and 0.0 and
        // -0.0 compare as different.
        if (const int bytes = std::memcmp(a->transform, b->transform, sizeof(Tallix::cMatrix43)))
            return bytes < 0;
    }
    return compareItemStates(*a, *b) < 0;
}

int compareItemGroups(const RenderItem& a, const RenderItem& b)
{
    if (const int keys = compareKeys(a.key, b.key))
        return keys;
    if (a.attributeSet != b.attributeSet)
        return std::less<const TokenSet*>()(a.attributeSet, b.attributeSet) ? -1 : 1;
    if (a.layout != b.layout)
        return std::less<const FaceLayout*>()(a.layout, b.layout) ? -1 : 1;
    return 0;
}

int compareItemStates(const RenderItem& a, const RenderItem& b)
{
    if (const int sets = comparePointerLists(a.stateSets, a.stateSetCount, b.stateSets, b.stateSetCount))
        return sets;
    return comparePointerLists(a.stateModifiers, a.stateModifierCount, b.stateModifiers, b.stateModifierCount);
}

// A rank per item and a copied transform let the sort compare integers and inline bytes instead of
// calling compareItemGroups and following pointers; std::sort is not stable, so fully equal items
// land in unspecified order.
void ShaderRender::QueueSorter::sort(std::vector<RenderItem*>& queue)
{
    rankGroups(queue);
    entries.clear();
    entries.reserve(queue.size());
    for (size_t i = 0; i < queue.size(); ++i) {
        Entry& entry = entries.emplace_back();
        entry.group = groupRanks[static_cast<size_t>(itemGroups[i])];
        std::memcpy(entry.transform, queue[i]->transform, sizeof entry.transform);
        entry.item = queue[i];
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.group != b.group)
            return a.group < b.group;
        if (const int bytes = std::memcmp(a.transform, b.transform, sizeof a.transform))
            return bytes < 0;
        return compareItemStates(*a.item, *b.item) < 0;
    });
    for (size_t i = 0; i < entries.size(); ++i)
        queue[i] = entries[i].item;
}

void ShaderRender::QueueSorter::rankGroups(const std::vector<RenderItem*>& queue)
{
    // Distinct groups are found through a hash table, then only they are
    // sorted; an item's rank is its group's position in that order.
    size_t slotCount = 16;
    while (slotCount < 2 * queue.size())
        slotCount *= 2;
    groupTable.assign(slotCount, -1);
    groups.clear();
    itemGroups.clear();
    for (const RenderItem* item : queue) {
        size_t slot = groupHash(*item) & (slotCount - 1);
        // Linear probing stops at an empty slot or at a slot whose group equals this item's.
        while (groupTable[slot] >= 0 && compareItemGroups(*groups[static_cast<size_t>(groupTable[slot])], *item) != 0)
            slot = (slot + 1) & (slotCount - 1);
        if (groupTable[slot] < 0) {
            groupTable[slot] = static_cast<int32_t>(groups.size());
            groups.push_back(item);
        }
        // itemGroups[i] is the index of item i's group in order of first appearance.
        itemGroups.push_back(groupTable[slot]);
    }
    order.resize(groups.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int32_t>(i);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return compareItemGroups(*groups[static_cast<size_t>(a)], *groups[static_cast<size_t>(b)]) < 0;
    });
    groupRanks.resize(groups.size());
    // Example: groups first seen as G0, G1, G2 that sort as G2, G0, G1 give order [2, 0, 1] and
    // groupRanks [1, 2, 0].
    for (size_t rank = 0; rank < order.size(); ++rank)
        groupRanks[static_cast<size_t>(order[rank])] = static_cast<uint32_t>(rank);
}

// Hashes exactly the fields compareItemGroups compares, so equal groups always land in the same
// probe chain.
size_t ShaderRender::QueueSorter::groupHash(const RenderItem& item)
{
    size_t hash = std::hash<const void*>()(item.key.streamFormat);
    const auto mix = [&hash](size_t value) { hash = (hash ^ value) * 0x100000001B3ull; };
    mix(static_cast<size_t>(item.key.count));
    for (int i = 0; i < item.key.count; ++i)
        mix(static_cast<size_t>(static_cast<uint32_t>(item.key.shaderIds[i])));
    mix(std::hash<const void*>()(item.attributeSet));
    mix(std::hash<const void*>()(item.layout));
    // Slots are picked from the low bits, so the high bits are folded down into them.
    return hash ^ (hash >> 29);
}

void mergeStates(RenderStateRecord& record, const RenderStateSet& defaultStates)
{
    for (int i = 0; i < record.stateModifierCount; ++i) {
        // Modifiers run before the sets are read, so they can change the record that is merged.
        record.stateModifiers[i]->modify(record);
    }
    // The defaults come first and the item's sets follow in order; each set is read as a list
    // sorted by state.
    const RenderStateSet* lists[1 + RenderStateRecord::maxStateSets] = {&defaultStates};
    int cursors[1 + RenderStateRecord::maxStateSets] = {};
    const int listCount = 1 + std::min(record.stateSetCount, int(RenderStateRecord::maxStateSets));
    for (int i = 1; i < listCount; ++i) {
        lists[i] = record.stateSets[i - 1];
    }

    RenderStateSet merged;
    // States beyond the set's capacity are dropped.
    while (merged.count < RenderStateSet::capacity) {
        int smallest = 0;
        bool found = false;
        for (int i = 0; i < listCount; ++i) {
            if (!lists[i] || cursors[i] == lists[i]->count)
                continue;
            const int state = lists[i]->entries[cursors[i]].state;
            if (!found || state < smallest) {
                smallest = state;
                found = true;
            }
        }
        if (!found)
            break;
        int value = 0;
        for (int i = 0; i < listCount; ++i) {
            if (!lists[i] || cursors[i] == lists[i]->count || lists[i]->entries[cursors[i]].state != smallest)
                continue;
            // The last list holding the state wins. Example: defaults {1:0, 4:7}, set A {4:2}, set
            // B {1:5, 4:9} merge to {1:5, 4:9}.
            value = lists[i]->entries[cursors[i]].value;
            ++cursors[i];
        }
        merged.entries[merged.count++] = StatePair{smallest, value};
    }
    renderStateStack.setTopAndApply(merged);
}

ShaderRender::ShaderRender(const RenderStateSet& defaultStates) : defaultStates(defaultStates) {}

ShaderRender::~ShaderRender() = default;

bool ShaderRender::beginFrame(const FrameView& view)
{
    // The base call refreshes the view parameters; this renderer then joins every frame with an
    // empty queue and culled stack.
    Renderer::beginFrame(view);
    queue.clear();
    trianglesDrawn = 0;
    culledStack.clear();
    return true;
}

void ShaderRender::endFrame()
{
    // The queued items are pool records destroyed after the renderers end the frame, so the queue
    // must not keep them.
    queue.clear();
}

int ShaderRender::beginNode(NodeChunk* node, const Tallix::cMatrix43& world)
{
    if (tessGeneration == 0)
        initTessFactory();
    // Bounds are recomputed whenever the node was last bounded under another tessellation
    // generation.
    if (node->boundsValid != tessGeneration) {
        node->updateBounds();
        node->boundsValid = tessGeneration;
    }
    const Tallix::cMatrix44 clip = widenMatrix(world) * viewStack.top() * projectionStack.top();
    culledStack.push_back(outsideViewVolume(node->boundsMin, node->boundsMax, clip));
    // Always sharing means children are still walked under a culled node, each tested against its
    // own bounds.
    return 0;
}

void ShaderRender::endNode(NodeChunk*)
{
    // An empty stack makes an end call without a matching begin harmless.
    if (!culledStack.empty())
        culledStack.pop_back();
}

bool ShaderRender::drawItem(RenderItem* item)
{
    // Refusing an item of a culled node leaves it to the next renderer in offer order; queued
    // items count as taken.
    if (!culledStack.empty() && culledStack.back())
        return false;
    queue.push_back(item);
    return true;
}

void ShaderRender::addStats(RenderStats& stats)
{
    // Adds the count gathered since this renderer's last beginFrame.
    stats.trianglesDrawn += trianglesDrawn;
}
