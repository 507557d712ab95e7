/*
 * Base of the script plug-ins. It owns the name, interpreter, program, defines and the
 * LumParameters built from the script's list variables. readParams makes parameters on demand and
 * never makes two with the same name, so callers get pointers that stay owned by the plug-in;
 * parameter() looks them up by name.
 */
#include "vesklib/plugins/ScrivancePlugin.h"

#include "malvor/Malvor.h"
#include "malvor/StatementList.h"
#include "malvor/Variable.h"
#include "malvor/VariableMap.h"
#include "scene/lum/LumParameter.h"

#include <algorithm>

ScrivancePlugin::ScrivancePlugin(std::string name, std::unique_ptr<Malvor> interpreter,
                                 std::unique_ptr<StatementList> program, StringAttribTable defines)
    : m_name(std::move(name)),
      m_interpreter(std::move(interpreter)),
      m_program(std::move(program)),
      m_defines(std::move(defines))
{
}

ScrivancePlugin::~ScrivancePlugin()
{
    // Releases the program, then the interpreter, then the parameters, whatever the member
    // declaration order.
    m_program.reset();
    m_interpreter.reset();
    m_parameters.clear();
}

std::vector<std::string> ScrivancePlugin::readParams(const char* listName, const VariableMap& variables)
{
    std::vector<std::string> names;
    const auto* const list = dynamic_cast<const ListVariable*>(variables.get(StringToken(listName)));
    if (!list)
        return names;
    for (int i = 0; i < list->size(); ++i) {
        const Variable* const element = list->at(i);
        const std::string text = element->toString();
        // Every listed name is returned, repeats included, even when its parameter already exists.
        names.push_back(text);
        const StringToken token(text);
        // A name seen before keeps its first parameter, so the first description wins.
        if (parameter(token))
            continue;
        const std::string label = element->label.text();
        std::unique_ptr<LumParameter> made;
        // A variable named like the parameter that is itself a list describes it; makeLumParameter
        // may still give null.
        if (const auto* const described = dynamic_cast<const ListVariable*>(variables.get(token)))
            made = described->makeLumParameter(token, label);
        if (!made)
            made = std::make_unique<BoolLumParameter>(token, StringToken(), label);
        m_parameters.push_back(std::move(made));
    }
    return names;
}

bool ScrivancePlugin::hasFlag(const char* flag) const
{
    // A flag counts as set when its value's text in the defines is non-empty.
    return !StringToken::textOf(m_defines.get(StringToken(flag))).empty();
}

LumParameter* ScrivancePlugin::parameter(StringToken name) const
{
    // Linear search by name token; nullptr when absent.
    const auto found = std::find_if(m_parameters.begin(), m_parameters.end(),
                                    [name](const std::unique_ptr<LumParameter>& p) { return p->name == name; });
    return found == m_parameters.end() ? nullptr : found->get();
}

void ScrivancePlugin::resetVariables()
{
    // Clears all variables, then sets msg to "v".
    m_interpreter->variables.clear();
    m_interpreter->variables.setString(MalvorTokens::msg, "v");
}
