/*
 * Registers each general command's record with an interpreter by calling every listed makeInfo.
 */
#include "malvor/witness/general/GeneralWitnesses.h"

#include "malvor/witness/general/CaptureOutputWitness.h"
#include "malvor/witness/general/FileNameWitnesses.h"
#include "malvor/witness/general/HelpWitness.h"
#include "malvor/witness/general/InterfaceWitness.h"
#include "malvor/witness/general/OperatorWitnesses.h"
#include "malvor/witness/general/SystemWitnesses.h"

void registerGeneralWitnesses(Malvor& malvor) {
    using MakeInfo = WitnessInfo (*)(Malvor&);
    // The table is built once, and records are registered in this order, each made for the
    // interpreter passed in. A new general command is only registered once its makeInfo is added
    // here.
    static const MakeInfo builders[] = {
        ExitWitness::makeInfo,      AbortWitness::makeInfo,      FatalWitness::makeInfo,
        MsgWitness::makeInfo,       SystemWitness::makeInfo,     TimeWitness::makeInfo,
        InterfaceWitness::makeInfo, HelpWitness::makeInfo,       AddWitness::makeInfo,
        SubtractWitness::makeInfo,  MultiplyWitness::makeInfo,   DivideWitness::makeInfo,
        GreaterWitness::makeInfo,   LessWitness::makeInfo,       IntWitness::makeInfo,
        SizeofWitness::makeInfo,    StrcatWitness::makeInfo,     MapWitness::makeInfo,
        AtWitness::makeInfo,        extensionWitness::makeInfo,  filebaseWitness::makeInfo,
        filenameWitness::makeInfo,  filepathWitness::makeInfo,   CaptureOutputWitness::makeInfo,
        DumpStringTokensWitness::makeInfo,
    };
    for (const MakeInfo build : builders)
        malvor.registerWitness(build(malvor));
}
