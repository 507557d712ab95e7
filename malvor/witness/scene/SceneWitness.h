#pragma once

#include "malvor/Witness.h"

#include "scene/model/IteratorCondition.h"

class RootChunk;
class Chunk;

// The frame every scene command runs in: the keyword's message section
// around the command's own work, then the nested block unless an error was
// reported.
class SceneWitness : public Witness {
public:
    using Witness::Witness;
    void execute(StatementList* block) override;

protected:
    virtual void work() {}
    // The tree of a LUM-file argument; a null file (a failed load that was
    // not fatal) is the error "no LUM file" and gives null.
    RootChunk* sceneOf(const lumVariable& lum);
};

// The conditions of every scene command's walk: nothing hidden is visited,
// and nothing below a hidden chunk.
const VisitConditions& visibleChunks();

// Hides a chunk from the walks (or shows it again), bumping its change count.
void setChunkHidden(Chunk* chunk, bool hidden);

// "s" unless the count is exactly 1.
inline const char* pluralEnding(int count) { return count == 1 ? "" : "s"; }

// The author field of every scene command's record.
inline constexpr const char* sceneAuthor = "malvor";

template <class W>
WitnessInfo sceneInfo(Malvor& owner, const char* keyword, const char* description, const char* category,
                      const char* implementation = "", bool undoable = false) {
    return WitnessInfo(owner, keyword, description, category, sceneAuthor, implementation, false, undoable,
                       createWitness<W>);
}
