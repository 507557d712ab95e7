/*
 * Declares the DumpLUM witness. Its six parameters are registered in the constructor and read by
 * execute and by the private helpers in DumpLUMWitness.cpp, which walk the chunk tree and write
 * lines through the owner's message output.
 */
#pragma once

#include "malvor/witness/general/GeneralWitness.h"

// A forward declaration is enough, since the helpers take Chunk only by reference.
class Chunk;

// "DumpLUM": a LUM file's chunk tree as indented text, optionally with the
// tessellation, its topology and the tangent space of the mesh channels.
class DumpLUMWitness : public Witness {
public:
    explicit DumpLUMWitness(Malvor& owner);
    const char* name() const override { return "DumpLUM"; }
    void execute(StatementList* block) override;
    static WitnessInfo makeInfo(Malvor& owner);

private:
    // Returns whether the chunk printed anything; when firstInBlock is true no blank line is
    // printed before it.
    bool dumpChunk(Chunk& chunk, bool firstInBlock);
    void dumpFaceTessellation(Chunk& chunk, bool shown);
    bool dumpGarbTessellation(Chunk& chunk, bool shown);
    bool listed(const stringListVariable& list, const std::string& name) const;
    void line(const char* text);

    // Has no default; when it holds no root, execute reports an error and dumps nothing.
    TypedParameter<lumVariable> m_lum{"lum", "The LUM file to dump"};
    TypedParameter<stringListVariable> m_chunks{
        "chunks", "Names of the chunk types to display (an empty list means show everything)", stringListVariable()};
    TypedParameter<stringListVariable> m_recurse{
        "recurse", "Names of the chunk types to recurse into, without displaying their contents", stringListVariable()};
    TypedParameter<boolVariable> m_tess{"tess", "Should we include tesselated face data in the dump?",
                                        boolVariable(false)};
    // Levels 0 to 3, compared in dumpGarbTessellation as above 0, above 1 and above 2.
    TypedParameter<intVariable> m_tessTangents{
        "tess_tangents",
        "Should we include tesselated tangent space vectors? (0=no, 1=if they already exist, 2=always, 3=include "
        "face tangents",
        intVariable(0)};
    TypedParameter<boolVariable> m_tessTopology{
        "tess_topology", "Should we include topology info for the tesselated face data?", boolVariable(false)};
};
