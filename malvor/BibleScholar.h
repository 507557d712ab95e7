#pragma once

#include <memory>
#include <string>
#include <vector>

class Loader;
class Malvor;
class BibleScholar;

// One open script source: an in-memory text, then the lines of a file.
class SourceReader {
public:
    SourceReader(Malvor& owner, BibleScholar& scholar, const std::string& fileName,
                 const std::string& initialText, int includeDepth, const std::string& location);
    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    // The next raw token, or the empty token when this source is exhausted.
    std::string readToken(std::string& whitespace);

    const std::string& location() const { return m_location; }
    const std::string& fileName() const { return m_fileName; }

private:
    bool readLine();

    std::string m_pending;
    size_t m_position = 0;  // start of the unread part of m_pending
    std::string m_location;
    std::unique_ptr<Loader> m_file;
    std::string m_fileName;
    int m_lineCount = 0;
    Malvor& m_owner;
    BibleScholar& m_scholar;
};

// The Scrivance tokeniser: raw tokens with one token of look-ahead, include
// directives, locations and the skipped whitespace.
class BibleScholar {
public:
    static constexpr int maxSources = 9;

    BibleScholar(Malvor& owner, const std::string& fileName, const std::string& text,
                 const std::string& location);
    BibleScholar(const BibleScholar&) = delete;
    BibleScholar& operator=(const BibleScholar&) = delete;
    virtual ~BibleScholar();

    virtual bool isWordChar(char character) const;
    virtual bool isComment(std::string_view pending) const;
    virtual void noteInclude(const std::string& fullPath, std::string& text);

    const std::string& peek(std::string* whitespace = nullptr);
    std::string next(std::string* whitespace = nullptr);
    std::string location() const;

    Malvor& owner() const { return m_owner; }

    // Nesting guard for the recursive parsers over this token stream.
    int depth = 0;

private:
    std::string m_lookAhead;
    std::string m_whitespace;
    std::string m_lastLocation;
    std::vector<std::unique_ptr<SourceReader>> m_sources;
    Malvor& m_owner;
};

// The tokeniser of condition expressions: "*" and "?" continue words.
class MyBibleScholar : public BibleScholar {
public:
    MyBibleScholar(Malvor& owner, const std::string& text);
    bool isWordChar(char character) const override;
};

// The text between one pair of surrounding double quotes, else the text.
std::string unquote(const std::string& text);
// The form in which listings print a literal.
std::string quoteIfNeeded(const std::string& text);
