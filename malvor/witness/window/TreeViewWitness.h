#pragma once

#include "malvor/witness/general/GeneralWitness.h"

// "TreeView": shows a LUM file as a tree of chunks in a modal window, with
// the dump of the selected row beside it. The block runs after the window
// closes.
class TreeViewWitness : public GeneralWitness {
public:
    explicit TreeViewWitness(Malvor& owner);
    const char* name() const override { return "TreeView"; }
    static WitnessInfo makeInfo(Malvor& owner);

    // Runs the command from program code, without a block.
    static void invoke(Malvor& owner, const lumVariable& lum, const stringListVariable& columns,
                       const std::string& title, int width, int height, bool showHidden, bool tess,
                       int tessTangents, bool tessTopology);

protected:
    void work() override;

private:
    TypedParameter<lumVariable> m_lum{"lum", "The file to display"};
    TypedParameter<stringListVariable> m_columns{
        "columns", "List of attributes to display in additional viewer columns", stringListVariable()};
    TypedParameter<stringVariable> m_title{"title", "Window title", stringVariable("LUM Viewer")};
    TypedParameter<intVariable> m_width{"width", "Window width", intVariable(800)};
    TypedParameter<intVariable> m_height{"height", "Window height", intVariable(800)};
    TypedParameter<boolVariable> m_showHidden{"show_hidden", "Should we show hidden chunks?", boolVariable(false)};
    TypedParameter<boolVariable> m_tess{"tess", "Should we include tesselated face data in the dump?",
                                        boolVariable(false)};
    TypedParameter<intVariable> m_tessTangents{
        "tess_tangents",
        "Should we include tesselated tangent space vectors? (0=no, 1=if they already exist, 2=always, 3=include "
        "face tangents",
        intVariable(0)};
    TypedParameter<boolVariable> m_tessTopology{
        "tess_topology", "Should we include topology info for the tesselated face data?", boolVariable(false)};
};
