/*
 * Compiles and runs one command call of a program. The constructor looks up the keyword's record,
 * reads the arguments up to ")" and an optional braced block, and runs compile-time commands at
 * once. evaluate builds a new command from the record on every run, binds the evaluated arguments
 * and executes it with the block. toString prints the call with any subroutine source as # lines.
 */
#include "malvor/ScrivanceWitness.h"

#include "malvor/BibleScholar.h"
#include "malvor/Malvor.h"
#include "malvor/Witness.h"

ScrivanceWitness::ScrivanceWitness(Malvor& owner, BibleScholar& scholar, StringToken target,
                                   StringToken keyword)
    : ScrivanceEntry(owner, target, scholar.location()), m_keyword(keyword) {
    m_record = owner.findWitness(keyword);
    if (!m_record) {
        owner.error("%s: unknown witness %s", location.c_str(), keyword.c_str());
        // The call is left without arguments, so evaluate later returns null for it.
        return;
    }
    // Consumes the "(" that follows the keyword.
    scholar.next();
    m_arguments = std::make_unique<StatementList>(owner, scholar, StatementList::Parameters, ")");
    if (owner.errorFlag)
        return;
    if (scholar.peek() == "{") {
        scholar.next();
        m_ownedBlock = std::make_shared<StatementList>(owner, scholar, StatementList::Block, "}");
        // Both pointers share one block; a compile-time command may take over the handed one.
        m_handedBlock = m_ownedBlock;
    }
    if (m_record->compileTime && !owner.errorFlag)
        runAtCompileTime();
}

void ScrivanceWitness::runAtCompileTime() {
    std::unique_ptr<Witness> command = m_record->create();
    ArgumentList values;
    m_arguments->evaluate(values);
    if (owner.errorFlag)
        return;
    if (!command->bindParameters(values, location + ": ", "compiling "))
        return;
    SectionScope scope(owner.messageOutput, m_keyword);
    command->compileBlock(m_handedBlock);
}

std::unique_ptr<Variable> ScrivanceWitness::evaluate() {
    if (!m_record || !m_arguments)
        return nullptr;
    // A new command on each run, so no command state carries from one evaluation to the next.
    std::unique_ptr<Witness> command = m_record->create();
    ArgumentList values;
    m_arguments->evaluate(values);
    if (owner.errorFlag)
        return nullptr;
    if (!command->bindParameters(values, location + ": ", ""))
        return nullptr;
    command->execute(m_handedBlock.get());
    if (owner.errorFlag)
        return nullptr;
    const Variable* const result = command->result();
    // Cloned before the command is destroyed at return.
    return result ? result->clone() : nullptr;
}

std::string ScrivanceWitness::subroutineSource() const {
    if (!m_record || !m_record->data)
        return {};
    return m_record->data->source();
}

std::string ScrivanceWitness::toString(int indent, bool statement) const {
    const std::string margin(static_cast<size_t>(std::max(indent, 0)), ' ');
    std::string text = m_keyword.text() + "(" + (m_arguments ? m_arguments->toString(indent) : "") + ")";
    const std::string source = subroutineSource();
    if (!source.empty()) {
        // Example at indent 4 with source "a\nb": the call is followed by the lines "    # a" and
        // "    # b".
        text += "\n" + margin + "# ";
        for (const char character : source) {
            text += character;
            if (character == '\n')
                text += margin + "# ";
        }
        if (m_ownedBlock || !statement)
            text += "\n" + margin;
    }
    if (m_ownedBlock) {
        if (source.empty())
            text += ' ';
        text += "{\n" + m_ownedBlock->toString(indent + 4) + "\n" + margin + "}";
    }
    return text;
}

bool ScrivanceWitness::hasBlock() const {
    return m_ownedBlock != nullptr || !subroutineSource().empty();
}
