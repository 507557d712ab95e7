/*
 * Declares the ExpandTBoxes command, whose parameters are a LUM file, four edge paddings and an
 * RGBA padding colour; execute runs it over a statement block and the static invoke takes the same
 * values as plain arguments.
 */
#pragma once

#include "malvor/Witness.h"

class TBoxChunk;

// ExpandTBoxes(lum, pad_left=0, pad_right=-1, pad_top=-1, pad_bottom=-1,
// col_r..col_a=0): gives every texture box a texture of its own, padded on
// each side with a colour. -1 pads as much as the left edge.
class ExpandTBoxesWitness : public Witness {
public:
    using Int = TypedVariable<int>;
    using Float = TypedVariable<float>;

    explicit ExpandTBoxesWitness(Malvor& owner);
    const char* name() const override { return "ExpandTBoxes"; }
    void execute(StatementList* block) override;

    // create builds the command from a WitnessInfo record, and makeInfo builds that record for an
    // owner.
    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    // Takes every parameter as a plain argument, in the same order as the parameter fields below.
    static void invoke(Malvor& owner, const lumVariable& lum, const Int& padLeft, const Int& padRight,
                       const Int& padTop, const Int& padBottom, const Float& r, const Float& g, const Float& b,
                       const Float& a);

    void expandBox(RootChunk* root, TBoxChunk* box);

private:
    TypedParameter<lumVariable> m_lum{"lum", "The LUM file to expand texture boxes from"};
    TypedParameter<Int> m_padLeft{"pad_left", "amount to add on left edge", Int(0)};
    TypedParameter<Int> m_padRight{"pad_right", "amount to add on right edge; -1 = same as left", Int(-1)};
    TypedParameter<Int> m_padTop{"pad_top", "amount to add on top edge; -1 = same as left", Int(-1)};
    TypedParameter<Int> m_padBottom{"pad_bottom", "amount to add on bottom edge; -1 = same as left", Int(-1)};
    // The four colour components all default to 0, so with no colour given the padding is 0 in
    // red, green, blue and alpha.
    TypedParameter<Float> m_colR{"col_r", "red component of color to pad with", Float(0.0f)};
    TypedParameter<Float> m_colG{"col_g", "green component of color to pad with", Float(0.0f)};
    TypedParameter<Float> m_colB{"col_b", "blue component of color to pad with", Float(0.0f)};
    TypedParameter<Float> m_colA{"col_a", "alpha component of color to pad with", Float(0.0f)};
};
