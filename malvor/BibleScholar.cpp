/*
 * Splits Scrivance script text into tokens. BibleScholar keeps a stack of SourceReaders, one per
 * text or file, and reads from the top one. An include token pushes the named file, and an
 * exhausted source is popped so reading resumes in its includer. Each token is held as one token
 * of look-ahead, together with the blanks and comments skipped before it. Subclasses decide which
 * characters continue a word, what starts a comment and what text is read before an included file.
 */
#include "malvor/BibleScholar.h"

#include "malvor/Malvor.h"
#include "oss_wrapper.h"

#include <cctype>
#include <strings.h>

namespace {

bool isBlank(char character) {
    return std::isspace(static_cast<unsigned char>(character)) != 0;
}

bool isPlainWordChar(char character) {
    const unsigned char byte = static_cast<unsigned char>(character);
    // Bytes of 0x80 and above count as word characters, so multi-byte UTF-8 letters stay inside
    // words.
    if (byte >= 0x80 || std::isalnum(byte))
        return true;
    switch (character) {
    case '-': case '.': case '/': case ':': case '\\': case '_':
        return true;
    default:
        return false;
    }
}

const std::string emptyToken;

}  // namespace

// The initial text is served before any file line; with an empty file name it is the only input.
SourceReader::SourceReader(Malvor& owner, BibleScholar& scholar, const std::string& fileName,
                           const std::string& initialText, int includeDepth,
                           const std::string& location)
    : m_pending(initialText), m_location(location), m_fileName(fileName), m_owner(owner),
      m_scholar(scholar) {
    if (m_fileName.empty())
        return;
    // Progress lines are indented four spaces per include level.
    m_owner.print("%sreading %s", std::string(4 * static_cast<size_t>(includeDepth), ' ').c_str(),
                  m_fileName.c_str());
    m_file = std::make_unique<Loader>(m_fileName.c_str(), 0);
    // On failure the reader keeps no file and hands out only its initial text.
    if (!m_file->stream() || !m_file->isOpen() || m_file->error() != 0) {
        m_file.reset();
        m_owner.error("can't open scrivance file %s", m_fileName.c_str());
    }
}

SourceReader::~SourceReader() = default;

// The next line of the file, line feed included and carriage returns dropped.
bool SourceReader::readLine() {
    // Returns false with no file or at end of file, which readToken treats as this source being
    // exhausted.
    if (!m_file || m_file->atEnd())
        return false;
    m_pending.clear();
    m_position = 0;
    OssLoader* const stream = m_file->stream();
    // m_pending holds exactly one line at a time, so a quote cannot span lines.
    while (stream->bytesLeft() > 0) {
        const char byte = static_cast<char>(stream->readByte());
        if (stream->error() != 0)
            break;
        if (byte == '\r')
            continue;
        m_pending += byte;
        if (byte == '\n')
            break;
    }
    ++m_lineCount;
    // Locations read file:line, such as a.scr:3 for the third line.
    m_location = m_fileName + ":" + std::to_string(m_lineCount);
    return true;
}

std::string SourceReader::readToken(std::string& whitespace) {
    // Loops until it has a token, adding blanks and comments to whitespace and moving to the next
    // line as needed. An empty result means no more input or an error.
    for (;;) {
        const size_t size = m_pending.size();
        while (m_position < size && isBlank(m_pending[m_position]))
            whitespace += m_pending[m_position++];
        if (m_position == size) {
            if (!readLine())
                return {};
            continue;
        }
        const char first = m_pending[m_position];
        // Either quote kind may open a literal, which ends at the same kind on the same line, with
        // no escapes. The token is always rewritten with double quotes, so 'ab' and "ab" both give
        // "ab".
        if (first == '"' || first == '\'') {
            const size_t close = m_pending.find(first, m_position + 1);
            if (close == std::string::npos) {
                m_owner.error("%s: unterminated quote", m_location.c_str());
                // The rest of the line is dropped so the next call starts on a fresh line.
                m_position = size;
                return {};
            }
            std::string token(1, '"');
            token.append(m_pending, m_position + 1, close - m_position - 1);
            token += '"';
            m_position = close + 1;
            return token;
        }
        // A comment runs to the end of the line and is added to whitespace with its line feed.
        if (m_scholar.isComment(std::string_view(m_pending).substr(m_position))) {
            const size_t lineFeed = m_pending.find('\n', m_position);
            const size_t end = lineFeed == std::string::npos ? size : lineFeed + 1;
            whitespace.append(m_pending, m_position, end - m_position);
            m_position = end;
            continue;
        }
        const size_t start = m_position;
        // A dollar sign followed by a non-blank sticks to what follows: "$x+1" gives "$x" and "$+"
        // gives "$+". A "$" before a blank stands alone.
        const size_t skip =
            (first == '$' && start + 1 < size && !isBlank(m_pending[start + 1])) ? 1 : 0;
        size_t end = start + skip;
        // A run of word characters is one token, and any other character is a token by itself, so
        // "+=" gives "+" and then "=".
        if (end < size && m_scholar.isWordChar(m_pending[end])) {
            while (end < size && m_scholar.isWordChar(m_pending[end]))
                ++end;
        } else {
            end = std::min(size, start + skip + 1);
        }
        m_position = end;
        return m_pending.substr(start, end - start);
    }
}

BibleScholar::BibleScholar(Malvor& owner, const std::string& fileName, const std::string& text,
                           const std::string& location)
    : m_owner(owner) {
    // The first source sits at depth 0 and carries the caller's location until it reads a file
    // line.
    m_sources.push_back(std::make_unique<SourceReader>(owner, *this, fileName, text, 0, location));
}

BibleScholar::~BibleScholar() = default;

bool BibleScholar::isWordChar(char character) const {
    return isPlainWordChar(character);
}

bool BibleScholar::isComment(std::string_view pending) const {
    return pending.starts_with("#") || pending.starts_with("//");
}

void BibleScholar::noteInclude(const std::string&, std::string&) {}

const std::string& BibleScholar::peek(std::string* whitespace) {
    for (;;) {
        // A stored token is returned again until next clears it. With no sources left, the empty
        // look-ahead signals the end of input.
        if (!m_lookAhead.empty() || m_sources.empty()) {
            if (whitespace)
                *whitespace = m_whitespace;
            return m_lookAhead;
        }
        m_lookAhead = m_sources.back()->readToken(m_whitespace);
        // Once the owner's error flag is set, peek returns the shared empty token and keeps no
        // look-ahead.
        if (m_owner.errorFlag) {
            m_lookAhead.clear();
            return emptyToken;
        }
        // An exhausted source is popped and its location kept, so messages after the last source
        // ends still have a place. Its whitespace is dropped, and reading continues in the
        // includer.
        if (m_lookAhead.empty()) {
            m_lastLocation = m_sources.back()->location();
            m_sources.pop_back();
            m_whitespace.clear();
            continue;
        }
        // Any token other than include, in any letter case, becomes the look-ahead. An include is
        // consumed here and never reaches the caller.
        if (strcasecmp(m_lookAhead.c_str(), "include") != 0)
            continue;

        // At most maxSources, 9, sources may be open, so an include nested deeper than that is
        // reported instead of followed.
        if (static_cast<int>(m_sources.size()) >= maxSources) {
            m_owner.error("%s: includes seem to be endlessly recursing endlessly recursing endlessly "
                          "recursing endlessly recursing",
                          location().c_str());
            m_lookAhead.clear();
            return emptyToken;
        }
        m_lookAhead.clear();
        std::string discarded;
        // The file name is the very next token, whatever whitespace lies between.
        const std::string name = m_sources.back()->readToken(discarded);
        if (m_owner.errorFlag)
            return emptyToken;
        if (name.empty()) {
            m_owner.error("%s: missing filename for include", location().c_str());
            return emptyToken;
        }
        std::string fullPath = name;
        // A relative name is joined to the directory of the including file, split at its last '/',
        // '\\' or '|'. For example, including lib.scr from scripts/main.scr opens scripts/lib.scr.
        if (name[0] != '/' && name[0] != '\\') {
            const std::string& including = m_sources.back()->fileName();
            const size_t separator = including.find_last_of("/\\|");
            if (separator != std::string::npos)
                fullPath = including.substr(0, separator + 1) + name;
        }
        std::string text;
        // A subclass may supply text that the new reader serves before the file's lines.
        noteInclude(fullPath, text);
        // The depth is the count of sources below the new one, and it sets the indent of its
        // progress line.
        const int depth = static_cast<int>(m_sources.size());
        m_sources.push_back(std::make_unique<SourceReader>(m_owner, *this, fullPath, text, depth, ""));
        // Whitespace after the last line feed, which is the part on the include's own line, is
        // dropped; earlier lines stay.
        while (!m_whitespace.empty() && m_whitespace.back() != '\n')
            m_whitespace.pop_back();
    }
}

std::string BibleScholar::next(std::string* whitespace) {
    // peek's result is copied before the look-ahead and whitespace are cleared, so the following
    // call reads a fresh token.
    std::string token = peek(whitespace);
    m_lookAhead.clear();
    m_whitespace.clear();
    return token;
}

std::string BibleScholar::location() const {
    return m_sources.empty() ? m_lastLocation : m_sources.back()->location();
}

// Reads only the given text, with no file, and reports locations as ExpressionCondition.
MyBibleScholar::MyBibleScholar(Malvor& owner, const std::string& text)
    : BibleScholar(owner, "", text, "ExpressionCondition") {}

bool MyBibleScholar::isWordChar(char character) const {
    // '*' and '?' extend words, so a pattern such as a*b? stays one token.
    return character == '*' || character == '?' || isPlainWordChar(character);
}

std::string unquote(const std::string& text) {
    // Two characters are needed, so a lone double quote is returned as it is.
    if (text.size() > 1 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

std::string quoteIfNeeded(const std::string& text) {
    // A single non-blank character is printed bare, even punctuation.
    if (text.size() == 1 && !isBlank(text[0]))
        return text;
    // The first character that is not a plain ASCII word character picks the quoting: single
    // quotes if it is a double quote, double quotes otherwise. Non-ASCII bytes force quotes here,
    // though the tokeniser reads them as word characters.
    for (const char character : text) {
        const unsigned char byte = static_cast<unsigned char>(character);
        if (byte < 0x80 && isPlainWordChar(character))
            continue;
        if (character == '"')
            return "'" + text + "'";
        return "\"" + text + "\"";
    }
    // The empty text prints as a pair of double quotes so it still shows as a literal.
    if (text.empty())
        return "\"\"";
    return text;
}
