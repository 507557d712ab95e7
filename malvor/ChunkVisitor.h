#pragma once

#include "scene/IteratorCondition.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

class Chunk;
class RootChunk;

// The chunk type a visit asks for, as its four-letter tag name.
class ChunkVisitType {
public:
    explicit ChunkVisitType(std::string name) : typeName(std::move(name)) {}
    ChunkVisitType(const ChunkVisitType&) = delete;
    ChunkVisitType& operator=(const ChunkVisitType&) = delete;
    // Reports an unrecognised name once, if nothing did so before.
    ~ChunkVisitType();

    // True when the name equals the tag's name exactly; marks it recognised.
    bool is(int32_t tag);
    // True when recognised; otherwise reports the name (once).
    bool check();

    std::string typeName;
    bool recognised = false;
};

// A per-chunk function with an opaque user value; its result is not used.
struct ChunkHandler {
    void (*function)(void* user, Chunk* chunk);
    void* user;
};

// Calls the handler for every chunk of the named type under the root that
// the conditions let through: kidCondition tests the chunk, parentCondition
// the chunk holding it, pathCondition the NODEs (TOOLs) passed on the way
// down. A handler may remove the chunk it is given. Nested documents are not
// entered.
void chunkVisitor(RootChunk* root, const ChunkHandler& handler, ChunkVisitType& type,
                  const VisitConditions& conditions);

// Any callable taking a Chunk*.
template <class Function>
void chunkVisitor(RootChunk* root, Function&& function, ChunkVisitType& type,
                  const VisitConditions& conditions) {
    using Callable = std::remove_reference_t<Function>;
    const ChunkHandler handler{
        [](void* user, Chunk* chunk) { (*static_cast<Callable*>(user))(chunk); },
        const_cast<void*>(static_cast<const void*>(&function))};
    chunkVisitor(root, handler, type, conditions);
}

// A method of an object that takes the visited chunk.
template <class Object, class Result, class Argument>
void chunkVisitor(RootChunk* root, Object* object, Result (Object::*method)(Argument),
                  ChunkVisitType& type, const VisitConditions& conditions) {
    chunkVisitor(root, [object, method](Chunk* chunk) { (object->*method)(static_cast<Argument>(chunk)); },
                 type, conditions);
}
