/*
 * Formats help lines into plain text or HTML and sends each finished line to the interpreter's
 * normal output. verbatim is the common path. It turns leading blanks into extra indent, then
 * either wraps the text to the page width or converts it to HTML. The HTML path keeps two flags
 * across calls: whether a <pre> block is open, and whether a blank line is waiting to become a
 * break. Its output therefore depends on the order of the lines.
 */
#include "malvor/witness/general/HelpFormatter.h"

#include "Core/Printf.h"

#include <cctype>
#include <cstdarg>

namespace {

constexpr std::string_view linkMark = "!!!";

bool isBlank(char character) {
    return std::isspace(static_cast<unsigned char>(character)) != 0;
}

// Formats into 256 bytes first; if vsnprintf reports more, e.g. 300, it formats again into 301
// bytes from a copy of the arguments, since the first pass used them up. A negative length yields
// an empty string.
std::string formatted(const char* format, va_list arguments) {
    std::string text(256, '\0');
    va_list retry;
    va_copy(retry, arguments);
    const int length = Core::vsnprintf(text.data(), static_cast<int>(text.size()), format, arguments);
    if (length >= static_cast<int>(text.size())) {
        text.assign(static_cast<size_t>(length) + 1, '\0');
        Core::vsnprintf(text.data(), static_cast<int>(text.size()), format, retry);
    }
    va_end(retry);
    text.resize(static_cast<size_t>(length > 0 ? length : 0));
    return text;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Negative widths give no spaces.
std::string margin(int indent) {
    return std::string(static_cast<size_t>(indent > 0 ? indent : 0), ' ');
}

}  // namespace

void HelpFormatter::helpLine(int indent, HelpLineKind kind, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatted(format, arguments);
    va_end(arguments);
    verbatim(indent, kind, text);
}

void HelpFormatter::verbatim(int indent, HelpLineKind kind, const std::string& text) {
    size_t start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    // With indent 0, "    malvor - <code>" becomes indent 4 and text "malvor - <code>".
    indent += static_cast<int>(start);
    if (m_html)
        htmlLines(indent, kind, text.substr(start));
    else
        textLines(indent, kind, text.substr(start));
}

void HelpFormatter::row(const std::string& label, const std::string& value) {
    if (!m_html) {
        // Values start at column 10 for labels of up to nine characters: "name" gets five spaces
        // after its colon, and longer labels get none.
        const int pad = 9 - static_cast<int>(label.size());
        verbatim(0, HelpText, label + ":" + margin(pad) + value);
        return;
    }
    verbatim(0, HelpMarkup, "<tr><td align=right>" + label + ":</td><td></td><td><b>");
    verbatim(0, HelpInline, value);
    verbatim(0, HelpMarkup, "</b></td></tr>");
}

void HelpFormatter::emit(const std::string& line) {
    m_output.print("%s", line.c_str());
}

// Words are runs of non-blanks; the blanks between two words stay as that
// many spaces unless a line break falls there.
void HelpFormatter::textLines(int indent, HelpLineKind kind, std::string text) {
    // Only the first link mark is removed.
    const size_t mark = text.find(linkMark);
    if (mark != std::string::npos)
        text.erase(mark, linkMark.size());

    const int width = pageWidth - indent;
    std::string line;
    size_t position = 0;
    while (position < text.size()) {
        size_t wordStart = position;
        while (wordStart < text.size() && isBlank(text[wordStart]))
            ++wordStart;
        if (wordStart == text.size())
            break;
        size_t wordEnd = wordStart;
        while (wordEnd < text.size() && !isBlank(text[wordEnd]))
            ++wordEnd;
        const std::string_view word(text.data() + wordStart, wordEnd - wordStart);
        // A word that would pass the width ends the current line, and the blanks before it are
        // dropped at the break. The test adds only the line and word lengths.
        if (static_cast<int>(line.size() + word.size()) > width) {
            emit(margin(indent) + line);
            line.assign(word);
        } else {
            if (!line.empty())
                line.append(wordStart - position, ' ');
            line.append(word);
        }
        position = wordEnd;
    }

    // Only the last line carries the title dashes or the heading colon, and a title line has no
    // margin.
    if (kind == HelpTitle)
        emit("-------- " + line + " --------");
    else if (kind == HelpHeading)
        emit(margin(indent) + line + ":");
    else
        emit(margin(indent) + line);
}

void HelpFormatter::htmlLines(int indent, HelpLineKind kind, std::string text) {
    if (kind != HelpMarkup) {
        // Angle brackets are escaped except in markup lines. The link is built after escaping, so
        // its own tags survive.
        replaceAll(text, "<", "&lt;");
        replaceAll(text, ">", "&gt;");
    }
    const size_t mark = text.find(linkMark);
    // Only the first "!!!" word, up to the next blank, becomes a link whose target and label are
    // that word.
    if (mark != std::string::npos) {
        size_t end = mark + linkMark.size();
        while (end < text.size() && !isBlank(text[end]))
            ++end;
        const std::string word = text.substr(mark + linkMark.size(), end - mark - linkMark.size());
        text.replace(mark, end - mark, "<a href=\"" + word + "\">" + word + "</a>");
    }

    // A blank line only sets a pending break; each further blank line in a row emits <br> at once.
    if (text.empty()) {
        if (m_pendingBreak)
            emit("<br>");
        m_pendingBreak = true;
        return;
    }
    // Indented lines other than notes and paragraphs go into a <pre> block, where a pending break
    // becomes an empty line; any other line closes an open block first.
    if (indent > 0 && kind != HelpNote && kind != HelpParagraph) {
        if (!m_inPreformatted) {
            emit("<pre>");
            m_inPreformatted = true;
            m_pendingBreak = false;
        } else if (m_pendingBreak) {
            emit("");
            m_pendingBreak = false;
        }
    } else if (m_inPreformatted) {
        emit("</pre>");
        m_inPreformatted = false;
        m_pendingBreak = false;
    } else if (m_pendingBreak) {
        emit("<br>");
        m_pendingBreak = false;
    }

    if (kind == HelpRule) {
        emit("<hr>");
        return;
    }
    if (kind == HelpTitle) {
        // Empty text returned earlier, so the first character exists and can be capitalised.
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        emit("<br><br><h1>" + text + "</h1>");
        return;
    }
    if (m_inPreformatted) {
        emit(margin(indent) + text);
        return;
    }
    switch (kind) {
    case HelpHeading: emit("<b>" + text + "</b><br>"); break;
    case HelpNote: emit("<i>" + text + "</i><br>"); break;
    case HelpMarkup:
    case HelpInline: emit(text); break;
    default: emit(text + "<br>"); break;
    }
}
