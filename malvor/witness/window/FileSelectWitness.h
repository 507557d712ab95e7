#pragma once

#include "malvor/witness/general/GeneralWitness.h"

// "FileSelector": asks for a file name through the open or save dialog; the
// result is the name, or an empty text when the dialog was dismissed.
class FileSelectWitness : public GeneralWitness {
public:
    explicit FileSelectWitness(Malvor& owner);
    const char* name() const override { return "FileSelector"; }
    Variable* result() override { return &m_result; }
    static WitnessInfo makeInfo(Malvor& owner);

    // The dialog's filter text: each filter followed by ";;", then "All Files (*)".
    static std::string filterText(const stringListVariable& filters);

protected:
    void work() override;

private:
    TypedParameter<boolVariable> m_open{"open", "Is this a load dialog, or a save dialog?", boolVariable(true)};
    TypedParameter<stringVariable> m_title{"title", "File selector title string", stringVariable("Select File")};
    TypedParameter<stringVariable> m_file{"file", "Initial filename", stringVariable("")};
    TypedParameter<stringListVariable> m_filters{
        "filters",
        "List of filter strings, in the form 'Description (*.type, *type2)'. A *.* option will automatically be "
        "added to the end of this list",
        stringListVariable()};
    stringVariable m_result;
};
