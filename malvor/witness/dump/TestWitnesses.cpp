/*
 * Provides two diagnostic witnesses: one prints a nested statement block as text instead of
 * running it, and the other parses a condition string and prints the parsed form back. Both are
 * registered through testInfo, which fills in the category "test", the shared author and the
 * factory, leaving only keyword, description and entry name to vary. Each static invoke builds a
 * witness on the stack, sets its parameters directly and calls execute with a null block.
 */
#include "malvor/witness/dump/TestWitnesses.h"

#include "malvor/ExpressionCondition.h"
#include "malvor/StatementList.h"

namespace {

template <class W>
WitnessInfo testInfo(Malvor& owner, const char* keyword, const char* description, const char* entry) {
    // The two false flags and the createWitness<W> factory are the same for every test witness, so
    // only the per-witness strings are passed in.
    return WitnessInfo(owner, keyword, description, "test", generalAuthor, entry, false, false, createWitness<W>);
}

}  // namespace

WitnessInfo TestDisassembleWitness::makeInfo(Malvor& owner) {
    return testInfo<TestDisassembleWitness>(
        owner, "TestDisassemble",
        "Test for the scrivance disassemble-tokens-to-string function: prints out the nested code block in text "
        "format",
        "TestDisassemble");
}

void TestDisassembleWitness::invoke(Malvor& owner) {
    TestDisassembleWitness witness(owner);
    witness.execute(nullptr);
}

void TestDisassembleWitness::runBlock(StatementList* block) {
    if (!block)
        return;
    // The section scope with an empty token lasts only for this call, so the printed block text is
    // grouped under an unnamed section.
    SectionScope plain(owner.messageOutput, StringToken(""));
    print("%s", block->toString(0).c_str());
}

TestExpressionConditionWitness::TestExpressionConditionWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_condition);
}

WitnessInfo TestExpressionConditionWitness::makeInfo(Malvor& owner) {
    return testInfo<TestExpressionConditionWitness>(owner, "test_expressioncondition",
                                                    "Test framework for testing the ExpressionCondition class",
                                                    "TestExpressionCondition");
}

void TestExpressionConditionWitness::invoke(Malvor& owner, const std::string& condition) {
    TestExpressionConditionWitness witness(owner);
    // The value is written straight into the parameter, so no script call or argument parsing is
    // involved when invoking from code.
    witness.m_condition.value = condition;
    witness.execute(nullptr);
}

void TestExpressionConditionWitness::work() {
    ExpressionCondition condition(owner);
    // The printed text is whatever toString makes of this parse, so a caller can compare it with
    // its own parse of the same string.
    condition.parse(m_condition.value);
    print("%s", condition.toString().c_str());
}
