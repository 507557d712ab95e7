#pragma once

#include "scene/model/IteratorCondition.h"
#include "scene/model/KidWalk.h"

// Walks over a chunk tree that the framework shares.

// The FILE kids of the root and of every NODE below it (parents before
// children) that the condition accepts; a NODE it refuses is skipped with
// everything below it.
template <class Handler>
void forEachNestedFileChunk(RootChunk* root, Handler&& handler, const IteratorCondition& condition)
{
    struct Walk {
        Handler& handler;
        const IteratorCondition& condition;
        void node(NodeChunk* node)
        {
            forEachKid<FileChunk>(node, handler, condition);
            forEachKid<NodeChunk>(node, [this](NodeChunk* kid) { this->node(kid); }, condition);
        }
    } walk{handler, condition};
    forEachKid<FileChunk>(root, handler, condition);
    forEachKid<NodeChunk>(root, [&walk](NodeChunk* node) { walk.node(node); }, condition);
}

// Removes the "hidden" marks and the "sel" marks whose value is "sel" from
// the chunk and everything below it.
void cleanChunkMarks(Chunk* root);
