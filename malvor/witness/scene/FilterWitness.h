/*
 * Declares the Filter command, whose parameters choose the LUM file, the chunk type, the
 * expression, and the attribute and value to set on rejected chunks; its destructor undoes those
 * changes.
 */
#pragma once

#include "malvor/witness/scene/FilterBase.h"

class ExpressionCondition;

// "Filter": sets an attribute (normally hides) on every visible chunk of a
// type that an expression over its string attributes rejects.
class FilterWitness : public FilterBase {
public:
    explicit FilterWitness(Malvor& owner);
    // Deleting the command restores every chunk it changed, so a direct-call filter's effect lasts
    // only while its slot holds it.
    ~FilterWitness() override { undoOnDelete(); }
    const char* name() const override { return "Filter"; }
    static WitnessInfo makeInfo(Malvor& owner);
    static void invoke(Malvor& owner, std::unique_ptr<Witness>& slot, const lumVariable& lum, const std::string& type,
                       const std::string& expression, const std::string& var, const std::string& value);

protected:
    void applyFilter() override;

private:
    TypedParameter<lumVariable> m_lum{"lum", "The LUM file to filter chunks from"};
    TypedParameter<stringVariable> m_type{"type", "The type of chunk to be filtered, eg. FACE, EDGE, NODE, MAT, TEX"};
    TypedParameter<stringVariable> m_expression{
        "expression",
        "Logical expression describing what chunks should be selected, eg. 'lum=dog && type != [elephant, pig, "
        "goat]'"};
    TypedParameter<stringVariable> m_var{
        "var", "What attribute should we change for those chunks that match the expression?", stringVariable("hidden")};
    TypedParameter<stringVariable> m_value{"value", "What value should we set the attribute to?",
                                           stringVariable("true")};
    // Tokens of var and value, refreshed by each applyFilter call before any chunk is changed.
    StringToken m_attribute;
    StringToken m_valueToken;
};
