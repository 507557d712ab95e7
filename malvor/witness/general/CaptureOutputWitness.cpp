/*
 * Redirects an interpreter's messages into a string list while a nested block runs, and lists the
 * interned string tokens. CaptureMsg swaps itself in as the owner's messageOutput on construction
 * and puts the previous one back on destruction. CaptureOutputWitness::runBlock therefore holds it
 * only while the block runs. Section and indent changes go to both outputs, so the previous one
 * stays in step for the messages passed through to it. Progress marks go only to the previous
 * output.
 */
#include "malvor/witness/general/CaptureOutputWitness.h"

#include "malvor/StatementList.h"

#include <algorithm>
#include <strings.h>

// ---- CaptureMsg

CaptureMsg::CaptureMsg(Malvor& owner, bool includeVerbose, const stringListVariable& sections,
                       stringListVariable& lines)
    : m_owner(owner), m_includeVerbose(includeVerbose), m_sections(sections), m_lines(lines),
      m_previous(owner.messageOutput) {
    // The qualified base call that follows pushes the starting section onto this object's own
    // stack only; the override would push it onto the previous output a second time.
    owner.messageOutput = this;
    // Filtering starts in the section that was current.
    MessageOutput::pushSection(m_previous->currentSection());
}

CaptureMsg::~CaptureMsg() {
    m_owner.messageOutput = m_previous;
}

void CaptureMsg::progress(char mark) {
    m_previous->progress(mark);
}

void CaptureMsg::pushSection(StringToken section) {
    MessageOutput::pushSection(section);
    m_previous->pushSection(section);
}

void CaptureMsg::popSection() {
    MessageOutput::popSection();
    m_previous->popSection();
}

void CaptureMsg::indent() {
    MessageOutput::indent();
    m_previous->indent();
}

void CaptureMsg::unindent() {
    MessageOutput::unindent();
    m_previous->unindent();
}

bool CaptureMsg::capturesCurrentSection() const {
    // An empty sections list captures every section; otherwise names must match the current
    // section exactly, case included.
    if (m_sections.size() == 0)
        return true;
    const std::string& section = currentSection().text();
    return std::any_of(m_sections.begin(), m_sections.end(),
                       [&](const stringVariable& name) { return name.value == section; });
}

void CaptureMsg::output(const char* format, va_list arguments, bool verbose, bool withSection) {
    // Uncaptured messages are forwarded with the caller's verbose and section flags, so the
    // previous output does its own filtering.
    if (!capturesCurrentSection()) {
        m_previous->output(format, arguments, verbose, withSection);
        return;
    }
    // Captured verbose messages are dropped here when verbose is off; they are not forwarded
    // either.
    if (verbose && !m_includeVerbose)
        return;
    MessageOutput::output(format, arguments, verbose, false);
}

void CaptureMsg::write(const char* text) {
    m_lines.appendString(text);
}

// ---- CaptureOutput

CaptureOutputWitness::CaptureOutputWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_sections);
    addParameter(m_verbose);
}

void CaptureOutputWitness::runBlock(StatementList* block) {
    // The parameters are read as the block starts, and capture ends when this scope closes.
    CaptureMsg capture(owner, m_verbose.value, m_sections, m_result);
    GeneralWitness::runBlock(block);
}

WitnessInfo CaptureOutputWitness::makeInfo(Malvor& owner) {
    return generalInfo<CaptureOutputWitness>(
        owner, "CaptureOutput",
        "While running its nested code block, this witness captures any message output sent via the msg() "
        "and msg2() functions, and returns this data as a list of strings",
        "system");
}

// ---- DumpStringTokens

DumpStringTokensWitness::DumpStringTokensWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_sort);
}

void DumpStringTokensWitness::work() {
    const int32_t count = StringToken::count();
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(count));
    for (int32_t id = 0; id < count; ++id)
        texts.push_back(StringToken::textOf(id));
    if (m_sort.value) {
        // Case-insensitive order; stable_sort keeps equal texts in id order, so ids 0 'b', 1 'A',
        // 2 'a' come out as 'A', 'a', 'b'.
        std::stable_sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        });
    }
    {
        // The token lines go out under an empty section token, while the count line after this
        // scope goes out in the command's own section.
        SectionScope scope(owner.messageOutput, StringToken());
        for (const std::string& text : texts)
            print("'%s'", text.c_str());
    }
    print("%d string tokens", static_cast<int>(texts.size()));
}

WitnessInfo DumpStringTokensWitness::makeInfo(Malvor& owner) {
    return generalInfo<DumpStringTokensWitness>(
        owner, "DumpStringTokens", "Debugging routine: prints out the current StringToken list", "system");
}
