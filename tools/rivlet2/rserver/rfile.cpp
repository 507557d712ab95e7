/*
 * Reads and writes the tweak file text format. Loader pulls bytes from its stream one at a time
 * with a one-character pushback, splits them into tokens (punctuation, quoted or bare words,
 * numbers and paths), and parse walks the statements: "!name: value" definitions, "/path:"
 * directory lines and "name = value" assignments with an optional "(min, max)" range. Each
 * statement is reported through a hook such as setDirectory or intValue, and those hooks do
 * nothing here. Saver writes the same statements, quoting names and strings that would not read
 * back as one bare word and printing floats with the fewest digits that load back to the same
 * bits.
 */
#include "rserver/rfile.h"

#include "riv/printable.h"

#include <Core/Debug.h>
#include <Core/Printf.h>
#include <Core/Utf8.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <oss_factory.h>
#include <string>
#include <vector>

namespace RFile {

namespace {

using TokenText = char[maxTokenLength + 1];

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

// Bytes of 0x80 and above count, so UTF-8 text stays inside one word.
bool isWordChar(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c >= 0x80 || c == '#' ||
           c == '.' || c == '@' || c == '_';
}

bool isBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

int punctuationToken(int c)
{
    // The code doubles as a test: 0 for any character that is not punctuation.
    switch (c) {
    case '!': return tokenBang;
    case ',': return tokenComma;
    case ':': return tokenColon;
    case ';': return tokenSemicolon;
    case '[': return tokenOpenBracket;
    case ']': return tokenCloseBracket;
    case '(': return tokenOpenParen;
    case ')': return tokenCloseParen;
    case '=': return tokenEquals;
    default: return 0;
    }
}

bool isNumberToken(int token)
{
    return token == tokenInteger || token == tokenFloat;
}

int toInt(const char* text)
{
    // Digits are read after an optional "-" up to the first other character; stopping past INT_MAX
    // + 1 keeps the sum from overflowing before the clamp, so "-2147483648" gives INT_MIN and
    // "99999999999" gives INT_MAX.
    const bool negative = text[0] == '-';
    std::int64_t value = 0;
    for (const char* c = text + (negative ? 1 : 0); isDigit(*c); ++c) {
        value = value * 10 + (*c - '0');
        if (value > std::int64_t(INT_MAX) + 1)
            break;
    }
    return int(std::clamp<std::int64_t>(negative ? -value : value, INT_MIN, INT_MAX));
}

double toDouble(const char* text)
{
    // from_chars leaves value untouched when the text does not parse, so a lone "-" gives 0.
    double value = 0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

double numberValue(int token, const char* text)
{
    return token == tokenInteger ? double(toInt(text)) : toDouble(text);
}

int truncateToInt(double value)
{
    // NaN is the only value unequal to itself and gives 0; other values are clamped and then cut
    // toward zero, so 3.9 gives 3, -3.9 gives -3 and 1e12 gives INT_MAX.
    if (!(value == value))
        return 0;
    return int(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

// Bare text reads back as one word; anything else is quoted.
bool needsQuotes(const char* text)
{
    // A leading digit or "-" would read back as a number and a leading "#" as a comment, so those
    // are quoted, as is empty text; so is any character that is not a word character, such as a
    // space or "/". "speed" stays bare, while "2x" and "a b" are quoted.
    if (!*text || isDigit(text[0]) || text[0] == '-' || text[0] == '#')
        return true;
    for (const char* c = text; *c; ++c) {
        if (!isWordChar(static_cast<unsigned char>(*c)))
            return true;
    }
    return false;
}

std::string quotedIfNeeded(const char* text)
{
    if (!needsQuotes(text))
        return text;
    std::string quoted = "'";
    for (const char* c = text; *c; ++c) {
        // Quotes and backslashes get a backslash, so it's is written as 'it\'s'.
        if (*c == '\'' || *c == '\\')
            quoted.push_back('\\');
        quoted.push_back(*c);
    }
    quoted.push_back('\'');
    return quoted;
}

// A float token as the loader reads it: a double, then rounded to float.
bool readsBackAs(const std::string& text, float value)
{
    // The bits are compared, so only the exact same float counts as a match.
    return std::bit_cast<std::uint32_t>(float(toDouble(text.c_str()))) == std::bit_cast<std::uint32_t>(value);
}

// Fixed notation, trailing zeros removed but one fraction digit kept.
std::string fixedText(const char* begin, const char* end)
{
    // "1.2500" becomes "1.25", "3.000" becomes "3.0", and "100" becomes "100.0", so every result
    // has a point and reads back as a float token.
    std::string text(begin, end);
    const std::size_t point = text.find('.');
    if (point == std::string::npos)
        return text + ".0";
    const std::size_t last = text.find_last_not_of('0');
    text.erase(std::max(last, point + 1) + 1);
    return text;
}

// The fewest digits, in the "%##f" shape, that load back as the same float.
std::string formatFloat(float value)
{
    char text[512];
    // Values that are not finite skip the digit search and go through the project's formatter.
    if (!std::isfinite(value)) {
        Core::snprintf(text, int(sizeof text), "%##f", double(value));
        return text;
    }
    // Shortest fixed output of the float itself gives the fewest digits that name that float; the
    // loop below adds fraction digits, up to 160, only if going through a double would load a
    // different value.
    const auto shortest = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    std::string result = fixedText(text, shortest.ptr);
    // Reading goes through a double; should that ever round differently, add digits.
    for (int precision = int(result.size() - result.find('.') - 1); !readsBackAs(result, value) && precision < 160;) {
        ++precision;
        const auto longer = std::to_chars(text, text + sizeof text, double(value), std::chars_format::fixed, precision);
        result = fixedText(text, longer.ptr);
    }
    return result;
}

} // namespace

Loader::Loader(const char* fileName)
{
    ossInit();
    open(fileName, 0);
}

int Loader::readChar()
{
    // A pushed-back character is returned before the stream is read again.
    if (m_pushback >= 0) {
        const int c = m_pushback;
        m_pushback = -1;
        return c;
    }
    OssLoader* input = stream();
    // -1 when there is no stream, the stream reports an error, or no bytes are left.
    if (!input || error() != OSS_OK || input->bytesLeft() <= 0)
        return -1;
    return input->readByte();
}

void Loader::unreadChar(int c)
{
    // Only one character is held; a second call before reading overwrites the first.
    m_pushback = c;
}

// The first character of the next token, or -1 at the end.
int Loader::skipToToken()
{
    for (;;) {
        int c = readChar();
        if (c < 0)
            return c;
        // A "#" that starts a token opens a comment up to the line end; this is why needsQuotes
        // quotes any name starting with "#".
        if (c == '#') {
            while (c >= 0 && c != '\n')
                c = readChar();
            continue;
        }
        if (isBlank(c))
            continue;
        // Characters that cannot start a token, such as "{" or "*", are dropped silently.
        if (punctuationToken(c) || isWordChar(c) || c == '\'' || c == '"' || c == '-' || c == '/' || c == '\\')
            return c;
    }
}

int Loader::nextToken(TokenText& text)
{
    int length = 0;
    text[0] = 0;
    const int c = skipToToken();
    if (c < 0)
        return tokenEnd;
    if (const int token = punctuationToken(c)) {
        text[0] = char(c);
        text[1] = 0;
        return token;
    }
    if (c == '\'' || c == '"')
        return readQuoted(c, text, length);
    if (c == '-' || isDigit(c))
        return finishToken(tokenInteger, c, text, length);
    if (c == '/')
        return finishToken(tokenPath, c, text, length);
    // A backslash also starts a word; finishToken takes the escaped character that follows.
    return finishToken(tokenWord, c, text, length);
}

int Loader::readQuoted(int quote, TokenText& text, int& length)
{
    // The token ends at the matching quote or at the end of input; a backslash makes the next
    // character literal. Characters past maxTokenLength are read and dropped, and the token is
    // reported as tokenTooLong.
    bool tooLong = false;
    for (;;) {
        int c = readChar();
        if (c < 0 || c == quote)
            break;
        if (c == '\\') {
            c = readChar();
            if (c < 0)
                break;
        }
        if (length == maxTokenLength)
            tooLong = true;
        else
            text[length++] = char(c);
    }
    text[length] = 0;
    const int next = readChar();
    // A "/" right after the closing quote goes on as a path, so 'my dir'/sub reads as the path "my
    // dir/sub".
    if (next == '/' && !tooLong)
        return finishToken(tokenPath, next, text, length);
    if (next >= 0)
        unreadChar(next);
    return tooLong ? tokenTooLong : tokenWord;
}

// Reads the rest of a number, word or path starting with c; the token's code
// changes as the characters demand.
int Loader::finishToken(int code, int c, TokenText& text, int& length)
{
    // The code follows the characters: "12" stays an integer, "1.5" becomes a float, "1.5.2" and
    // "12abc" become words, any "/" makes a path, and an escaped character turns a number into a
    // word. A lone "-" stays an integer whose value reads as 0.
    bool tooLong = false;
    for (;;) {
        if (c == '\\') {
            c = readChar();
            if (c < 0)
                break;
            if (code == tokenInteger || code == tokenFloat)
                code = tokenWord;
        }
        if (length == maxTokenLength)
            tooLong = true;
        else
            text[length++] = char(c);

        c = readChar();
        if (c < 0)
            break;
        if (code == tokenInteger && isDigit(c))
            continue;
        if (code == tokenInteger && c == '.') {
            code = tokenFloat;
            continue;
        }
        if (code == tokenFloat && isDigit(c))
            continue;
        if (c == '/') {
            code = tokenPath;
            continue;
        }
        if (isWordChar(c) || c == '\\') {
            if (code != tokenPath)
                code = tokenWord;
            continue;
        }
        unreadChar(c);
        break;
    }
    text[length] = 0;
    return tooLong ? tokenTooLong : code;
}

int Loader::next()
{
    return nextToken(m_token);
}

bool Loader::parse()
{
    // false only when no file is open; otherwise the whole input is walked unless m_stop is set.
    if (!isOpen())
        return false;
    int token = next();
    // A token that starts no statement, such as a trailing ";", is passed over, so stray text does
    // not end the load; a token that broke a statement is looked at again as the start of the next
    // one.
    while (token != tokenEnd && !m_stop) {
        if (token == tokenBang) {
            token = parseDefine();
        } else if (token == tokenPath || token == tokenWord) {
            const std::string start = m_token;
            const int first = token;
            token = next();
            if (first == tokenPath && token == tokenColon) {
                setDirectory(start.c_str());
                token = next();
            } else if (first == tokenWord && token == tokenEquals) {
                token = parseAssignment(start.c_str());
            }
        } else {
            token = next();
        }
    }
    return true;
}

int Loader::parseDefine()
{
    // "!name: value"; on a broken pattern the token where it broke is returned for parse to go on
    // from.
    int token = next();
    if (token != tokenWord)
        return token;
    const std::string name = m_token;
    if ((token = next()) != tokenColon)
        return token;
    token = next();
    if (token != tokenPath && token != tokenWord && !isNumberToken(token))
        return token;
    // Either side longer than maxDefineLength skips the definition but not the rest of the file.
    if (name.size() > std::size_t(maxDefineLength) || std::strlen(m_token) > std::size_t(maxDefineLength))
        Core::debugPrintf("Tweak file: definition %s is too long - skipped\n", RIV::printable(name).c_str());
    else
        define(name.c_str(), m_token);
    return next();
}

int Loader::parseAssignment(const char* name)
{
    const int token = next();
    if (isNumberToken(token))
        return parseNumberValue(name, token, m_token);
    if (token == tokenOpenBracket)
        return parseList(name);
    if (token != tokenWord)
        return token;
    // true and false in any case become booleans; every other word, quoted or bare, becomes a
    // string.
    if (Core::utf8CompareNoCase(m_token, "true") == 0)
        boolValue(name, 1);
    else if (Core::utf8CompareNoCase(m_token, "false") == 0)
        boolValue(name, 0);
    else
        stringValue(name, m_token);
    return next();
}

int Loader::parseNumberValue(const char* name, int code, const char* valueText)
{
    const double value = numberValue(code, valueText);
    int token = next();
    Range range;
    // A range that fails to parse drops the whole value. "speed = 3 (0, 10);" gives
    // intValue("speed", 3, true, 0, 10).
    if (token == tokenOpenParen) {
        token = parseRange(range);
        if (!range.given)
            return token;
    }
    if (code == tokenInteger)
        intValue(name, truncateToInt(value), range.given, truncateToInt(range.min), truncateToInt(range.max));
    else
        floatValue(name, float(value), range.given, float(range.min), float(range.max));
    return next();
}

int Loader::parseList(const char* name)
{
    std::vector<double> values;
    int token = next();
    // The first token decides the kind: "[1 2.5]" is an int list whose 2.5 becomes 2, "[1.5 2]" is
    // a float list, and "[ ]" is an empty float list.
    const bool isIntList = token == tokenInteger;
    bool reportedExtra = false;
    for (; isNumberToken(token); token = next()) {
        // Values past maxListValues are still read, so the list is consumed, but dropped with a
        // single report.
        if (int(values.size()) < maxListValues) {
            values.push_back(numberValue(token, m_token));
        } else if (!reportedExtra) {
            Core::debugPrintf("Tweak file: %s has more than %d values - the rest is ignored\n",
                              RIV::printable(name).c_str(), maxListValues);
            reportedExtra = true;
        }
    }

    // This consumes the token that ended the numbers, normally "]".
    token = next();
    Range range;
    if (token == tokenOpenParen) {
        token = parseRange(range);
        if (!range.given)
            return token;
    }
    const int count = int(values.size());
    if (isIntList) {
        std::vector<int> ints(values.size());
        std::transform(values.begin(), values.end(), ints.begin(), truncateToInt);
        intList(name, count, ints.data(), range.given, truncateToInt(range.min), truncateToInt(range.max));
    } else {
        std::vector<float> floats(values.begin(), values.end());
        floatList(name, count, floats.data(), range.given, float(range.min), float(range.max));
    }
    return next();
}

// "(" number "," number ")"; sets range.given on success, else returns the
// token at which the range broke.
int Loader::parseRange(Range& range)
{
    int token = next();
    if (!isNumberToken(token))
        return token;
    const double min = numberValue(token, m_token);
    if ((token = next()) != tokenComma)
        return token;
    if (!isNumberToken(token = next()))
        return token;
    const double max = numberValue(token, m_token);
    if ((token = next()) != tokenCloseParen)
        return token;
    // The ")" is returned, and the caller's next call moves past it.
    range = {true, min, max};
    return token;
}

// The hooks do nothing here; parse runs and reports nothing.
void Loader::define(const char*, const char*) {}
void Loader::setDirectory(const char*) {}
void Loader::intValue(const char*, int, bool, int, int) {}
void Loader::intList(const char*, int, const int*, bool, int, int) {}
void Loader::floatValue(const char*, float, bool, float, float) {}
void Loader::floatList(const char*, int, const float*, bool, float, float) {}
void Loader::stringValue(const char*, const char*) {}
void Loader::boolValue(const char*, int) {}

Saver::Saver(const char* fileName)
{
    ossInit();
    open(fileName, 0);
}

void Saver::writeText(const char* text)
{
    OssSaver* output = stream();
    // m_good keeps the first failure, and every write after it is skipped.
    if (!output || !m_good)
        return;
    m_good = output->write(text, int(std::strlen(text)));
}

void Saver::writeName(const char* name)
{
    // Each assignment is written as a tab, the name, then " = ".
    writeText("\t");
    writeText(quotedIfNeeded(name).c_str());
    writeText(" = ");
}

void Saver::writeDefine(const char* name, const char* text)
{
    // The value text is written as given, with no quoting.
    const std::string line = std::string("!") + name + ": " + text + "\n";
    writeText(line.c_str());
}

// A directory reads back only as a path, so a name without "/" gets one in front.
void Saver::writeDirectory(const char* path)
{
    // "main" becomes "/main:", while "game/main" stays as it is.
    const bool isPath = std::strchr(path, '/') != nullptr;
    const std::string line = std::string("\n") + (isPath ? "" : "/") + path + ":\n";
    writeText(line.c_str());
}

void Saver::writeInt(const char* name, int value, bool hasRange, int min, int max)
{
    writeName(name);
    // With a range this writes "3 (0, 10);", the shape parseNumberValue reads.
    std::string line = std::to_string(value);
    if (hasRange)
        line += " (" + std::to_string(min) + ", " + std::to_string(max) + ")";
    line += ";\n";
    writeText(line.c_str());
}

void Saver::writeIntList(const char* name, int count, const int* values, bool hasRange, int min, int max)
{
    writeName(name);
    std::string line = "[";
    // Values are separated by spaces, "[ 1 2 3 ]", which parseList reads as one run of number
    // tokens; no values give "[ ]".
    for (int i = 0; i < count; ++i) {
        line += ' ';
        line += std::to_string(values[i]);
    }
    line += " ]";
    if (hasRange)
        line += " (" + std::to_string(min) + ", " + std::to_string(max) + ")";
    line += ";\n";
    writeText(line.c_str());
}

void Saver::writeFloat(const char* name, float value, bool hasRange, float min, float max)
{
    writeName(name);
    // formatFloat always writes a point, so a whole number such as 3 comes back as the float token
    // "3.0" and not as an int.
    std::string line = formatFloat(value);
    if (hasRange)
        line += " (" + formatFloat(min) + ", " + formatFloat(max) + ")";
    line += ";\n";
    writeText(line.c_str());
}

void Saver::writeFloatList(const char* name, int count, const float* values, bool hasRange, float min,
                           float max)
{
    writeName(name);
    std::string line = "[";
    // Each element keeps its point, so the list reads back as a float list and not as an int list.
    for (int i = 0; i < count; ++i) {
        line += ' ';
        line += formatFloat(values[i]);
    }
    line += " ]";
    if (hasRange)
        line += " (" + formatFloat(min) + ", " + formatFloat(max) + ")";
    line += ";\n";
    writeText(line.c_str());
}

void Saver::writeString(const char* name, const char* text)
{
    writeName(name);
    // A text that is a single bare word is written without quotes.
    writeText((quotedIfNeeded(text) + ";\n").c_str());
}

void Saver::writeBool(const char* name, bool value)
{
    writeName(name);
    // Written as the words that parseAssignment turns back into booleans.
    writeText(value ? "true;\n" : "false;\n");
}

} // namespace RFile
