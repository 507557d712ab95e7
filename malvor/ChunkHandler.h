#pragma once

class Chunk;

// A per-chunk function with an opaque user value, usable as the handler of
// the scene model's chunkVisitor and forEachKid; its result is not used.
struct ChunkHandler {
    void (*function)(void* user, Chunk* chunk);
    void* user;

    void operator()(Chunk* chunk) const { function(user, chunk); }
};
