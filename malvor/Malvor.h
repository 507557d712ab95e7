#pragma once

#include "malvor/VariableMap.h"
#include "malvor/WitnessInfo.h"
#include "scene/base/MessageOutput.h"
#include "scene/base/StringToken.h"

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Malvor;
class StatementList;

#define MALVOR_PRINTF(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))

// The interpreter's own output: message levels per section from the
// variables "msg" and "msg_<section>", progress dots and the log file.
class MalvorMessageOutput : public MessageOutput {
public:
    MalvorMessageOutput() = default;
    ~MalvorMessageOutput() override;

    void progress(char character) override;
    void pushSection(StringToken section) override;
    void popSection() override;
    void indent() override;
    void unindent() override;
    void output(const char* format, va_list arguments, bool verbose, bool withSection) override;
    bool shows(bool verbose) override;
    // Counts the lines of the output it forwards to, so that callers see what they printed.
    int32_t messageCount() const override { return forward ? forward->messageCount() : MessageOutput::messageCount(); }
    void write(const char* text) override;

    // Takes the owner's variables as the switches; opens the "log" file.
    void attach(Malvor& owner);

    MessageOutput* forward = nullptr;

private:
    std::string setting(StringToken section) const;
    StringToken switchName(StringToken section) const;
    int level();

    bool m_pendingNewline = false;
    std::FILE* m_logFile = nullptr;
    Malvor* m_owner = nullptr;
    StringToken m_cachedSection;
    int m_cachedLevel = -1;
    mutable std::unordered_map<int32_t, StringToken> m_switchNames;
};

// The Scrivance interpreter: command registry, variables, message output and
// a sticky error flag.
class Malvor {
public:
    Malvor(const std::string& toolName, MessageOutput* output, bool importEnvironment);
    Malvor(const Malvor&) = delete;
    Malvor& operator=(const Malvor&) = delete;
    virtual ~Malvor();

    // A program from the text and then the file's lines, or null on error.
    // A compile that fails takes back what it registered (subroutines), so
    // a corrected script compiles and no later one runs a failed body.
    virtual std::unique_ptr<StatementList> compile(const std::string& fileName,
                                                   const std::string& text,
                                                   const std::string& location);
    virtual bool run(StatementList* program);
    virtual WitnessInfo& registerWitness(const WitnessInfo& info);
    virtual void error(const char* format, ...) MALVOR_PRINTF(2, 3);
    virtual void verror(const char* format, va_list arguments);

    void print(const char* format, ...) MALVOR_PRINTF(2, 3);
    void printVerbose(const char* format, ...) MALVOR_PRINTF(2, 3);

    // The registered record of a keyword, or null.
    WitnessInfo* findWitness(StringToken keyword);
    // While a compile runs: an action that takes back one of its effects
    // should the compile fail. Outside a compile it is dropped.
    void undoOnFailedCompile(std::function<void()> undo);
    const std::map<int32_t, WitnessInfo>& registry() const { return m_registry; }

    // Runs a tool command line; 0 when a script ran without error.
    int runCommandLine(int argumentCount, const char* const* arguments);
    void printLogHeader(int argumentCount, const char* const* arguments);

    bool usesOwnOutput() const { return messageOutput == &m_ownOutput; }
    MalvorMessageOutput& ownOutput() { return m_ownOutput; }

    std::string toolName;
    VariableMap variables;
    MessageOutput* messageOutput = nullptr;
    bool errorFlag = false;
    // Lets "interface" blocks run while a script compiles.
    bool runInterfaceBlocks = false;

private:
    std::unique_ptr<StatementList> compileProgram(const std::string& fileName, const std::string& text,
                                                  const std::string& location);

    std::map<int32_t, WitnessInfo> m_registry;
    MalvorMessageOutput m_ownOutput;
    int m_compileDepth = 0;
    std::vector<std::function<void()>> m_compileUndo; // of the compiles running

};

// The debug-output hook of a command-line run: prints through the running
// interpreter and keeps the text from the default outputs.
bool malvorDebugOutput(const char* prefix, const char* text);

// Interned before the program starts.
namespace MalvorTokens {
extern const StringToken msg;
extern const StringToken dot;
extern const StringToken log;
extern const StringToken armageddon;
extern const StringToken result;   // "_"
extern const StringToken returned; // "return"
extern const StringToken cmd;
extern const StringToken scrivance;
extern const StringToken var;
}

// Pushes a message section for the length of a scope.
class SectionScope {
public:
    SectionScope(MessageOutput* output, StringToken section) : m_output(output) {
        m_output->pushSection(section);
    }
    ~SectionScope() { m_output->popSection(); }
    SectionScope(const SectionScope&) = delete;
    SectionScope& operator=(const SectionScope&) = delete;

private:
    MessageOutput* m_output;
};
