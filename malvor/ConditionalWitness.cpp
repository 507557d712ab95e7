/*
 * Runs the blocks of conditional witnesses and records each outcome in a single global flag that
 * chains if, elif and else together, and builds the registration records that give each keyword
 * its help text. ConditionalBase evaluates the test inside a section named after the witness and
 * always records its own result. ConditionalElse runs only when the recorded flag says no earlier
 * branch of the chain held.
 */
#include "malvor/ConditionalWitness.h"

#include "malvor/StatementList.h"

// Shared by every interpreter in the process; updated only after a conditional finishes without
// error.
bool previousTestSucceeded = false;

namespace {

const char* const author = "malvor";

// Builds the registration record common to all control witnesses: category "control", this file's
// author and a factory that creates a W.
template <class W>
WitnessInfo controlInfo(Malvor& owner, const char* keyword, const char* description) {
    return WitnessInfo(owner, keyword, description, "control", author, "", false, false,
                       createWitness<W>);
}

}  // namespace

void ConditionalBase::execute(StatementList* block) {
    SectionScope scope(owner.messageOutput, StringToken(name()));
    // The test is evaluated before the block, and an error raised while evaluating it keeps the
    // block from running.
    condition = test();
    if (!owner.errorFlag)
        runBlock(block);
}

void ConditionalBase::runBlock(StatementList* block) {
    if (condition && block)
        block->execute(MalvorTokens::cmd);
    // Written after the block runs, so conditionals nested inside the block cannot leave their
    // result for the continuation that follows this one.
    if (!owner.errorFlag)
        previousTestSucceeded = condition;
}

void ConditionalElse::runBlock(StatementList* block) {
    // Once any earlier branch held, the flag stays true and every later continuation skips.
    // Example: if false records false; elif true runs and records true; the else after it returns
    // here without running.
    if (previousTestSucceeded || !condition)
        return;
    if (block)
        block->execute(MalvorTokens::cmd);
    // A failed test returns above and leaves the flag false, so a following else still runs.
    if (!owner.errorFlag)
        previousTestSucceeded = true;
}

// Registers the flag so the script's argument is assigned to it before execute.
IfWitness::IfWitness(Malvor& owner) : ConditionalBase(owner) {
    addParameter(m_flag);
}

UnlessWitness::UnlessWitness(Malvor& owner) : ConditionalBase(owner) {
    addParameter(m_flag);
}

ElifWitness::ElifWitness(Malvor& owner) : ConditionalElse(owner) {
    addParameter(m_flag);
}

WitnessInfo IfWitness::makeInfo(Malvor& owner) {
    return controlInfo<IfWitness>(
        owner, "if", "Runs the contents of the following { } code block if the boolean parameter is true");
}

WitnessInfo UnlessWitness::makeInfo(Malvor& owner) {
    return controlInfo<UnlessWitness>(
        owner, "unless",
        "Runs the contents of the following { } code block if the boolean parameter is false");
}

WitnessInfo IfdefWitness::makeInfo(Malvor& owner) {
    return controlInfo<IfdefWitness>(
        owner, "ifdef", "Runs the contents of the following { } code block if the named variable exists");
}

WitnessInfo IfndefWitness::makeInfo(Malvor& owner) {
    return controlInfo<IfndefWitness>(
        owner, "ifndef",
        "Runs the contents of the following { } code block if the named variable does not exist");
}

WitnessInfo IfEqualWitness::makeInfo(Malvor& owner) {
    return controlInfo<IfEqualWitness>(
        owner, "ifeq",
        "Tests whether two strings are equal, running the contents of the following { } code block if "
        "they match");
}

WitnessInfo IfNotEqualWitness::makeInfo(Malvor& owner) {
    return controlInfo<IfNotEqualWitness>(
        owner, "ifne",
        "Tests whether two strings are not equal, running the contents of the following { } code block "
        "if they differ");
}

WitnessInfo ElifWitness::makeInfo(Malvor& owner) {
    return controlInfo<ElifWitness>(
        owner, "elif",
        "Runs the contents of the following { } code block if the boolean parameter is true, and the "
        "previous test failed");
}

WitnessInfo ElifdefWitness::makeInfo(Malvor& owner) {
    return controlInfo<ElifdefWitness>(
        owner, "elifdef",
        "Runs the contents of the following { } code block if the named variable exists, and the "
        "previous test failed");
}

WitnessInfo ElifndefWitness::makeInfo(Malvor& owner) {
    return controlInfo<ElifndefWitness>(
        owner, "elifndef",
        "Runs the contents of the following { } code block if the named variable does not exist, and "
        "the previous test failed");
}

WitnessInfo ElifEqualWitness::makeInfo(Malvor& owner) {
    return controlInfo<ElifEqualWitness>(
        owner, "elifeq",
        "Tests whether two strings are equal, running the contents of the following { } code block if "
        "they match, and the previous test failed");
}

WitnessInfo ElifNotEqualWitness::makeInfo(Malvor& owner) {
    return controlInfo<ElifNotEqualWitness>(
        owner, "elifne",
        "Tests whether two strings are not equal, running the contents of the following { } code block "
        "if they differ, and the previous test failed");
}

WitnessInfo ElseWitness::makeInfo(Malvor& owner) {
    return controlInfo<ElseWitness>(
        owner, "else", "Runs the contents of the following { } code block if the previous test failed");
}
