/*
 * Defines the interpreter's shared tokens, its filtering message output and the interpreter
 * itself. MalvorMessageOutput reads its switches from the owner's variables once attach has run;
 * without an owner, setting yields empty text. Malvor compiles text into a StatementList, runs it
 * and keeps the command registry. Errors go through a section that is always shown and set the
 * sticky error flag. Registry changes made during a compile are logged as undo actions and
 * replayed only if that compile fails.
 */
#include "malvor/Malvor.h"

#include "malvor/BibleScholar.h"
#include "malvor/StatementList.h"
#include "malvor/Witness.h"
#include "scene/base/SceneEnvironment.h"

#include <cstdarg>

namespace MalvorTokens {
const StringToken msg("msg");
const StringToken dot("dot");
const StringToken log("log");
const StringToken armageddon("ARMAGEDDON");
const StringToken result("_");
const StringToken returned("return");
const StringToken cmd("cmd");
const StringToken scrivance("scrivance");
const StringToken var("var");
}  // namespace MalvorTokens

// ---- message output

MalvorMessageOutput::~MalvorMessageOutput() {
    if (m_logFile)
        std::fclose(m_logFile);
}

void MalvorMessageOutput::attach(Malvor& owner) {
    m_owner = &owner;
    // Forces level to reread the switches from the new owner.
    m_cachedLevel = -1;
    if (m_logFile)
        return;
    const std::string name = owner.variables.getString(MalvorTokens::log, "");
    if (name.empty())
        return;
    // Opened once, truncating any earlier file, and unbuffered so each write reaches the file at
    // once.
    m_logFile = std::fopen(name.c_str(), "w");
    if (m_logFile)
        std::setvbuf(m_logFile, nullptr, _IONBF, 0);
}

// The "msg" setting for a section: errors always show everything, a
// section's own switch comes before the global one.
std::string MalvorMessageOutput::setting(StringToken section) const {
    if (section == MalvorTokens::armageddon)
        return "v";
    if (!m_owner)
        return {};
    std::string value;
    // Example: in section for, msg_for is read first, and msg only when msg_for is empty.
    if (!section.empty())
        value = m_owner->variables.getString(switchName(section), "");
    if (value.empty())
        value = m_owner->variables.getString(MalvorTokens::msg, "");
    return value;
}

// "msg_" and the section's name, made once per section.
StringToken MalvorMessageOutput::switchName(StringToken section) const {
    // The map is mutable so this const lookup can fill it; its keys are the token ids.
    const auto known = m_switchNames.find(section.id());
    if (known != m_switchNames.end())
        return known->second;
    const StringToken name("msg_" + section.text());
    m_switchNames.emplace(section.id(), name);
    return name;
}

// 0 shows nothing, 1 normal messages, 2 verbose ones as well.
int MalvorMessageOutput::level() {
    const StringToken section = currentSection();
    // The level is cached per section and recomputed only when the section changes or attach has
    // reset it.
    if (section == m_cachedSection && m_cachedLevel != -1)
        return m_cachedLevel;
    m_cachedSection = section;
    const std::string value = setting(section);
    bool shown = true;
    if (value == "verbose" || value == "v")
        m_cachedLevel = 2;
    else if (parseBooleanWord(value, shown))
        m_cachedLevel = shown ? 1 : 0;
    else
        m_cachedLevel = 1;
    return m_cachedLevel;
}

void MalvorMessageOutput::output(const char* format, va_list arguments, bool verbose,
                                 bool withSection) {
    // Level 0 hides both kinds, 1 hides only verbose text and 2 hides nothing; this filter applies
    // before any forward.
    if ((verbose ? 1 : 0) >= level())
        return;
    if (forward) {
        forward->output(format, arguments, verbose, withSection);
        return;
    }
    MessageOutput::output(format, arguments, verbose, withSection);
}

bool MalvorMessageOutput::shows(bool verbose) {
    if ((verbose ? 1 : 0) >= level())
        return false;
    // Shown only when this level and the forward, if any, both show it.
    return !forward || forward->shows(verbose);
}

void MalvorMessageOutput::write(const char* text) {
    // Text written in the log section goes only to the log file, not to stdout.
    if (currentSection() != MalvorTokens::log) {
        // After progress dots the line is still open, so a newline comes first.
        if (m_pendingNewline) {
            std::fputc('\n', stdout);
            m_pendingNewline = false;
        }
        std::fputs(text, stdout);
    }
    if (m_logFile)
        std::fputs(text, m_logFile);
}

void MalvorMessageOutput::progress(char character) {
    // Both switches default to true when unset; with no owner, dots always print.
    if (m_owner && (!m_owner->variables.getBool(MalvorTokens::msg, true) ||
                    !m_owner->variables.getBool(MalvorTokens::dot, true)))
        return;
    if (forward) {
        forward->progress(character);
        return;
    }
    std::fputc(character, stdout);
    std::fflush(stdout);
    m_pendingNewline = true;
}

void MalvorMessageOutput::pushSection(StringToken section) {
    MessageOutput::pushSection(section);
    // Section and indent changes reach the forward too, so its prefixes keep in step.
    if (forward)
        forward->pushSection(section);
}

void MalvorMessageOutput::popSection() {
    MessageOutput::popSection();
    if (forward)
        forward->popSection();
}

void MalvorMessageOutput::indent() {
    MessageOutput::indent();
    if (forward)
        forward->indent();
}

void MalvorMessageOutput::unindent() {
    MessageOutput::unindent();
    if (forward)
        forward->unindent();
}

// ---- interpreter

Malvor::Malvor(const std::string& name, MessageOutput* output, bool importEnvironment)
    : toolName(name) {
    if (!toolName.empty())
        setSceneToolName(toolName);
    // This runs before the own output attaches, so environment values of log and msg take effect.
    if (importEnvironment)
        variables.importEnvironment();
    if (output) {
        messageOutput = output;
        return;
    }
    m_ownOutput.attach(*this);
    messageOutput = &m_ownOutput;
}

Malvor::~Malvor() = default;

std::unique_ptr<StatementList> Malvor::compile(const std::string& fileName, const std::string& text,
                                               const std::string& location) {
    // Undo actions before this mark belong to enclosing compiles and are left alone.
    const size_t undoStart = m_compileUndo.size();
    ++m_compileDepth;
    std::unique_ptr<StatementList> program = compileProgram(fileName, text, location);
    --m_compileDepth;
    if (!program) {
        // Newest first, so a record replaced twice ends as it was.
        while (m_compileUndo.size() > undoStart) {
            const std::function<void()> undo = std::move(m_compileUndo.back());
            m_compileUndo.pop_back();
            undo();
        }
    }
    // Only the outermost compile drops the log. A nested compile that succeeded is therefore still
    // taken back if the compile around it fails.
    if (m_compileDepth == 0)
        m_compileUndo.clear();
    return program;
}

void Malvor::undoOnFailedCompile(std::function<void()> undo) {
    // Outside any compile the action is discarded, since no failure could trigger it.
    if (m_compileDepth > 0)
        m_compileUndo.push_back(std::move(undo));
}

std::unique_ptr<StatementList> Malvor::compileProgram(const std::string& fileName, const std::string& text,
                                                      const std::string& location) {
    // Cleared first, so an error left from earlier does not fail this compile.
    errorFlag = false;
    SectionScope scope(messageOutput, MalvorTokens::scrivance);
    BibleScholar scholar(*this, fileName, text, location);
    // The scholar's constructor can already report errors while reading the text.
    if (errorFlag)
        return nullptr;
    auto program = std::make_unique<StatementList>(*this, scholar, StatementList::Block, "");
    if (errorFlag)
        return nullptr;
    return program;
}

bool Malvor::run(StatementList* program) {
    errorFlag = false;
    // A null program runs nothing and counts as success.
    if (program)
        program->execute(MalvorTokens::cmd);
    return !errorFlag;
}

WitnessInfo& Malvor::registerWitness(const WitnessInfo& info) {
    const int32_t id = info.keyword.id();
    // std::map keeps the returned reference valid across later insertions.
    auto [entry, inserted] = m_registry.try_emplace(id, info);
    if (inserted) {
        undoOnFailedCompile([this, id] { m_registry.erase(id); });
        return entry->second;
    }
    // The lambda holds a copy of the replaced record, which is restored if the compile fails.
    undoOnFailedCompile([this, id, previous = entry->second] { m_registry.insert_or_assign(id, previous); });
    entry->second = info;
    return entry->second;
}

WitnessInfo* Malvor::findWitness(StringToken keyword) {
    const auto entry = m_registry.find(keyword.id());
    return entry == m_registry.end() ? nullptr : &entry->second;
}

void Malvor::error(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    verror(format, arguments);
    va_end(arguments);
}

void Malvor::verror(const char* format, va_list arguments) {
    messageOutput->pushSection(MalvorTokens::armageddon);
    messageOutput->vprint(format, arguments);
    messageOutput->popSection();
    // The flag is set after printing and stays set until the next compile or run clears it.
    errorFlag = true;
}

void Malvor::print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    messageOutput->vprint(format, arguments);
    va_end(arguments);
}

void Malvor::printVerbose(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    messageOutput->vprintVerbose(format, arguments);
    va_end(arguments);
}

// ---- registration records

WitnessInfo::WitnessInfo(Malvor& owner, const char* keyword, const char* description,
                         const char* category, const char* author, const char* implementation,
                         bool compileTime, bool undoable, Factory factory)
    : keyword(keyword), description(description ? description : ""),
      category(category ? category : ""), author(author ? author : ""),
      implementation(implementation ? implementation : ""), compileTime(compileTime),
      undoable(undoable), factory(factory), owner(&owner) {}

// Builds a new command through the stored factory, passing it this record.
std::unique_ptr<Witness> WitnessInfo::create() const {
    return factory(*this);
}
