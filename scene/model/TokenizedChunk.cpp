/*
 * String attribute changes swap in a new shared token set and re-file the chunk in its grouped
 * list, whose group key is that set's address.
 */
#include "scene/model/TokenizedChunk.h"

#include "scene/model/AttrChunk.h"

void TokenizedChunk::setStringAttr(StringToken name, StringToken value, bool bump) {
    m_tokenSet = TokenSetRef::withChange(m_tokenSet.table(), name.id(), value.id());
    if (bump)
        ++m_changeCount;
    regroupInOwner();
}

const StringAttribTable* TokenizedChunk::stringAttributes() const { return &m_tokenSet.table(); }

void TokenizedChunk::addKid(Chunk* kid) {
    // Only a true ATTR kid is absorbed into this chunk's own tables; any other kid is added the
    // normal way.
    if (!kid || kid->tag() != AttrChunk::chunkTag || !dynamic_cast<AttrChunk*>(kid)) {
        Chunk::addKid(kid);
        return;
    }
    m_tokenSet = TokenSetRef::fromTable(*kid->stringAttributes());
    ownNumberAttrs() = *kid->numberAttributes();
    kid->release();
    ++m_changeCount;
    regroupInOwner();
}

void TokenizedChunk::regroupInOwner() {
    if (ownerList)
        ownerList->regroup(this);
}
