#pragma once

#include "malvor/Witness.h"

class TBoxChunk;

// CropTBoxes(lum): shrinks every texture box to its pixels with non-zero
// alpha and records the cropped fractions in "crop_left" ... "crop_bottom".
class CropTBoxesWitness : public Witness {
public:
    explicit CropTBoxesWitness(Malvor& owner);
    const char* name() const override { return "CropTBoxes"; }
    void execute(StatementList* block) override;

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const lumVariable& lum);

    void cropBox(TBoxChunk* box);

private:
    TypedParameter<lumVariable> m_lum{"lum", "The LUM file to crop texture boxes from"};
};
