#pragma once

#include "scene/base/RefCount.h"
#include "scene/model/Chunk.h"

#include <vector>

// Every chunk of class T in the tree below and including `top`, parents
// before kids; collected first so that callers may change the tree. The
// references keep each chunk alive while a caller drops a subtree holding
// chunks that come later in the list.
template <class T>
void collectChunksOfType(Chunk* top, std::vector<RefCount<T>>& found) {
    const ChunkDepthGuard guard;
    if (guard.tooDeep())
        return;
    if (auto* const typed = dynamic_cast<T*>(top))
        found.push_back(typed);
    ChunkVector kids;
    top->getKids(kids);
    for (const RefCount<Chunk>& kid : kids)
        collectChunksOfType(kid.get(), found);
}

template <class T>
std::vector<RefCount<T>> chunksOfType(Chunk* top) {
    std::vector<RefCount<T>> found;
    if (top)
        collectChunksOfType(top, found);
    return found;
}
