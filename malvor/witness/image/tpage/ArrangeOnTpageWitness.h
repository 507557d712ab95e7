#pragma once

#include "malvor/Witness.h"

// ArrangeOnTpage(lum, force_width=-1, force_height=-1) -> boolean: every
// texture box onto one power-of-two texture page.
class ArrangeOnTpageWitness : public Witness {
public:
    using Int = TypedVariable<int>;

    explicit ArrangeOnTpageWitness(Malvor& owner);
    const char* name() const override { return "ArrangeOnTpage"; }
    void execute(StatementList* block) override;
    Variable* result() override { return &m_result; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static bool invoke(Malvor& owner, const lumVariable& lum, const Int& forceWidth, const Int& forceHeight);

private:
    TypedParameter<lumVariable> m_lum{"lum", "The LUM file to arrange images from"};
    TypedParameter<Int> m_forceWidth{"force_width", "If positive, force the tpage to this width", Int(-1)};
    TypedParameter<Int> m_forceHeight{"force_height", "If positive, force the tpage not to be any higher than this",
                                      Int(-1)};
    TypedVariable<bool> m_result{false};
};

// ArrangeOnTpageDXTn(lum) -> boolean: the same with page sides of at least 4
// and every box on a 4-pixel grid, so boxes start on compression blocks.
class ArrangeOnTpageDXTnWitness : public Witness {
public:
    explicit ArrangeOnTpageDXTnWitness(Malvor& owner);
    const char* name() const override { return "ArrangeOnTpageDXTn"; }
    void execute(StatementList* block) override;
    Variable* result() override { return &m_result; }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);
    static WitnessInfo makeInfo(Malvor& owner);
    static bool invoke(Malvor& owner, const lumVariable& lum);

private:
    TypedParameter<lumVariable> m_lum{"lum", "The LUM file to arrange images from"};
    TypedVariable<bool> m_result{false};
};
