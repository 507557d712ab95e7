#pragma once

#include "malvor/witness/general/GeneralWitness.h"

// "DumpAttribTokens": prints the shared string-attribute sets of the scene
// model with the number of chunks sharing each.
class DumpAttribTokensWitness : public GeneralWitness {
public:
    using GeneralWitness::GeneralWitness;
    const char* name() const override { return "DumpAttribTokens"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override;
};

// "DumpMaterialTokens": prints the shared material-layer records of faces
// with the number of faces sharing each.
class DumpMaterialTokensWitness : public GeneralWitness {
public:
    using GeneralWitness::GeneralWitness;
    const char* name() const override { return "DumpMaterialTokens"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override;
};
