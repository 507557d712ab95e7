#include "malvor/witness/dump/DumpWitnesses.h"

#include "malvor/witness/dump/DumpLUMWitness.h"
#include "malvor/witness/dump/TestWitnesses.h"

void registerDumpWitnesses(Malvor& malvor) {
    malvor.registerWitness(DumpLUMWitness::makeInfo(malvor));
    malvor.registerWitness(TestDisassembleWitness::makeInfo(malvor));
    malvor.registerWitness(TestExpressionConditionWitness::makeInfo(malvor));
}
