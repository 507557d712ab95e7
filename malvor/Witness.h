#pragma once

#include "malvor/Malvor.h"
#include "malvor/Parameter.h"
#include "malvor/WitnessInfo.h"

#include <memory>
#include <string>
#include <vector>

class ArgumentList;
class StatementList;

// A script command. One object lives for one call: created by its record's
// factory, bound, executed, asked for its result and deleted.
class Witness {
public:
    // A value only program code can hand to the command (shown by help).
    struct CodeParameter {
        std::string type;
        std::string name;
        std::string fallback;
        std::string description;
    };

    explicit Witness(Malvor& owner);
    Witness(const Witness&) = delete;
    Witness& operator=(const Witness&) = delete;
    virtual ~Witness();

    virtual void addParameters() {}
    virtual const char* name() const = 0;
    // Compile-time commands may keep the block and clear the reference.
    virtual void compileBlock(std::shared_ptr<StatementList>& block);
    virtual void runBlock(StatementList* block);
    virtual void undo();
    virtual void execute(StatementList* block) = 0;
    virtual Variable* result();

    void error(const char* format, ...) MALVOR_PRINTF(2, 3);
    void print(const char* format, ...) MALVOR_PRINTF(2, 3);
    void printVerbose(const char* format, ...) MALVOR_PRINTF(2, 3);
    void progress(char character);

    // Binds evaluated arguments to the declared parameters; false on error.
    bool bindParameters(const ArgumentList& arguments, const std::string& messagePrefix,
                        const std::string& tracePrefix);
    // Prints the call with the bound values (all parameters without flags).
    void traceCall(const std::vector<bool>* bound, const std::string& tracePrefix);

    Malvor& owner;
    std::vector<Parameter*> parameters;
    std::vector<CodeParameter> codeParameters;
    bool done = false;

protected:
    void addParameter(Parameter& parameter) { parameters.push_back(&parameter); }
    // For derived destructors: when done, prints "Undoing <name>" and pushes
    // the keyword's section; the caller then runs its own undo and calls
    // finishUndo.
    bool beginUndo();
    void finishUndo();
};
