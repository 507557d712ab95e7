/*
 * Declares the two loop commands. Each keeps its arguments as typed parameter fields whose name,
 * description and default are given in place, and its constructor adds them in declaration order.
 */
#pragma once

#include "malvor/Witness.h"

// for(start, end, var=_, step=1.0): counts a float towards an exclusive end.
class ForWitness : public Witness {
public:
    explicit ForWitness(Malvor& owner);
    const char* name() const override { return "for"; }
    void execute(StatementList* block) override;
    void runBlock(StatementList* block) override;
    static WitnessInfo makeInfo(Malvor& owner);

private:
    // start and end carry no default value, unlike var and step.
    TypedParameter<TypedVariable<float>> m_start{"start", "Starting loop counter value"};
    TypedParameter<TypedVariable<float>> m_end{
        "end",
        "Loop finish value (exclusive: a loop from 0 to 10 will execute 10 times, with 9 as the last "
        "control value)"};
    // Defaults to "_", so a loop without a var argument sets the variable named _.
    TypedParameter<stringVariable> m_var{"var", "Name of the loop control variable (without leading $)",
                                         stringVariable("_")};
    // Its sign decides whether runBlock counts up or down.
    TypedParameter<TypedVariable<float>> m_step{"step", "Size of the loop steps (can be negative)",
                                                TypedVariable<float>(1.0f)};
};

// foreach(list, var=_): runs the block once per string of a list.
class ForeachWitness : public Witness {
public:
    explicit ForeachWitness(Malvor& owner);
    const char* name() const override { return "foreach"; }
    void execute(StatementList* block) override;
    void runBlock(StatementList* block) override;
    static WitnessInfo makeInfo(Malvor& owner);

private:
    TypedParameter<stringListVariable> m_list{"list", "List to iterate over"};
    TypedParameter<stringVariable> m_var{"var", "Name of the loop control variable (without leading $)",
                                         stringVariable("_")};
};
