/*
 * Runs the shape every texture command shares. The message section opens first, and prepare acts
 * as a gate. The per-texture hook then runs for each visible TexChunk under the lum root, and the
 * nested block comes last. Two string-attribute helpers sit alongside.
 */
#include "malvor/witness/image/common/TextureWitness.h"

#include "scene/model/KidWalk.h"

TextureWitness::TextureWitness(Malvor& owner, const char* lumDescription)
    : Witness(owner), m_lum("lum", lumDescription) {
    addParameter(m_lum);
}

void TextureWitness::execute(StatementList* block) {
    SectionScope scope(owner.messageOutput, StringToken(name()));
    if (prepare()) {
        RootChunk* const root = m_lum.root();
        forEachKid<TexChunk>(root, [this](TexChunk* texture) { processTexture(texture); },
                             visibleCondition);
    }
    // This check also runs after a false prepare, so the block is skipped only when the error flag
    // is set.
    if (!owner.errorFlag)
        runBlock(block);
}

bool hasStringAttribute(const TexChunk* texture, const char* name) {
    return !texture->getStringAttr(StringToken(name)).empty();
}

void setStringAttribute(TexChunk* texture, const char* name, const char* value) {
    texture->setStringAttr(StringToken(name), StringToken(value), true);
}
