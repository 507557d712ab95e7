/*
 * Registers the four window commands with the interpreter, calling each command's makeInfo in a
 * fixed order and passing the result to registerWitness.
 */
#include "malvor/witness/window/WindowWitnesses.h"

#include "malvor/witness/window/FileSelectWitness.h"
#include "malvor/witness/window/MessageBoxWitness.h"
#include "malvor/witness/window/TreeViewWitness.h"
#include "malvor/witness/window/ViewHTMLWitness.h"

void registerWindowWitnesses(Malvor& malvor) {
    using MakeInfo = WitnessInfo (*)(Malvor&);
    static const MakeInfo builders[] = {
        ViewHTMLWitness::makeInfo,
        TreeViewWitness::makeInfo,
        MessageBoxWitness::makeInfo,
        FileSelectWitness::makeInfo,
    };
    for (const MakeInfo build : builders)
        malvor.registerWitness(build(malvor));
}
