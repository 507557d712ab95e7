/*
 * Runs a general command's work and then its block inside a message section named by the keyword,
 * and joins string lists.
 */
#include "malvor/witness/general/GeneralWitness.h"

void GeneralWitness::execute(StatementList* block) {
    SectionScope scope(owner.messageOutput, StringToken(name()));
    work();
    // If work reported an error, the block is skipped; the section still closes.
    if (!owner.errorFlag)
        runBlock(block);
}

std::string joinStrings(const stringListVariable& list, const std::string& pad) {
    std::string text;
    for (const stringVariable& element : list) {
        if (!text.empty())
            text += pad;
        text += element.value;
    }
    return text;
}
