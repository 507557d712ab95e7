#pragma once

#include "scene/base/StringToken.h"
#include "scene/model/AttribTable.h"

#include <memory>
#include <string>
#include <vector>

class LumParameter;
class Malvor;
class StatementList;
class VariableMap;

// What every kind of script plug-in holds: its name, its interpreter and
// compiled program, the flags of its "defines" list and its parameters.
class ScrivancePlugin {
public:
    ScrivancePlugin(std::string name, std::unique_ptr<Malvor> interpreter, std::unique_ptr<StatementList> program,
                    StringAttribTable defines);
    ~ScrivancePlugin();
    ScrivancePlugin(const ScrivancePlugin&) = delete;
    ScrivancePlugin& operator=(const ScrivancePlugin&) = delete;

    // Adds a parameter for each element of the list variable that has none
    // yet; returns the texts of all elements.
    std::vector<std::string> readParams(const char* listName, const VariableMap& variables);
    // A flag of "defines" counts as set when its value is not empty.
    bool hasFlag(const char* flag) const;
    // The parameter with that name, or null.
    LumParameter* parameter(StringToken name) const;
    // Clears the interpreter's variables and sets "msg" = "v" again.
    void resetVariables();

    const std::string& pluginName() const { return m_name; }
    Malvor* interpreter() const { return m_interpreter.get(); }
    StatementList* program() const { return m_program.get(); }
    const std::vector<std::unique_ptr<LumParameter>>& parameters() const { return m_parameters; }

private:
    std::string m_name;
    std::unique_ptr<Malvor> m_interpreter;
    std::unique_ptr<StatementList> m_program;
    StringAttribTable m_defines;
    std::vector<std::unique_ptr<LumParameter>> m_parameters;
};
