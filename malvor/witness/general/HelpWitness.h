#pragma once

#include "malvor/witness/general/GeneralWitness.h"

// "help": the topic list, the fixed pages, the chunk types and a page per
// registered command, as wrapped text or as HTML.
class HelpWitness : public GeneralWitness {
public:
    explicit HelpWitness(Malvor& owner);
    const char* name() const override { return "help"; }
    static WitnessInfo makeInfo(Malvor& owner);

    // Prints the pages of a topic from program code, without a block.
    static void invoke(Malvor& malvor, const stringVariable& topic, const TypedVariable<bool>& html);

protected:
    void work() override;

private:
    TypedParameter<stringVariable> m_topic{"topic", "Choose which help page to display", stringVariable("")};
    TypedParameter<TypedVariable<bool>> m_html{"html", "Output in HTML format", TypedVariable<bool>(false)};
};
