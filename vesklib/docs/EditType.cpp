/*
 * Builds and combines the edit records that document updates carry, and tells which records change
 * data.
 */
#include "vesklib/docs/EditType.h"

#include "scene/model/Chunk.h"

EditType::EditType(int flags, Chunk* chunk) : flags(flags), type(chunk ? chunk->tag() : 0), object(chunk) {}

void mergeEdit(EditType& a, const EditType& e)
{
    // An accumulator holding only replay or immediate bits, or none, still counts as empty, so it
    // takes e's type and object where it has none. Once it holds a change, any mismatch resets
    // them to none.
    const bool holdsChange = (a.flags & ~(EditType::replay | EditType::immediate)) != 0;
    if (holdsChange) {
        if (a.type != e.type)
            a.type = 0;
        if (a.object != e.object)
            a.object = nullptr;
    } else {
        if (a.type == 0)
            a.type = e.type;
        else if (a.type != e.type)
            a.type = 0;
        if (!a.object)
            a.object = e.object;
        else if (a.object != e.object)
            a.object = nullptr;
    }
    a.flags |= e.flags;
}

bool isModifying(const EditType& e)
{
    return (e.flags & 0xF0) != 0;
}
