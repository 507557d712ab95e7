/*
 * Implements the for and foreach script commands. Each execute opens a message section named after
 * the command, then runBlock sets the loop variable in the owner's variables and runs the block
 * once per value. It stops as soon as the owner's error flag is set. makeInfo builds each
 * registration record, filed under "control" and not run at compile time.
 */
#include "malvor/LoopWitness.h"

#include "malvor/StatementList.h"

namespace {

const char* const author = "malvor";

}  // namespace

ForWitness::ForWitness(Malvor& owner) : Witness(owner) {
    addParameter(m_start);
    addParameter(m_end);
    addParameter(m_var);
    addParameter(m_step);
}

void ForWitness::execute(StatementList* block) {
    SectionScope scope(owner.messageOutput, StringToken(name()));
    if (!owner.errorFlag)
        runBlock(block);
}

// A step that leaves the counter where it was would loop forever: that is
// reported as an error instead.
void ForWitness::runBlock(StatementList* block) {
    const float step = m_step.value;
    const float end = m_end.value;
    const StringToken variable(m_var.value);
    float counter = m_start.value;
    // The step's sign picks the test. Start 0, end 3 and step 1 give 0, 1 and 2; start 3, end 0
    // and step -1 give 3, 2 and 1. A start already past the end runs nothing.
    while (step < 0.0f ? counter > end : counter < end) {
        owner.variables.setFloat(variable, counter);
        if (block)
            block->execute(MalvorTokens::cmd);
        if (owner.errorFlag)
            return;
        const float next = counter + step;
        // A zero step, or one lost to float rounding at a large counter, leaves next equal to
        // counter, so this reports after the block ran once.
        if (next == counter) {
            error("for loop counter %s does not change with step %s", formatFloat(counter).c_str(),
                  formatFloat(step).c_str());
            return;
        }
        counter = next;
    }
}

WitnessInfo ForWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "for", "A for loop, just like in Basic!", "control", author, "", false,
                       false, createWitness<ForWitness>);
}

ForeachWitness::ForeachWitness(Malvor& owner) : Witness(owner) {
    addParameter(m_list);
    addParameter(m_var);
}

void ForeachWitness::execute(StatementList* block) {
    SectionScope scope(owner.messageOutput, StringToken(name()));
    if (!owner.errorFlag)
        runBlock(block);
}

void ForeachWitness::runBlock(StatementList* block) {
    const StringToken variable(m_var.value);
    // Each element is stored as a string under the variable name before its run; an empty list
    // runs nothing.
    for (const stringVariable& element : m_list) {
        owner.variables.setString(variable, element.value);
        if (block)
            block->execute(MalvorTokens::cmd);
        if (owner.errorFlag)
            return;
    }
}

WitnessInfo ForeachWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "foreach", "Performs an action on each string in a list", "control",
                       author, "", false, false, createWitness<ForeachWitness>);
}
