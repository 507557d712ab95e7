#include "malvor/witness/scene/SceneWitness.h"

#include "scene/model/RootChunk.h"

void SceneWitness::execute(StatementList* block) {
    SectionScope scope(owner.messageOutput, StringToken(name()));
    work();
    if (!owner.errorFlag)
        runBlock(block);
}

RootChunk* SceneWitness::sceneOf(const lumVariable& lum) {
    RootChunk* const root = lum.root();
    if (!root)
        error("no LUM file");
    return root;
}

const VisitConditions& visibleChunks() {
    return visitConditionTable[0];
}

void setChunkHidden(Chunk* chunk, bool hidden) {
    chunk->setStringAttr(tokHidden, hidden ? tokTrue : tokEmpty, true);
}
