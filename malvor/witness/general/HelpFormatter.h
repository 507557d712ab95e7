#pragma once

#include "malvor/Malvor.h"

#include <string>

// The kind of a help line; the values are fixed.
enum HelpLineKind {
    HelpText = 0,
    HelpMarkup = 1,
    HelpInline = 2,
    HelpHeading = 3,
    HelpNote = 4,
    HelpParagraph = 5,
    HelpTitle = 6,
    HelpRule = 7,
};

// Writes help lines as normal messages of an interpreter: plain text
// wrapped at 75 columns, or HTML for the viewer. "!!!" before a word makes
// it a link in HTML and is dropped in text.
class HelpFormatter {
public:
    static constexpr int pageWidth = 75;

    HelpFormatter(Malvor& output, bool html) : m_output(output), m_html(html) {}

    bool html() const { return m_html; }

    void helpLine(int indent, HelpLineKind kind, const char* format, ...) MALVOR_PRINTF(4, 5);
    // A verbatim text, never used as a format.
    void verbatim(int indent, HelpLineKind kind, const std::string& text);
    // "label: value" with every value starting at the same column (a table
    // row in HTML).
    void row(const std::string& label, const std::string& value);

private:
    void emit(const std::string& line);
    void textLines(int indent, HelpLineKind kind, std::string text);
    void htmlLines(int indent, HelpLineKind kind, std::string text);

    Malvor& m_output;
    bool m_html;
    bool m_inPreformatted = false;
    bool m_pendingBreak = false;
};
