#pragma once

#include "malvor/witness/general/GeneralWitness.h"

// "MessageBox": asks a question with up to three buttons; the result is the
// text of the button chosen, as the caller wrote it.
class MessageBoxWitness : public GeneralWitness {
public:
    explicit MessageBoxWitness(Malvor& owner);
    const char* name() const override { return "MessageBox"; }
    Variable* result() override { return &m_result; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override;

private:
    TypedParameter<stringVariable> m_message{"message", "Message text"};
    TypedParameter<stringVariable> m_button1{"button1", "Button #1 text", stringVariable("ok")};
    TypedParameter<stringVariable> m_button2{"button2", "Button #2 text", stringVariable("")};
    TypedParameter<stringVariable> m_button3{"button3", "Button #3 text", stringVariable("")};
    TypedParameter<stringVariable> m_title{"title", "Popup window title", stringVariable("Malvor")};
    stringVariable m_result;
};
