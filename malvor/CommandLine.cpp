/*
 * Runs a script from the process command line. Arguments are sorted into help requests, an inline
 * script after a lone "-", name=value variable settings, a script file and its positional
 * parameters. While the script compiles and runs, the interpreter is published in a file-level
 * pointer and a debug output hook is installed, so debug text reaches the interpreter's print.
 * Both are restored afterwards, so an outer run sees its own state again. A log header with tool,
 * time, arguments and the variable table comes before the run.
 */
#include "malvor/Malvor.h"
#include "malvor/StatementList.h"
#include "malvor/Witness.h"

#include "Core/Debug.h"
#include "oss_factory.h"

#include <cstring>
#include <ctime>

namespace {

// The interpreter whose command line is running; the debug hook prints
// through it.
Malvor* runningInterpreter = nullptr;

// Shows the help pages of a topic in text form through the registered
// "help" command, run directly as program code runs it.
void showHelp(Malvor& malvor, const std::string& topic) {
    // Help is a registered witness; without it there is nothing to show, so the error is reported
    // and nothing runs.
    WitnessInfo* const info = malvor.findWitness(StringToken("help"));
    if (!info) {
        malvor.error("No help pages: the help witness is not registered");
        return;
    }
    std::unique_ptr<Witness> help = info->create();
    // Parameters are matched by name, and any others keep the defaults the witness gave them; html
    // is forced to false so the pages come out as text.
    for (Parameter* const parameter : help->parameters) {
        if (parameter->name() == StringToken("topic"))
            parameter->variable()->assign(stringVariable(topic));
        else if (parameter->name() == StringToken("html"))
            parameter->variable()->assign(TypedVariable<bool>(false));
    }
    help->execute(nullptr);
}

// Joins arguments from index first with single spaces, treating null entries as empty; for
// {"tool", "-", "a", "b"} and first 2 the result is "a b".
std::string joinArguments(int count, const char* const* arguments, int first) {
    std::string text;
    for (int index = first; index < count; ++index) {
        if (index > first)
            text += ' ';
        text += arguments[index] ? arguments[index] : "";
    }
    return text;
}

}  // namespace

// Passes text through a "%s" format so percent signs in it print literally; text is dropped when
// no command line is running.
bool malvorDebugOutput(const char*, const char* text) {
    if (runningInterpreter && text)
        runningInterpreter->print("%s", text);
    return false;
}

int Malvor::runCommandLine(int argumentCount, const char* const* arguments) {
    ossInit();
    auto parameters = std::make_unique<stringListVariable>();
    std::string scriptFile;
    std::string scriptText;

    for (int index = 1; index < argumentCount; ++index) {
        const std::string argument = arguments[index] ? arguments[index] : "";
        // Any option such as "-h" or "--help" stops parsing and shows help, taking the following
        // argument, if any, as the topic, with exit code 1. A lone "-" fails the size check and
        // falls through.
        if (argument.size() > 1 && argument[0] == '-') {
            showHelp(*this, index + 1 < argumentCount && arguments[index + 1] ? arguments[index + 1] : "");
            return 1;
        }
        if (argument == "-") {
            // Everything after "-" is script text, so later "name=value" words are not treated as
            // settings.
            scriptText = joinArguments(argumentCount, arguments, index + 1);
            break;
        }
        const size_t equals = argument.find('=');
        if (equals != std::string::npos) {
            variables.setString(StringToken(argument.substr(0, equals)), argument.substr(equals + 1));
            continue;
        }
        // The first plain argument names the script file; each later one becomes a positional
        // parameter.
        if (scriptFile.empty())
            scriptFile = argument;
        else
            parameters->appendString(argument);
    }
    if (scriptFile.empty() && scriptText.empty()) {
        showHelp(*this, "");
        return 1;
    }

    if (usesOwnOutput())
        ownOutput().attach(*this);
    // Saved before being replaced so the outer interpreter and hook come back when this run ends.
    Malvor* const previousInterpreter = runningInterpreter;
    runningInterpreter = this;
    const Core::DebugOutputHook previousHook = Core::setDebugOutputHook(malvorDebugOutput);

    // Values are copied out first because the list itself is moved into the "*" variable; then
    // "1", "2", ... hold each value in order.
    std::vector<std::string> positional;
    for (const stringVariable& element : *parameters)
        positional.push_back(element.value);
    variables.set(StringToken("*"), std::move(parameters));
    for (size_t index = 0; index < positional.size(); ++index)
        variables.setString(StringToken(std::to_string(index + 1)), positional[index]);

    printLogHeader(argumentCount, arguments);
    if (std::unique_ptr<StatementList> program = compile(scriptFile, scriptText, "commandline"))
        run(program.get());

    // Variables are cleared before the hook and interpreter are restored, whether or not compile
    // produced a program.
    variables.clear();
    Core::setDebugOutputHook(previousHook);
    runningInterpreter = previousInterpreter;
    return errorFlag ? 1 : 0;
}

void Malvor::printLogHeader(int argumentCount, const char* const* arguments) {
    {
        SectionScope scope(messageOutput, MalvorTokens::log);
        if (!toolName.empty())
            print("Tool: %s", toolName.c_str());
        const std::time_t now = std::time(nullptr);
        char buffer[64] = "";
        // ctime_r writes a line ending in a newline; strcspn finds the first CR or LF and cuts the
        // text there.
        ctime_r(&now, buffer);
        buffer[std::strcspn(buffer, "\r\n")] = '\0';
        print("Time: %s", buffer);
        print("Args: %s", joinArguments(argumentCount, arguments, 0).c_str());
    }
    // The log section closes at the brace above before the variable section opens, so the two
    // print as separate sections.
    SectionScope scope(messageOutput, MalvorTokens::var);
    printVerbose("Variables:");
    variables.print(*messageOutput);
}
