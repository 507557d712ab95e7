#pragma once

#include "malvor/witness/general/GeneralWitness.h"
#include "scene/base/MessageOutput.h"

// The interpreter's output while a "CaptureOutput" block runs: messages of
// the chosen sections become elements of a list of strings; the others go
// on to the output that was current before.
class CaptureMsg : public MessageOutput {
public:
    CaptureMsg(Malvor& owner, bool includeVerbose, const stringListVariable& sections,
               stringListVariable& lines);
    ~CaptureMsg() override;

    void progress(char mark) override;
    void pushSection(StringToken section) override;
    void popSection() override;
    void indent() override;
    void unindent() override;
    void output(const char* format, va_list arguments, bool verbose, bool withSection) override;
    void write(const char* text) override;

private:
    bool capturesCurrentSection() const;

    Malvor& m_owner;
    bool m_includeVerbose;
    const stringListVariable& m_sections;
    stringListVariable& m_lines;
    MessageOutput* m_previous;
};

// "CaptureOutput": runs its block with the messages collected into its
// result.
class CaptureOutputWitness : public GeneralWitness {
public:
    explicit CaptureOutputWitness(Malvor& owner);
    const char* name() const override { return "CaptureOutput"; }
    void runBlock(StatementList* block) override;
    Variable* result() override { return &m_result; }
    static WitnessInfo makeInfo(Malvor& owner);

private:
    TypedParameter<stringListVariable> m_sections{
        "sections", "If not empty, only output sent to these sections will be captured", stringListVariable()};
    TypedParameter<TypedVariable<bool>> m_verbose{
        "verbose", "Should we include msg2() output, or only the regular msg() stuff?", TypedVariable<bool>(true)};
    stringListVariable m_result;
};

// "DumpStringTokens": the interned texts, sorted or in id order.
class DumpStringTokensWitness : public GeneralWitness {
public:
    explicit DumpStringTokensWitness(Malvor& owner);
    const char* name() const override { return "DumpStringTokens"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override;

private:
    TypedParameter<TypedVariable<bool>> m_sort{"sort", "Should we sort by string rather than token order?",
                                               TypedVariable<bool>(true)};
};
