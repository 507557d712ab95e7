/*
 * Formats each message into one bounded line with an optional "<section>\t" prefix and four spaces
 * per indent level, then hands it to the subclass's write. A blank line separates output when the
 * section changes after earlier messages. Sections form a stack of token ids, where the top one is
 * current. Verbose and plain prints share output, which does not read the verbose flag.
 * messageCount counts lines produced by output, not the separator lines.
 */
#include "scene/base/MessageOutput.h"

#include "Core/Printf.h"

#include <cstring>
#include <memory>

// The base class ignores progress marks.
void MessageOutput::progress(char) {}

void MessageOutput::pushSection(StringToken section) { m_sections.push_back(section.id()); }

void MessageOutput::popSection() {
    if (!m_sections.empty())
        m_sections.pop_back();
}

StringToken MessageOutput::currentSection() const {
    return m_sections.empty() ? tokEmpty : StringToken::fromId(m_sections.back());
}

void MessageOutput::indent() { ++m_indent; }

// Not guarded. A negative level writes no padding, since the indent loop runs only while the level
// is below it.
void MessageOutput::unindent() { --m_indent; }

int32_t MessageOutput::messageCount() const { return m_messageCount; }

void MessageOutput::output(const char* format, va_list arguments, bool, bool withSection) {
    const StringToken section = currentSection();
    // The separator is written with the previous section pushed back as current, so a write
    // override reading currentSection still sees the old one.
    if (section.id() != m_lastSection) {
        if (m_messageCount > 0) {
            pushSection(StringToken::fromId(m_lastSection));
            write("\n");
            popSection();
        }
        m_lastSection = section.id();
    }

    // Room for the text plus a newline and the terminator; longer lines are cut.
    const auto line = std::make_unique<char[]>(lineSize);
    constexpr int textRoom = lineSize - 1;
    int length = 0;
    if (!section.empty() && withSection)
        length = Core::snprintf(line.get(), textRoom, "<%s>\t", section.c_str());
    // Stops padding when fewer than four bytes of room remain.
    for (int level = 0; level < m_indent && length < textRoom - 4; ++level) {
        for (int i = 0; i < 4; ++i)
            line[length++] = ' ';
    }
    line[length] = 0;
    if (length < textRoom - 1) {
        const int wanted = Core::vsnprintf(line.get() + length, textRoom - length, format, arguments);
        // vsnprintf returns the length it wanted. When that does not fit, the length is measured
        // from what was actually stored.
        length += wanted < textRoom - length ? wanted : static_cast<int>(strlen(line.get() + length));
    }
    // Keeps one byte free for the newline appended below.
    if (length >= textRoom)
        length = textRoom - 1;
    // Adds a newline unless the text already ends in one, so an empty message still writes a
    // single line.
    if (length == 0 || line[length - 1] != '\n') {
        line[length++] = '\n';
        line[length] = 0;
    }
    write(line.get());
    ++m_messageCount;
}

void MessageOutput::print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    output(format, arguments, false, true);
    va_end(arguments);
}

void MessageOutput::vprint(const char* format, va_list arguments) { output(format, arguments, false, true); }

void MessageOutput::printVerbose(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    output(format, arguments, true, true);
    va_end(arguments);
}

void MessageOutput::vprintVerbose(const char* format, va_list arguments) { output(format, arguments, true, true); }
