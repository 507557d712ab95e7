#pragma once

#include "vesklib/docs/EditType.h"

// An undoable step recorded by an edit; the document's history owns it.
class Undo {
public:
    virtual ~Undo() = default;
    // What undoing this step changes.
    virtual EditType editType() const = 0;
    // Restores the state the step replaced; returns the step that puts back
    // the state just replaced (the redo step), or null.
    virtual Undo* undo() = 0;
    // Absorbs next, which the same edit added right after this one; true
    // means absorbed and the caller deletes next.
    virtual bool merge(Undo* next);
    // True when undoing would change nothing.
    virtual bool isEmpty() const;
};
