#pragma once

#include "vesklib/docs/Undo.h"

#include "scene/base/RefCount.h"
#include "scene/base/StringToken.h"

#include <map>
#include <utility>
#include <vector>

class Chunk;

// The old values of the attributes one edit changed, once per chunk and name.
// Each changed chunk is held by a counted reference, so undo and redo after the
// chunk left the tree write a live chunk instead of freed memory.
class UndoAttrib : public Undo {
public:
    struct Entry {
        RefCount<Chunk> chunk;
        std::vector<std::pair<StringToken, StringToken>> strings; // sorted by name
        std::vector<std::pair<StringToken, float>> numbers;       // sorted by name
    };

    UndoAttrib() = default;

    // Remembers the current value of the attribute unless one is remembered
    // already (absent reads as the empty token or 0).
    void recordString(Chunk* chunk, StringToken name);
    void recordNumber(Chunk* chunk, StringToken name);

    EditType editType() const override;
    Undo* undo() override;
    bool merge(Undo* next) override;
    bool isEmpty() const override;

    const std::map<const Chunk*, Entry>& entries() const { return m_entries; }

private:
    Entry& entryOf(Chunk* chunk);

    std::map<const Chunk*, Entry> m_entries;
};
