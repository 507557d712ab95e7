/*
 * Holds the shared base of the scene commands. execute opens a message section named after the
 * command, runs work(), and then runs the nested block. The constructors register lum, then type,
 * then var.
 */
#include "malvor/witness/scene/SceneWitness.h"

#include "scene/model/RootChunk.h"

void SceneWitness::execute(StatementList* block) {
    SectionScope scope(owner.messageOutput, StringToken(name()));
    work();
    // When work() raised an error, the block, or a runBlock override such as ForEachChunk's, is
    // not run.
    if (!owner.errorFlag)
        runBlock(block);
}

RootChunk* SceneWitness::sceneOf(const lumVariable& lum) {
    RootChunk* const root = lum.root();
    if (!root)
        error("no LUM file");
    return root;
}

LumWitness::LumWitness(Malvor& owner, const char* lumHelp) : SceneWitness(owner), m_lum("lum", lumHelp) {
    addParameter(m_lum);
}

ChunkTypeWitness::ChunkTypeWitness(Malvor& owner, const char* lumHelp, const char* typeHelp)
    : LumWitness(owner, lumHelp), m_type("type", typeHelp) {
    addParameter(m_type);
}

ChunkAttributeWitness::ChunkAttributeWitness(Malvor& owner, const AttributeHelp& help)
    : ChunkTypeWitness(owner, help.lum, help.type), m_var("var", help.var) {
    addParameter(m_var);
}

const VisitConditions& visibleChunks() {
    return visitConditionTable[0];
}

// ForEachChunk calls this around each pass of its block.
void setChunkHidden(Chunk* chunk, bool hidden) {
    chunk->setStringAttr(tokHidden, hidden ? tokTrue : tokEmpty, true);
}
