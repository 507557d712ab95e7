/*
 * Registers the built-in control, subroutine and example commands by calling each makeInfo in turn
 * and handing its record to the interpreter.
 */
#include "malvor/MalvorWitnesses.h"

#include "malvor/ConditionalWitness.h"
#include "malvor/LoopWitness.h"
#include "malvor/Malvor.h"
#include "malvor/SubWitness.h"

void registerMalvorWitnesses(Malvor& malvor) {
    using MakeInfo = WitnessInfo (*)(Malvor&);
    static const MakeInfo builders[] = {
        IfWitness::makeInfo,       UnlessWitness::makeInfo,     IfdefWitness::makeInfo,
        IfndefWitness::makeInfo,   IfEqualWitness::makeInfo,    IfNotEqualWitness::makeInfo,
        ElifWitness::makeInfo,     ElifdefWitness::makeInfo,    ElifndefWitness::makeInfo,
        ElifEqualWitness::makeInfo, ElifNotEqualWitness::makeInfo, ElseWitness::makeInfo,
        ForWitness::makeInfo,      ForeachWitness::makeInfo,    SubWitness::makeInfo,
        CallbackWitness::makeInfo, ExampleWitness::makeInfo,
    };
    // A keyword already present is replaced, and during a compile each change is logged for undo.
    for (const MakeInfo build : builders)
        malvor.registerWitness(build(malvor));
}
