/*
 * Keeps a growable point array and a tree of index nodes for welding nearby points. findOrAdd
 * walks the tree one axis per level and either returns a close node or hangs a new one on the
 * empty link it reached. addNode appends the point, doubling the array as needed.
 */
#include "Tallix/Vector/Vector3Lut.h"

#include "Tallix/Main/Memory.h"

#include <climits>
#include <cmath>
#include <vector>

namespace Tallix {

cVector3Lut::~cVector3Lut()
{
    releaseTree();
    TALLIX_FREE(points);
}

void cVector3Lut::releaseTree()
{
    // An explicit stack, so that a deep tree cannot exhaust the call stack.
    std::vector<cVector3LutNode*> pending;
    if (root)
        pending.push_back(root);
    // root is cleared first, so the object does not keep a pointer to freed nodes.
    root = nullptr;
    while (!pending.empty()) {
        cVector3LutNode* node = pending.back();
        pending.pop_back();
        for (cVector3LutNode* link : {node->below, node->above, node->next})
            if (link)
                pending.push_back(link);
        TALLIX_FREE(node);
    }
}

void cVector3Lut::clear()
{
    releaseTree();
    TALLIX_FREE(points);
    points = nullptr;
    pointCount = 0;
    room = 0;
}

bool cVector3Lut::set(const cVector3* source, int n)
{
    clear();
    if (n <= 0)
        return true;
    points = static_cast<cVector3*>(TALLIX_ALLOC_ARRAY(n, sizeof(cVector3)));
    if (!points)
        return false;
    room = n;
    // Without a source only capacity is reserved, and pointCount stays 0.
    if (!source)
        return true;
    for (int i = 0; i < n; ++i)
        points[i] = source[i];
    pointCount = n;
    return true;
}

bool cVector3Lut::grow()
{
    // Doubling gives no room from 0, so an empty table starts with one slot.
    if (room > INT_MAX / 2)
        return false;
    const int newRoom = room > 0 ? room * 2 : 1;
    auto* grown = static_cast<cVector3*>(TALLIX_ALLOC_ARRAY(newRoom, sizeof(cVector3)));
    if (!grown)
        return false;
    for (int i = 0; i < pointCount; ++i)
        grown[i] = points[i];
    TALLIX_FREE(points);
    points = grown;
    room = newRoom;
    return true;
}

cVector3LutNode* cVector3Lut::addNode(cVector3LutNode*& link, const cVector3& p)
{
    // If the node allocation fails after the array has grown, the larger array is kept and nothing
    // is added.
    if (pointCount == room && !grow())
        return nullptr;
    auto* node = static_cast<cVector3LutNode*>(TALLIX_ALLOC(sizeof(cVector3LutNode)));
    if (!node)
        return nullptr;
    *node = {-1, nullptr, nullptr, nullptr};
    link = node;
    points[pointCount] = p;
    // Nodes hold indices, not pointers, so later growth of the array leaves them valid.
    node->index = pointCount++;
    return node;
}

cVector3LutNode* cVector3Lut::findOrAdd(const cVector3& p)
{
    const float t = tolerance;
    cVector3LutNode** link = &root;
    int axis = 0;
    while (*link) {
        cVector3LutNode* node = *link;
        const cVector3& q = points[node->index];
        // When the points are at least the tolerance apart on this axis, the search stays on the
        // axis and goes below or above; q.x = 2 and p.x = 1 goes below.
        if (std::fabs(q[axis] - p[axis]) >= t) {
            link = q[axis] > p[axis] ? &node->below : &node->above;
            continue;
        }
        bool match = true;
        for (int a = axis + 1; a < 3 && match; ++a)
            match = std::fabs(q[a] - p[a]) < t;
        if (match)
            return node;
        // At axis 2 no later axes remain, so a close z always matches and axis never passes 2.
        link = &node->next;
        ++axis;
    }
    return addNode(*link, p);
}

} // namespace Tallix
