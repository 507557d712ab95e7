#pragma once

#include "Tallix/Vector/Vector3.h"

namespace Tallix {

// Node of the weld tree: below and above continue on the same axis, next on the following one.
struct cVector3LutNode {
    int index;
    cVector3LutNode* below;
    cVector3LutNode* above;
    cVector3LutNode* next;
};

// Collects points and welds those within the tolerance of one already stored (by tree path:
// a ternary tree keyed by x, then y, then z).
class cVector3Lut {
public:
    cVector3Lut() = default;
    ~cVector3Lut();

    cVector3Lut(const cVector3Lut&) = delete;
    cVector3Lut& operator=(const cVector3Lut&) = delete;

    // Releases the points and the tree.
    void clear();
    // Room for n points, copied when given (count n, else 0). Points set this way are not in the
    // tree, so findOrAdd does not find them.
    bool set(const cVector3* points, int n);
    // The node of the stored point matching p, adding p when none does; null when memory is out.
    cVector3LutNode* findOrAdd(const cVector3& p);

    int count() const { return pointCount; }
    int capacity() const { return room; }
    const cVector3& operator[](int i) const { return points[i]; }
    const cVector3* data() const { return points; }

    float tolerance = 0.0001f;

private:
    cVector3LutNode* addNode(cVector3LutNode*& link, const cVector3& p);
    bool grow();
    void releaseTree();

    cVector3LutNode* root = nullptr;
    cVector3* points = nullptr;
    int pointCount = 0;
    int room = 0;
};

} // namespace Tallix
