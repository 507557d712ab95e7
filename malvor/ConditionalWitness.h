/*
 * Declares the conditional witnesses. Each supplies a test through test(), and either
 * ConditionalBase (if-like) or ConditionalElse (continuations) decides whether the following block
 * runs. Two templates share the parameters and comparison of the variable-existence and
 * string-equality tests, taking the base class and the result that counts as success, so ifdef,
 * ifndef, elifdef, elifndef and ifeq, ifne, elifeq, elifne differ only in template arguments and
 * name. The outcome of a chain passes between witnesses through the global previousTestSucceeded
 * flag.
 */
#pragma once

#include "malvor/Witness.h"

// Whether the last conditional that finished (in any interpreter) held.
extern bool previousTestSucceeded;

// A test that runs its block when its condition holds and records the
// condition for the continuations that follow.
class ConditionalBase : public Witness {
public:
    using Witness::Witness;
    // Runs the block when condition holds, then records condition in the global flag unless an
    // error was raised.
    void runBlock(StatementList* block) override;
    // Opens a message section named after the witness, stores test() in condition and hands the
    // block to runBlock when no error occurred.
    void execute(StatementList* block) override;

protected:
    // Reads the witness's parameters, so it is meaningful only after they have been assigned.
    virtual bool test() = 0;

    // The last result of test(); runBlock reads it, so execute sets it first.
    bool condition = false;
};

// A continuation: runs only when the previous test failed.
class ConditionalElse : public ConditionalBase {
public:
    using ConditionalBase::ConditionalBase;
    // Skips when an earlier branch succeeded or its own test fails; sets the flag to true after
    // running.
    void runBlock(StatementList* block) override;
};

class IfWitness : public ConditionalBase {
public:
    explicit IfWitness(Malvor& owner);
    const char* name() const override { return "if"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    bool test() override { return m_flag.value; }

private:
    TypedParameter<TypedVariable<bool>> m_flag{"flag", "If statement conditional"};
};

class UnlessWitness : public ConditionalBase {
public:
    explicit UnlessWitness(Malvor& owner);
    const char* name() const override { return "unless"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    bool test() override { return !m_flag.value; }

private:
    TypedParameter<TypedVariable<bool>> m_flag{"flag", "Unless statement conditional"};
};

// The variable tests share their parameter and lookup.
template <class Base, bool wanted>
class VariableTestWitness : public Base {
public:
    // this-> is needed because Base is a dependent base, so its members are not found by plain
    // lookup.
    explicit VariableTestWitness(Malvor& owner) : Base(owner) { this->addParameter(m_var); }

protected:
    // Only presence in the owner's variable table counts, not the value; with wanted false an
    // absent variable passes.
    bool test() override { return (this->owner.variables.get(StringToken(m_var.value)) != nullptr) == wanted; }

private:
    TypedParameter<stringVariable> m_var{"var", "The variable to test"};
};

template <class Base, bool wanted>
class StringTestWitness : public Base {
public:
    explicit StringTestWitness(Malvor& owner) : Base(owner) {
        this->addParameter(m_s1);
        this->addParameter(m_s2);
    }

protected:
    // Exact string comparison; wanted false turns it into a not-equal test, so "a" and "A" pass
    // ifne.
    bool test() override { return (m_s1.value == m_s2.value) == wanted; }

private:
    TypedParameter<stringVariable> m_s1{"s1", "First string to be tested"};
    TypedParameter<stringVariable> m_s2{"s2", "Second string to be tested"};
};

class IfdefWitness : public VariableTestWitness<ConditionalBase, true> {
public:
    using VariableTestWitness::VariableTestWitness;
    const char* name() const override { return "ifdef"; }
    static WitnessInfo makeInfo(Malvor& owner);
};

class IfndefWitness : public VariableTestWitness<ConditionalBase, false> {
public:
    using VariableTestWitness::VariableTestWitness;
    const char* name() const override { return "ifndef"; }
    static WitnessInfo makeInfo(Malvor& owner);
};

class IfEqualWitness : public StringTestWitness<ConditionalBase, true> {
public:
    using StringTestWitness::StringTestWitness;
    const char* name() const override { return "ifeq"; }
    static WitnessInfo makeInfo(Malvor& owner);
};

class IfNotEqualWitness : public StringTestWitness<ConditionalBase, false> {
public:
    using StringTestWitness::StringTestWitness;
    const char* name() const override { return "ifne"; }
    static WitnessInfo makeInfo(Malvor& owner);
};

class ElifWitness : public ConditionalElse {
public:
    explicit ElifWitness(Malvor& owner);
    const char* name() const override { return "elif"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    bool test() override { return m_flag.value; }

private:
    TypedParameter<TypedVariable<bool>> m_flag{"flag", "If statement conditional"};
};

class ElifdefWitness : public VariableTestWitness<ConditionalElse, true> {
public:
    using VariableTestWitness::VariableTestWitness;
    const char* name() const override { return "elifdef"; }
    static WitnessInfo makeInfo(Malvor& owner);
};

class ElifndefWitness : public VariableTestWitness<ConditionalElse, false> {
public:
    using VariableTestWitness::VariableTestWitness;
    const char* name() const override { return "elifndef"; }
    static WitnessInfo makeInfo(Malvor& owner);
};

class ElifEqualWitness : public StringTestWitness<ConditionalElse, true> {
public:
    using StringTestWitness::StringTestWitness;
    const char* name() const override { return "elifeq"; }
    static WitnessInfo makeInfo(Malvor& owner);
};

class ElifNotEqualWitness : public StringTestWitness<ConditionalElse, false> {
public:
    using StringTestWitness::StringTestWitness;
    const char* name() const override { return "elifne"; }
    static WitnessInfo makeInfo(Malvor& owner);
};

class ElseWitness : public ConditionalElse {
public:
    using ConditionalElse::ConditionalElse;
    const char* name() const override { return "else"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    // Always true, so ConditionalElse's runBlock decides purely from the global flag.
    bool test() override { return true; }
};
