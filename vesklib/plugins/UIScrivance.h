#pragma once

#include "vesklib/commands/Command.h"
#include "vesklib/plugins/ScrivancePlugin.h"

#include <map>
#include <string>

// A menu plug-in: a command that asks for the script's parameters and runs
// the script over the current scene ("nolum": without one; "edit": the run
// cannot be undone and marks the scene changed).
class UIScrivance : public Command, public ScrivancePlugin {
    Q_OBJECT
public:
    UIScrivance(std::string name, std::string fileName, std::unique_ptr<Malvor> interpreter,
                std::unique_ptr<StatementList> program, StringAttribTable defines);

    // The command's action.
    void execute();

    const std::string& fileName() const { return m_fileName; }
    // The last values chosen in the dialog, by name token id.
    const std::map<int32_t, std::string>& rememberedStrings() const { return m_rememberedStrings; }
    const std::map<int32_t, float>& rememberedNumbers() const { return m_rememberedNumbers; }

protected:
    void emitCommand() override;
    void emitState(CommandState* status) override;

private:
    bool askParameters(bool edit);

    std::string m_fileName;
    std::map<int32_t, std::string> m_rememberedStrings;
    std::map<int32_t, float> m_rememberedNumbers;
};
