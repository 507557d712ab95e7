#include "malvor/Witness.h"

#include "malvor/StatementList.h"

#include <cstdarg>

namespace {

// A traced value longer than 256 chars shows only its first 42 followed by " ..." on the call
// line; the whole text follows on a verbose line, cut to 32767 chars.
constexpr size_t traceValueLimit = 256;
constexpr size_t traceHead = 42;
constexpr size_t verboseLimit = 32768;

// Whether a parameter would take a value, tried on a copy.
bool accepts(Parameter& parameter, const Variable& value) {
    // Assigning to a clone leaves the parameter's own value unchanged whatever the outcome.
    const std::unique_ptr<Variable> trial = parameter.variable()->clone();
    return trial->assign(value);
}

}  // namespace

Witness::Witness(Malvor& owner) : owner(owner) {}

Witness::~Witness() = default;

void Witness::compileBlock(std::shared_ptr<StatementList>&) {}

void Witness::runBlock(StatementList* block) {
    if (block)
        block->execute(MalvorTokens::cmd);
}

void Witness::undo() {
    done = false;
}

Variable* Witness::result() {
    return nullptr;
}

void Witness::error(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    owner.verror(format, arguments);
    va_end(arguments);
}

void Witness::print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    owner.messageOutput->vprint(format, arguments);
    va_end(arguments);
}

void Witness::printVerbose(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    owner.messageOutput->vprintVerbose(format, arguments);
    va_end(arguments);
}

void Witness::progress(char character) {
    owner.messageOutput->progress(character);
}

// Returns false without printing when done is unset; only a true result pushes a section, so
// finishUndo belongs only after a true result.
bool Witness::beginUndo() {
    if (!done)
        return false;
    print("Undoing %s", name());
    owner.messageOutput->pushSection(StringToken(name()));
    return true;
}

void Witness::finishUndo() {
    owner.messageOutput->popSection();
}

bool Witness::bindParameters(const ArgumentList& arguments, const std::string& messagePrefix,
                             const std::string& tracePrefix) {
    // Composed only for an error message.
    std::string prefixText;
    // Built at most once and only when an error is reported, so a successful bind composes no
    // prefix text.
    const auto prefix = [&]() -> const std::string& {
        if (prefixText.empty())
            prefixText = messagePrefix + name() + " witness: ";
        return prefixText;
    };
    const size_t count = parameters.size();
    std::vector<bool> bound(count, false);

    int positionalCount = 0;
    // Positional arguments are the leading unlabelled ones; any unlabelled argument after a
    // labelled one is rejected below.
    while (positionalCount < arguments.size() && arguments.label(positionalCount).empty())
        ++positionalCount;

    for (int index = positionalCount; index < arguments.size(); ++index) {
        const StringToken label = arguments.label(index);
        if (label.empty()) {
            error("%sanonymous parameters must come before all the named ones", prefix().c_str());
            return false;
        }
        // Linear search by name; an unknown label or a second argument with the same label fails
        // the whole bind.
        size_t slot = 0;
        while (slot < count && parameters[slot]->name() != label)
            ++slot;
        if (slot == count) {
            error("%sunknown parameter %s", prefix().c_str(), label.c_str());
            return false;
        }
        Parameter& parameter = *parameters[slot];
        if (bound[slot]) {
            error("%sduplicate parameter %s", prefix().c_str(), parameter.name().c_str());
            return false;
        }
        const Variable& value = arguments.value(index);
        if (!parameter.variable()->assign(value)) {
            error("%scan't assign '%s' to %s parameter %s", prefix().c_str(), value.toString().c_str(),
                  parameter.variable()->typeName().c_str(), parameter.name().c_str());
            return false;
        }
        bound[slot] = true;
    }

    // The implicit first argument "$_".
    size_t start = 0;
    // $_ fills the first parameter only when no named argument did and the first positional
    // argument, if any, would be refused; positional arguments then shift one slot right. Example:
    // parameters (a, b), one positional argument that a refuses and a $_ that a accepts bind $_ to
    // a and the argument to b. If $_ is absent or refused, start stays 0 and the argument fails
    // against a below.
    if (count > 0 && !bound[0]) {
        const bool firstFits = positionalCount > 0 && accepts(*parameters[0], arguments.value(0));
        const Variable* const implicit = owner.variables.get(MalvorTokens::result);
        if (!firstFits && implicit && parameters[0]->variable()->assign(implicit)) {
            bound[0] = true;
            start = 1;
        }
    }

    for (int index = 0; index < positionalCount; ++index) {
        const size_t slot = start + static_cast<size_t>(index);
        if (slot >= count) {
            error("%scall has too many parameters", prefix().c_str());
            return false;
        }
        Parameter& parameter = *parameters[slot];
        // A slot already filled by a named argument, e.g. two positional arguments when the second
        // parameter was also named, counts as a duplicate.
        if (bound[slot]) {
            error("%sduplicate parameter %s", prefix().c_str(), parameter.name().c_str());
            return false;
        }
        const Variable& value = arguments.value(index);
        if (!parameter.variable()->assign(value)) {
            error("%scan't assign '%s' to %s parameter %s", prefix().c_str(), value.toString().c_str(),
                  parameter.variable()->typeName().c_str(), parameter.name().c_str());
            return false;
        }
        bound[slot] = true;
    }

    for (size_t slot = 0; slot < count; ++slot) {
        if (bound[slot])
            continue;
        Parameter& parameter = *parameters[slot];
        const Variable* const fallback = parameter.defaultValue();
        if (!fallback) {
            error("%smissing parameter %s", prefix().c_str(), parameter.name().c_str());
            return false;
        }
        const std::string variableName = std::string(name()) + "_" + parameter.name().text();
        if (const Variable* const preset = owner.variables.get(StringToken(variableName))) {
            if (!parameter.variable()->assign(preset)) {
                error("%scan't assign '%s' (from variable %s) to %s parameter %s", prefix().c_str(),
                      preset->toString().c_str(), variableName.c_str(),
                      parameter.variable()->typeName().c_str(), parameter.name().c_str());
                return false;
            }
            // Marked bound so the trace shows values taken from variables; values taken from
            // declared defaults stay unmarked and are left out of the trace.
            bound[slot] = true;
            continue;
        }
        parameter.variable()->assign(fallback);
    }

    traceCall(&bound, tracePrefix);
    return true;
}

void Witness::traceCall(const std::vector<bool>* bound, const std::string& tracePrefix) {
    if (!owner.messageOutput->shows(false))
        return;
    std::string line = tracePrefix + name() + " (";
    std::vector<std::string> longTexts;
    bool first = true;
    for (size_t slot = 0; slot < parameters.size(); ++slot) {
        // With a bound vector only bound slots are listed; a null pointer lists every parameter.
        if (bound && !(*bound)[slot])
            continue;
        Parameter& parameter = *parameters[slot];
        std::string text = parameter.variable()->toString();
        if (text.size() > traceValueLimit) {
            longTexts.push_back(text);
            text = text.substr(0, traceHead) + " ...";
        }
        if (!first)
            line += ", ";
        first = false;
        line += parameter.name().text() + "=" + text;
    }
    line += ")";
    print("%s", line.c_str());
    for (const std::string& text : longTexts) {
        if (text.size() < verboseLimit) {
            printVerbose("... = %s", text.c_str());
            continue;
        }
        // Example: a 40000-char value prints its first 32767 chars and reports 7233 skipped.
        printVerbose("... = %s ... (skipped %d chars)", text.substr(0, verboseLimit - 1).c_str(),
                     static_cast<int>(text.size() - (verboseLimit - 1)));
    }
}
