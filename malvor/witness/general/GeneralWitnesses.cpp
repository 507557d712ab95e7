#include "malvor/witness/general/GeneralWitnesses.h"

#include "malvor/witness/general/InterfaceWitness.h"

void registerGeneralWitnesses(Malvor& malvor) {
    using MakeInfo = WitnessInfo (*)(Malvor&);
    static const MakeInfo builders[] = {
        InterfaceWitness::makeInfo,
    };
    for (const MakeInfo build : builders)
        malvor.registerWitness(build(malvor));
}
