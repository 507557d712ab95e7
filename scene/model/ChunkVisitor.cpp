/*
 * Matches a visit's type word against tag names and reports a word that matched none, only once.
 * Also holds the no-tree warning and the helper that detaches a visited chunk.
 */
#include "scene/model/ChunkVisitor.h"

#include "Core/Debug.h"

// The destructor reports a word that no is() call matched, unless check() has already reported it.
ChunkVisitType::~ChunkVisitType() { report(); }

bool ChunkVisitType::is(int32_t tag) {
    if (chunkTagName(tag) != typeName)
        return false;
    recognised = true;
    return true;
}

bool ChunkVisitType::check() {
    if (recognised)
        return true;
    report();
    return false;
}

void ChunkVisitType::report() {
    if (recognised)
        return;
    Core::debugPrintf("chunkVisitor does not recognise ChunkVisitType '%s'\n", typeName.c_str());
    // Setting recognised stops check() or the destructor from reporting a second time.
    recognised = true;
}

bool visitRootGiven(const RootChunk* root, ChunkVisitType& type) {
    if (root)
        return true;
    Core::debugPrintf("chunkVisitor has no tree to visit for '%s'\n", type.typeName.c_str());
    return false;
}

bool removeChunkFromParent(Chunk* chunk) {
    Chunk* const parent = chunk ? chunk->parent() : nullptr;
    if (!parent)
        return false;
    parent->removeKid(chunk);
    return true;
}
