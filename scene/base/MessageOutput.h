#pragma once

#include "scene/base/StringToken.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

// Sink of text lines with sections ("<%s>\t" prefixes) and indentation.
class MessageOutput {
public:
    static constexpr int lineSize = 65536;

    MessageOutput() = default;
    MessageOutput(const MessageOutput&) = delete;
    MessageOutput& operator=(const MessageOutput&) = delete;
    virtual ~MessageOutput() = default;

    virtual void progress(char mark);
    virtual void pushSection(StringToken section);
    virtual void popSection();
    virtual StringToken currentSection() const;
    virtual void indent();
    virtual void unindent();
    virtual int32_t messageCount() const;
    virtual void output(const char* format, va_list arguments, bool verbose, bool withSection);
    virtual void write(const char* text) = 0;
    // False when a message of this kind would be dropped unseen, so callers
    // can skip composing it.
    virtual bool shows(bool /*verbose*/) { return true; }

    void print(const char* format, ...);
    void vprint(const char* format, va_list arguments);
    void printVerbose(const char* format, ...);
    void vprintVerbose(const char* format, va_list arguments);

    int32_t indentLevel() const { return m_indent; }

private:
    std::vector<int32_t> m_sections;
    int32_t m_indent = 0;
    int32_t m_messageCount = 0;
    int32_t m_lastSection = 0;
};

// Keeps every delivered text; for tests and captured output.
class StringMessageOutput : public MessageOutput {
public:
    void write(const char* text) override { m_text += text; }
    const std::string& text() const { return m_text; }
    void clear() { m_text.clear(); }

private:
    std::string m_text;
};
