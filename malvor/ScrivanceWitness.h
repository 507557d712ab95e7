#pragma once

#include "malvor/StatementList.h"

#include <memory>
#include <string>

class WitnessInfo;

// A command call in the program tree.
class ScrivanceWitness : public ScrivanceEntry {
public:
    // Compiles the call; the keyword is read and "(" comes next.
    ScrivanceWitness(Malvor& owner, BibleScholar& scholar, StringToken target, StringToken keyword);

    std::unique_ptr<Variable> evaluate() override;
    std::string toString(int indent, bool statement) const override;
    bool hasBlock() const override;
    bool isCall() const override { return true; }

private:
    void runAtCompileTime();
    std::string subroutineSource() const;

    StringToken m_keyword;
    WitnessInfo* m_record = nullptr;
    std::unique_ptr<StatementList> m_arguments;
    // The block passed to the command at run time; a compile-time command
    // may take it over (and keep a share of it).
    std::shared_ptr<StatementList> m_handedBlock;
    std::shared_ptr<StatementList> m_ownedBlock;
};
