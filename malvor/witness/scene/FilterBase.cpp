/*
 * Runs a filter command. execute opens a message section named after the command and lets the
 * subclass test chunks through applyFilter. It then runs the block only if no error was raised,
 * and finally marks the command done. filterChunk counts kept chunks and records each changed
 * chunk's earlier attribute value. undo writes those values back and then calls the base undo;
 * undoOnDelete does this only when beginUndo allows it.
 */
#include "malvor/witness/scene/FilterBase.h"

void FilterBase::addParameters() {
    addParameter(m_lazy);
}

void FilterBase::execute(StatementList* block) {
    {
        SectionScope scope(owner.messageOutput, StringToken(name()));
        applyFilter();
        if (!owner.errorFlag)
            runBlock(block);
    }
    done = true;
}

void FilterBase::filterChunk(Chunk* chunk, bool hide, StringToken attribute, StringToken value) {
    if (!hide) {
        ++m_accepted;
        return;
    }
    // The old value is read before the set below, so undo can write back what was there.
    const int32_t previous = chunk->stringAttributes()->get(attribute.id());
    m_hidden.push_back(HiddenRecord{RefCount<Chunk>(chunk), attribute.id(), previous});
    chunk->setStringAttr(attribute, value, false);
}

void FilterBase::printSummary(const char* typeName) {
    // With lazy set and nothing accepted, the summary is skipped, just as runBlock skips the
    // block.
    if (m_accepted == 0 && m_lazy.value)
        return;
    printVerbose("accepted %d %s chunk%s, hid %d", m_accepted, typeName, m_accepted == 1 ? "" : "s",
                 static_cast<int>(m_hidden.size()));
}

void FilterBase::runBlock(StatementList* block) {
    if (m_lazy.value && m_accepted == 0)
        return;
    Witness::runBlock(block);
}

void FilterBase::undo() {
    for (const HiddenRecord& record : m_hidden)
        record.chunk->setStringAttr(StringToken::fromId(record.attribute), StringToken::fromId(record.previous),
                                    false);
    m_hidden.clear();
    Witness::undo();
}

void FilterBase::undoOnDelete() {
    if (!beginUndo())
        return;
    undo();
    finishUndo();
}
