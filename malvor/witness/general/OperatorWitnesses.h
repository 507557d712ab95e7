/*
 * Declares the operator commands. BinaryOperatorWitness holds two float parameters, "f1" and "f2".
 * ArithmeticWitness adds a float result and a pure compute hook, which each arithmetic subclass
 * fills with a single expression. ComparisonWitness adds a bool result that its subclasses set
 * directly in work. The remaining classes derive from GeneralWitness with their own parameters and
 * result fields. "%" and "@" override no work: they answer through result(), which returns a
 * variable from owner.variables, a view of one, or a shared empty string.
 */
#pragma once

#include "malvor/witness/general/GeneralWitness.h"

// Two float operands; the derived command fills its result from them.
class BinaryOperatorWitness : public GeneralWitness {
public:
    // The two descriptions become the help text of "f1" and "f2".
    BinaryOperatorWitness(Malvor& owner, const char* firstDescription, const char* secondDescription);

protected:
    TypedParameter<floatVariable> m_f1;
    TypedParameter<floatVariable> m_f2;
};

// "+", "-", "*" and "/": a float result, refused when it is not finite.
class ArithmeticWitness : public BinaryOperatorWitness {
public:
    using BinaryOperatorWitness::BinaryOperatorWitness;
    Variable* result() override { return &m_result; }

protected:
    void work() override;
    // Called once per run by ArithmeticWitness::work with the two operand values. A non-finite
    // return turns into an error and a zero result.
    virtual float compute(float f1, float f2) = 0;

    // Holds 0 after a failed run.
    floatVariable m_result;
};

class AddWitness : public ArithmeticWitness {
public:
    explicit AddWitness(Malvor& owner) : ArithmeticWitness(owner, "Operand #1", "Operand #2") {}
    const char* name() const override { return "+"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    float compute(float f1, float f2) override { return f1 + f2; }
};

class SubtractWitness : public ArithmeticWitness {
public:
    explicit SubtractWitness(Malvor& owner) : ArithmeticWitness(owner, "Operand #1", "Operand #2") {}
    const char* name() const override { return "-"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    float compute(float f1, float f2) override { return f1 - f2; }
};

class MultiplyWitness : public ArithmeticWitness {
public:
    explicit MultiplyWitness(Malvor& owner) : ArithmeticWitness(owner, "Operand #1", "Operand #2") {}
    const char* name() const override { return "*"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    float compute(float f1, float f2) override { return f1 * f2; }
};

class DivideWitness : public ArithmeticWitness {
public:
    explicit DivideWitness(Malvor& owner) : ArithmeticWitness(owner, "Dividend", "Divisor") {}
    const char* name() const override { return "/"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override;
    // Reached only after DivideWitness::work has refused divisors near zero.
    float compute(float f1, float f2) override { return f1 / f2; }
};

// ">" and "<".
class ComparisonWitness : public BinaryOperatorWitness {
public:
    ComparisonWitness(Malvor& owner) : BinaryOperatorWitness(owner, "Operand #1", "Operand #2") {}
    Variable* result() override { return &m_result; }

protected:
    TypedVariable<bool> m_result;
};

class GreaterWitness : public ComparisonWitness {
public:
    using ComparisonWitness::ComparisonWitness;
    const char* name() const override { return ">"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    // Plain float comparison, so a NaN operand makes both ">" and "<" false.
    void work() override { m_result.value = m_f1.value > m_f2.value; }
};

class LessWitness : public ComparisonWitness {
public:
    using ComparisonWitness::ComparisonWitness;
    const char* name() const override { return "<"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override { m_result.value = m_f1.value < m_f2.value; }
};

// "int": rounds half up, or down with "floor"; saturates to 32 bits.
class IntWitness : public GeneralWitness {
public:
    explicit IntWitness(Malvor& owner);
    const char* name() const override { return "int"; }
    Variable* result() override { return &m_result; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override;

private:
    TypedParameter<floatVariable> m_num{"num", "Number to round"};
    // Defaults to false, which gives half-up rounding.
    TypedParameter<TypedVariable<bool>> m_floor{"floor", "If set, round down rather than to nearest",
                                                TypedVariable<bool>(false)};
    TypedVariable<int> m_result;
};

class SizeofWitness : public GeneralWitness {
public:
    explicit SizeofWitness(Malvor& owner);
    const char* name() const override { return "sizeof"; }
    Variable* result() override { return &m_result; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    // The number of entries in the "l" list.
    void work() override { m_result.value = m_l.size(); }

private:
    TypedParameter<stringListVariable> m_l{"l", "List to be counted"};
    TypedVariable<int> m_result;
};

class StrcatWitness : public GeneralWitness {
public:
    explicit StrcatWitness(Malvor& owner);
    const char* name() const override { return "strcat"; }
    Variable* result() override { return &m_result; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    // The elements of "s" joined with "join" between them. The default join is an empty string.
    void work() override { m_result.value = joinStrings(m_s, m_join.value); }

private:
    TypedParameter<stringListVariable> m_s{"s", "List of strings to concatenate"};
    TypedParameter<stringVariable> m_join{"join", "String added between list elements, e.g. a comma",
                                          stringVariable("")};
    stringVariable m_result;
};

// "%": the entry of a list variable with a label, or an empty string.
class MapWitness : public GeneralWitness {
public:
    explicit MapWitness(Malvor& owner);
    const char* name() const override { return "%"; }
    Variable* result() override;
    static WitnessInfo makeInfo(Malvor& owner);

private:
    TypedParameter<stringVariable> m_var{"var", "Name of the variable to be accessed (without leading $)"};
    TypedParameter<stringVariable> m_key{
        "key", "Label of the entry to be returned. If not present, the result will be an empty string"};
};

// "@": a variable named by a text, an element of a list or a slice of it.
class AtWitness : public GeneralWitness {
public:
    // A view of elements of a list; copying it gives the element or a list.
    class SliceVariable : public Variable {
    public:
        // The view can't be assigned to and shows empty text and type name. Only clone gives its
        // contents.
        bool assign(const Variable*) override { return false; }
        using Variable::assign;
        std::string toString() const override { return {}; }
        std::string typeName() const override { return {}; }
        std::unique_ptr<Variable> clone() const override;

        // Set only by AtWitness::result and left null until then. It points into an existing list
        // variable, which the view does not own.
        const ListVariable* list = nullptr;
        int start = 0;
        // A count of 1 makes clone return a copy of the single element rather than a list.
        int count = 1;
    };

    explicit AtWitness(Malvor& owner);
    const char* name() const override { return "@"; }
    Variable* result() override;
    static WitnessInfo makeInfo(Malvor& owner);

private:
    TypedParameter<stringVariable> m_var{"var", "Name of the variable to be accessed (without leading $)"};
    TypedParameter<TypedVariable<int>> m_index{
        "index",
        "Zero-based array index of the entry to be returned. If this is negative, it counts backwards from "
        "the end of the list",
        TypedVariable<int>(0)};
    TypedParameter<TypedVariable<int>> m_slice{
        "slice",
        "Number of array elements to return. If this is zero, the slice continues from the start index to "
        "the end of the list. If this is negative, it continues to that many elements short of the end of "
        "the list",
        TypedVariable<int>(1)};
    SliceVariable m_sliceResult;
};
