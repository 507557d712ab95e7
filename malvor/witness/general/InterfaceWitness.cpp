/*
 * Runs an "interface" block at compile time, only when owner.runInterfaceBlocks is set. A null
 * block is ignored, and runBlock does nothing at run time.
 */
#include "malvor/witness/general/InterfaceWitness.h"

#include "malvor/StatementList.h"

void InterfaceWitness::compileBlock(std::shared_ptr<StatementList>& block) {
    if (block && owner.runInterfaceBlocks)
        block->execute(StringToken(name()));
}

void InterfaceWitness::runBlock(StatementList*) {}

WitnessInfo InterfaceWitness::makeInfo(Malvor& owner) {
    return generalInfo<InterfaceWitness>(
        owner, "interface",
        "Declares the interface to VESK scrivance plugins, by running the following block of code at "
        "compile time to set Malvor variables",
        "system", true);
}
