#pragma once

#include "malvor/witness/general/GeneralWitness.h"

// "TestDisassemble": prints its nested block as source text instead of
// running it.
class TestDisassembleWitness : public GeneralWitness {
public:
    using GeneralWitness::GeneralWitness;
    const char* name() const override { return "TestDisassemble"; }
    void runBlock(StatementList* block) override;
    static WitnessInfo makeInfo(Malvor& owner);
    // Without a block there is nothing to print.
    static void invoke(Malvor& owner);
};

// "test_expressioncondition": parses a condition and prints it back.
class TestExpressionConditionWitness : public GeneralWitness {
public:
    explicit TestExpressionConditionWitness(Malvor& owner);
    const char* name() const override { return "test_expressioncondition"; }
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, const std::string& condition);

protected:
    void work() override;

private:
    TypedParameter<stringVariable> m_condition{"condition", "The condition to pass to ExpressionCondition"};
};
