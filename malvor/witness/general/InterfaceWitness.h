#pragma once

#include "malvor/witness/general/GeneralWitness.h"

// "interface": runs its block while the script is compiled, when the
// interpreter lets interface blocks run, so a plug-in's declarations exist
// before anything of the script runs. At run time the block is skipped.
class InterfaceWitness : public GeneralWitness {
public:
    using GeneralWitness::GeneralWitness;

    const char* name() const override { return "interface"; }
    void compileBlock(std::shared_ptr<StatementList>& block) override;
    void runBlock(StatementList* block) override;

    static WitnessInfo makeInfo(Malvor& owner);
};
