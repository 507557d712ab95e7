#pragma once

#include "malvor/witness/general/GeneralWitness.h"

class RootChunk;

// "TestButterfly": replaces each triangle whose corners all have six faces
// by four, placing the new edge vertices with the butterfly stencil, and can
// report how far apart the faces behind each new vertex lie in a base mesh.
class TestButterflyWitness : public GeneralWitness {
public:
    explicit TestButterflyWitness(Malvor& owner);
    const char* name() const override { return "TestButterfly"; }
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum, float w, const lumVariable& base);

protected:
    void work() override;

private:
    void measure(RootChunk* subdivided, RootChunk* base);

    TypedParameter<lumVariable> m_lum{"lum", "The mesh to be tesselated"};
    TypedParameter<floatVariable> m_w{"w", "Butterfly weighting control value"};
    TypedParameter<lumVariable> m_base{"base", "Measure distances against this base mesh", lumVariable()};
};
