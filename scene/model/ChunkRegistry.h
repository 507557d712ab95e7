#pragma once

#include "scene/model/Chunk.h"

#include <map>

using ChunkFactory = Chunk* (*)();
using ChunkTypeMap = std::map<int32_t, ChunkFactory>;

// Sets the factory of a tag, replacing any earlier one.
void registerChunkType(int32_t tag, ChunkFactory factory);
// The registered factory's chunk, or an UnknownChunk keeping the tag.
Chunk* createChunk(int32_t tag);
ChunkTypeMap::const_iterator chunkTypesBegin();
ChunkTypeMap::const_iterator chunkTypesEnd();

template <class T>
Chunk* chunkFactoryOf() {
    return new T;
}

// Registers T under the tag a temporary T reports.
template <class T>
void registerChunk() {
    const T probe;
    registerChunkType(probe.tag(), &chunkFactoryOf<T>);
}

// A chunk of T's tag made through the registry, so replaced factories apply;
// null when the factory makes something that is not a T.
template <class T>
T* newChunk() {
    Chunk* const chunk = createChunk(T::chunkTag);
    T* const typed = dynamic_cast<T*>(chunk);
    if (!typed && chunk)
        chunk->release();
    return typed;
}
