/*
 * Turns script tokens into trees of statement nodes and runs them. A StatementList reads tokens
 * from a BibleScholar up to its terminator and builds ScrivanceEntry nodes. The assignment syntax
 * depends on the kind: blocks take "$name =" targets and optional semicolons, while parameter and
 * item lists take bare "name =" labels separated by commas. At run time, execute() evaluates a
 * block's entries in order and stores each value in the owner's variables, and evaluate() collects
 * list or parameter values into an ArgumentList. ScrivanceEntry::parse picks the node type from
 * the first token, and ScrivanceList parses its items with a nested StatementList before choosing
 * a typed list. Every step checks the owner's errorFlag, so parsing and running both stop at the
 * first error.
 */
#include "malvor/StatementList.h"

#include "malvor/BibleScholar.h"
#include "malvor/Malvor.h"
#include "malvor/ScrivanceWitness.h"

namespace {

// A traced value whose text is at most this many characters is printed whole on one line.
constexpr size_t traceLimit = 128;
// A longer value shows only this many leading characters in the normal trace.
constexpr size_t traceHead = 42;
// In the verbose trace, texts shorter than this are printed whole; longer ones are cut to
// verboseLimit - 1 characters, followed by the count of characters skipped.
constexpr size_t verboseLimit = 32768;

// Blocks running inside each other, in every interpreter of the process.
int runDepth = 0;

}  // namespace

// ---- statement lists

StatementList::StatementList(Malvor& owner, BibleScholar& scholar, Kind kind,
                             const std::string& terminator)
    : m_owner(owner), m_kind(kind) {
    // After an earlier error the list stays empty and no tokens are read.
    if (m_owner.errorFlag)
        return;
    // Every block, parameter list and list constructor is parsed through this constructor, so
    // scholar.depth counts the lists open at this moment. Recursion stops at maxDepth (200).
    if (scholar.depth >= maxDepth) {
        m_owner.error("%s: blocks, calls and lists nest too deeply", scholar.location().c_str());
        return;
    }
    // The depth is restored after parse returns, on error paths as well, so sibling lists start
    // from the same count.
    ++scholar.depth;
    parse(scholar, terminator);
    --scholar.depth;
}

StatementList::~StatementList() = default;

void StatementList::parse(BibleScholar& scholar, const std::string& terminator) {
    for (;;) {
        // next() consumes the terminator too, so the caller continues with the token after it.
        std::string token = scholar.next();
        if (m_owner.errorFlag || token == terminator)
            return;
        // An empty token means the input ended before the terminator.
        if (token.empty()) {
            m_owner.error("%s: missing %s", scholar.location().c_str(), terminator.c_str());
            return;
        }
        StringToken target;
        // peek() leaves "=" unread, so a plain value is not disturbed when no assignment follows.
        if (scholar.peek() == "=") {
            std::string name = unquote(token);
            if (m_kind == Block) {
                // In a block the target must be written as a variable, and its '$' is stripped.
                // For example, "$x = 5" stores into x.
                if (name.empty() || name[0] != '$') {
                    m_owner.error("%s: can't assign to constant %s", scholar.location().c_str(),
                                  name.c_str());
                    return;
                }
                name.erase(0, 1);
            } else if (!name.empty() && name[0] == '$') {
                m_owner.error("%s: parameter name %s looks way too much like a variable",
                              scholar.location().c_str(), name.c_str());
                return;
            }
            // Skips the "=" that was only peeked, then reads the first token of the value.
            scholar.next();
            token = scholar.next();
            if (m_owner.errorFlag)
                return;
            // "x =" followed by the end of input or by the terminator has nothing to assign.
            if (token.empty() || token == terminator) {
                m_owner.error("%s: expected a value after '%s ='", scholar.location().c_str(),
                              name.c_str());
                return;
            }
            target = StringToken(name);
        }

        // ScrivanceEntry::parse may read many more tokens, such as a whole nested list or a call
        // together with its arguments.
        m_entries.push_back(ScrivanceEntry::parse(m_owner, scholar, target, token));
        if (m_owner.errorFlag)
            return;
        const ScrivanceEntry& entry = *m_entries.back();
        // In a block, a statement without a target must be a call. So only calls reach store()
        // with an empty target.
        if (m_kind == Block && target.empty() && !entry.isCall()) {
            m_owner.error("%s: unused '%s': did you miss out a '()' call or '$_ =' assignment?",
                          scholar.location().c_str(), entry.toString(0, true).c_str());
            return;
        }

        // In a block, ";" is optional and any other token starts the next statement. In a list, a
        // "," is required between items. If the input ends, the next next() returns empty and the
        // missing terminator is reported.
        const std::string following = scholar.peek();
        if (!following.empty() && following != terminator) {
            if (m_kind == Block) {
                if (following == ";")
                    scholar.next();
            } else if (following == ",") {
                scholar.next();
            } else {
                m_owner.error("%s: I was expecting a comma instead of '%s'",
                              scholar.location().c_str(), following.c_str());
                return;
            }
        }
        if (m_owner.errorFlag)
            return;
    }
}

void StatementList::execute(StringToken section) {
    // runDepth is shared by all interpreters in the process, so this limit counts nesting through
    // subroutine bodies and callback blocks too.
    if (runDepth >= maxRunDepth) {
        m_owner.error("blocks run deeper than %d levels", maxRunDepth);
        return;
    }
    ++runDepth;
    SectionScope scope(m_owner.messageOutput, section);
    for (const auto& entry : m_entries) {
        if (m_owner.errorFlag)
            break;
        if (!runEntry(*entry))
            break;
    }
    // The count goes back down on every path after the increment, including a break on error.
    --runDepth;
}

// Evaluates one statement and stores its value; false stops the block.
bool StatementList::runEntry(ScrivanceEntry& entry) {
    // A call node can run a whole subroutine here. Failures are signalled through errorFlag, not
    // through the return value.
    std::unique_ptr<Variable> value = entry.evaluate();
    if (m_owner.errorFlag)
        return false;
    if (value) {
        store(entry, std::move(value));
        return true;
    }
    // A void result is fine for a bare call, but not when a target is waiting for a value.
    if (!entry.target.empty()) {
        m_owner.error("%s: can't assign void result to %s", entry.location.c_str(),
                      entry.target.c_str());
        return false;
    }
    return true;
}

// Stores a statement's value and traces the assignment.
void StatementList::store(const ScrivanceEntry& entry, std::unique_ptr<Variable> value) {
    // Untargeted statements are only calls, as parse enforces, and they store into the result
    // variable.
    const StringToken name = entry.target.empty() ? MalvorTokens::result : entry.target;
    // Takes a reference before ownership moves into the variable table; the trace below reads the
    // value through it.
    const Variable& stored = *value;
    m_owner.variables.set(name, std::move(value));
    // Asked only now: the value just stored may be the "msg" setting itself.
    if (!m_owner.messageOutput->shows(false))
        return;
    const std::string text = stored.toString();
    // For example, a 100-character text is traced whole. A 500-character text shows its first 42
    // characters and "...", then the whole text in verbose output. A 40000-character text shows
    // 32767 characters in verbose output and reports 7233 as skipped.
    if (text.size() <= traceLimit) {
        m_owner.print("$%s = %s", name.c_str(), text.c_str());
        return;
    }
    m_owner.print("$%s = %s ...", name.c_str(), text.substr(0, traceHead).c_str());
    if (text.size() < verboseLimit) {
        m_owner.printVerbose("... = %s", text.c_str());
        return;
    }
    m_owner.printVerbose("... = %s ... (skipped %d chars)", text.substr(0, verboseLimit - 1).c_str(),
                         static_cast<int>(text.size() - (verboseLimit - 1)));
}

void StatementList::evaluate(ArgumentList& values) {
    // Clearing first means the ArgumentList holds only this run's values, in entry order, each
    // with its entry's label.
    values.clear();
    for (const auto& entry : m_entries) {
        if (m_owner.errorFlag)
            return;
        std::unique_ptr<Variable> value = entry->evaluate();
        if (m_owner.errorFlag)
            return;
        // Every list or parameter slot needs a value, so a call that returns void cannot fill one.
        if (!value) {
            m_owner.error("%s: %s can't contain void results", entry->location.c_str(),
                          m_kind == Parameters ? "parameter list" : "list constructor");
            return;
        }
        values.add(entry->target, std::move(value));
    }
}

std::string StatementList::toString(int indent) const {
    // A negative indent gives no margin. Blocks print one statement per line, with an extra blank
    // line next to any statement that has a block. Lists print on one line separated by ", ".
    const std::string margin(static_cast<size_t>(std::max(indent, 0)), ' ');
    std::string text;
    if (m_kind == Block) {
        text = margin;
        for (size_t index = 0; index < m_entries.size(); ++index) {
            const ScrivanceEntry& entry = *m_entries[index];
            if (index > 0) {
                text += '\n';
                if (m_entries[index - 1]->hasBlock() || entry.hasBlock())
                    text += '\n';
                text += margin;
            }
            // Block targets get their '$' back, restoring the "$name=" form the parser stripped.
            // List labels are printed bare.
            if (!entry.target.empty())
                text += "$" + entry.target.text() + "=";
            text += entry.toString(indent, true);
        }
        return text;
    }
    for (size_t index = 0; index < m_entries.size(); ++index) {
        const ScrivanceEntry& entry = *m_entries[index];
        if (index > 0)
            text += ", ";
        if (!entry.target.empty())
            text += entry.target.text() + "=";
        text += entry.toString(indent, false);
    }
    return text;
}

// ---- entries

ScrivanceEntry::ScrivanceEntry(Malvor& owner, StringToken target, std::string location)
    : target(target), location(std::move(location)), owner(owner) {}

// Choice of node: "[" opens a list constructor that reads up to "]". A leading '$' reads a
// variable, with the rest unquoted as its name, so "$x" reads x. An unquoted word followed by "("
// is a call. Everything else is a constant.
std::unique_ptr<ScrivanceEntry> ScrivanceEntry::parse(Malvor& owner, BibleScholar& scholar,
                                                      StringToken target, const std::string& first) {
    const std::string location = scholar.location();
    if (first == "[")
        return std::make_unique<ScrivanceList>(owner, scholar, target, location);
    if (first[0] == '$')
        return std::make_unique<ScrivanceVariable>(owner, target, location,
                                                   StringToken(unquote(first.substr(1))));
    // The quote check keeps a quoted word followed by "(" as a constant instead of a call.
    if (first[0] != '"' && scholar.peek() == "(")
        return std::make_unique<ScrivanceWitness>(owner, scholar, target, StringToken(first));
    return std::make_unique<ScrivanceConstant>(owner, target, location, first);
}

ScrivanceConstant::ScrivanceConstant(Malvor& owner, StringToken target, std::string location,
                                     const std::string& literal)
    : ScrivanceEntry(owner, target, std::move(location)), m_literal(unquote(literal)) {}

std::unique_ptr<Variable> ScrivanceConstant::evaluate() {
    // Each evaluation returns a new string variable holding the unquoted literal.
    return std::make_unique<stringVariable>(m_literal);
}

std::string ScrivanceConstant::toString(int, bool) const {
    return quoteIfNeeded(m_literal);
}

ScrivanceVariable::ScrivanceVariable(Malvor& owner, StringToken target, std::string location,
                                     StringToken name)
    : ScrivanceEntry(owner, target, std::move(location)), m_name(name) {}

std::unique_ptr<Variable> ScrivanceVariable::evaluate() {
    // When getClone gives no value, an unset variable reads as a new empty string. So reading a
    // variable never yields a void result.
    if (std::unique_ptr<Variable> value = owner.variables.getClone(m_name))
        return value;
    return std::make_unique<stringVariable>();
}

std::string ScrivanceVariable::toString(int, bool) const {
    std::string text(1, '$');
    text += quoteIfNeeded(m_name.text());
    return text;
}

// m_items parses its items during construction, so building a ScrivanceList consumes tokens
// through the closing "]".
ScrivanceList::ScrivanceList(Malvor& owner, BibleScholar& scholar, StringToken target,
                             std::string location)
    : ScrivanceEntry(owner, target, std::move(location)),
      m_items(owner, scholar, StatementList::ListItems, "]") {}

// The first of the candidate list types that takes every element.
std::unique_ptr<Variable> ScrivanceList::evaluate() {
    ArgumentList items;
    m_items.evaluate(items);
    if (owner.errorFlag)
        return nullptr;

    // Nested lists are flattened one level: [1, [2, 3]] gives the elements 1, 2, 3. The label
    // given to the inner list value is dropped along with it, and its elements keep their own
    // labels.
    std::vector<std::unique_ptr<Variable>> elements;
    for (int index = 0; index < items.size(); ++index) {
        std::unique_ptr<Variable> value = items.value(index).clone();
        value->label = items.label(index);
        if (value->kind() == ValueKind::List) {
            const auto* const list = static_cast<const ListVariable*>(value.get());
            for (int inner = 0; inner < list->size(); ++inner)
                elements.push_back(list->at(inner)->clone());
            continue;
        }
        elements.push_back(std::move(value));
    }
    // An empty constructor "[]" yields an empty string list.
    if (elements.empty())
        return std::make_unique<stringListVariable>();

    // The first list type that takes every element, tried in this order.
    lumListVariable lums;
    intListVariable integers;
    floatListVariable floats;
    stringListVariable strings;
    boolListVariable booleans;
    ListVariable* candidates[] = {&lums, &integers, &floats, &strings, &booleans};
    // Each element is offered to every candidate still in play, and one that refuses an append is
    // dropped. A candidate left non-null has therefore accepted every element.
    for (const auto& element : elements)
        for (ListVariable*& candidate : candidates)
            if (candidate && !candidate->append(element.get()))
                candidate = nullptr;
    // When several candidates fit, the earliest in the array wins.
    if (candidates[0])
        return std::make_unique<lumListVariable>(std::move(lums));
    if (candidates[1])
        return std::make_unique<intListVariable>(std::move(integers));
    if (candidates[2])
        return std::make_unique<floatListVariable>(std::move(floats));
    if (candidates[3])
        return std::make_unique<stringListVariable>(std::move(strings));
    if (candidates[4])
        return std::make_unique<boolListVariable>(std::move(booleans));

    // When no candidate takes every element, the error shows the elements as "[ a, b ]".
    std::string text = "[ ";
    for (size_t index = 0; index < elements.size(); ++index) {
        if (index > 0)
            text += ", ";
        text += elements[index]->toString();
    }
    text += " ]";
    owner.error("%s: can't store %s as a list of same-type objects", location.c_str(), text.c_str());
    return nullptr;
}

std::string ScrivanceList::toString(int indent, bool) const {
    std::string text(1, '[');
    text += m_items.toString(indent);
    text += ']';
    return text;
}
