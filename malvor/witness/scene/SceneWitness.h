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

// A scene command whose first parameter is the LUM file it works on.
class LumWitness : public SceneWitness {
protected:
    LumWitness(Malvor& owner, const char* lumHelp);

    TypedParameter<lumVariable> m_lum;
};

// A LUM-file command whose second parameter names the type of chunk it
// visits; it counts the chunks it saw.
class ChunkTypeWitness : public LumWitness {
protected:
    ChunkTypeWitness(Malvor& owner, const char* lumHelp, const char* typeHelp);

    TypedParameter<stringVariable> m_type;
    int m_count = 0;
};

// The help texts of the commands that read or write one chunk attribute.
struct AttributeHelp {
    const char* lum;
    const char* type;
    const char* var;
};
inline constexpr AttributeHelp attributeReadHelp{
    "The LUM file to read", "What type of chunks should we look at? (MAT, TEX, FACE, etc)",
    "Name of the attribute to read"};
inline constexpr AttributeHelp attributeWriteHelp{
    "The LUM file to modify", "What type of chunks should we edit? (MAT, TEX, FACE, etc)",
    "Name of the attribute to change"};

// A chunk-type command whose third parameter names the attribute it reads
// or writes.
class ChunkAttributeWitness : public ChunkTypeWitness {
protected:
    ChunkAttributeWitness(Malvor& owner, const AttributeHelp& help);

    TypedParameter<stringVariable> m_var;
};

// A command that loads a scene: its result, and whether a failure is an error.
class SceneLoadWitness : public SceneWitness {
public:
    Variable* result() override { return &m_result; }

protected:
    using SceneWitness::SceneWitness;

    TypedParameter<TypedVariable<bool>> m_fatalErrors{
        "fatal_errors", "Should we call fatal() if there is an error, or just return a NULL LUM variable?",
        TypedVariable<bool>(true)};
    lumVariable m_result;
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
