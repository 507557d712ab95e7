/*
 * Registers six witnesses with a Malvor instance: the LUM text dump, three test commands and two
 * token dumps, each through the WitnessInfo its makeInfo returns.
 */
#include "malvor/witness/dump/DumpWitnesses.h"

#include "malvor/witness/dump/DumpLUMWitness.h"
#include "malvor/witness/dump/TestButterflyWitness.h"
#include "malvor/witness/dump/TestWitnesses.h"
#include "malvor/witness/dump/TokenDumpWitnesses.h"

void registerDumpWitnesses(Malvor& malvor) {
    malvor.registerWitness(DumpLUMWitness::makeInfo(malvor));
    malvor.registerWitness(TestDisassembleWitness::makeInfo(malvor));
    malvor.registerWitness(TestExpressionConditionWitness::makeInfo(malvor));
    malvor.registerWitness(TestButterflyWitness::makeInfo(malvor));
    malvor.registerWitness(DumpAttribTokensWitness::makeInfo(malvor));
    malvor.registerWitness(DumpMaterialTokensWitness::makeInfo(malvor));
}
