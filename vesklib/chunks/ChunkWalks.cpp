/*
 * Recursively clears two marks on a chunk and on every descendant: a hidden attribute whose token
 * id is non-zero, and a sel attribute only when its value is the sel token itself; a null chunk
 * ends that branch.
 */
#include "vesklib/chunks/ChunkWalks.h"

#include "scene/model/Chunk.h"
#include "scene/base/StringToken.h"

void cleanChunkMarks(Chunk* chunk)
{
    if (!chunk)
        return;
    if (chunk->getStringAttr(tokHidden).id() != 0)
        chunk->setStringAttr(tokHidden, StringToken(), true);
    if (chunk->getStringAttr(tokSel) == tokSel)
        chunk->setStringAttr(tokSel, StringToken(), true);
    ChunkVector kids;
    chunk->getKids(kids);
    for (const RefCount<Chunk>& kid : kids)
        cleanChunkMarks(kid.get());
}
