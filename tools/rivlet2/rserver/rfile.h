#pragma once
// Tweak text files: a lexer and parser that report every definition,
// directory and value they read, and a writer of the same lines.
#include <oss_wrapper.h>

namespace RFile {

// Token codes of the lexer.
enum Token : int {
    tokenEnd = 0,
    tokenBang = 1,
    tokenComma = 2,
    tokenColon = 3,
    tokenSemicolon = 4,
    tokenOpenBracket = 5,
    tokenCloseBracket = 6,
    tokenOpenParen = 7,
    tokenCloseParen = 8,
    tokenEquals = 9,
    tokenPath = 10,
    tokenWord = 11,
    tokenInteger = 13,
    tokenFloat = 14,
    tokenTooLong = 15,
};

constexpr int maxTokenLength = 1024;
constexpr int maxListValues = 100;
constexpr int maxDefineLength = 512;

class Loader : public ::Loader {
public:
    explicit Loader(const char* fileName);

    // Reads the whole input and reports it; true when the input ends or the
    // stop flag is set.
    bool parse();
    // Parsing ends before the next statement.
    void stop() { m_stop = true; }

    // The next token's code; its text (at most maxTokenLength bytes) in text.
    int nextToken(char (&text)[maxTokenLength + 1]);

    virtual void define(const char* name, const char* value);
    virtual void setDirectory(const char* path);
    virtual void intValue(const char* name, int value, bool hasRange, int min, int max);
    virtual void intList(const char* name, int count, const int* values, bool hasRange, int min, int max);
    virtual void floatValue(const char* name, float value, bool hasRange, float min, float max);
    virtual void floatList(const char* name, int count, const float* values, bool hasRange, float min,
                           float max);
    virtual void stringValue(const char* name, const char* text);
    virtual void boolValue(const char* name, int value);

private:
    struct Range {
        bool given = false;
        double min = 0;
        double max = 0;
    };

    // The next token into m_token.
    int next();
    int readChar();
    void unreadChar(int c);
    int skipToToken();
    int readQuoted(int quote, char (&text)[maxTokenLength + 1], int& length);
    int finishToken(int code, int c, char (&text)[maxTokenLength + 1], int& length);

    // Each returns the token at which parsing goes on.
    int parseDefine();
    int parseAssignment(const char* name);
    int parseNumberValue(const char* name, int code, const char* text);
    int parseList(const char* name);
    int parseRange(Range& range);

    char m_token[maxTokenLength + 1] = {};
    int m_pushback = -1;
    bool m_stop = false;
};

// Writes the lines that Loader reads.
class Saver : public ::Saver {
public:
    explicit Saver(const char* fileName);

    // False once a write has failed or when the file could not be opened.
    bool isGood() const { return m_good && stream(); }

    void writeDefine(const char* name, const char* text);
    void writeDirectory(const char* path);
    void writeInt(const char* name, int value, bool hasRange, int min, int max);
    void writeIntList(const char* name, int count, const int* values, bool hasRange, int min, int max);
    void writeFloat(const char* name, float value, bool hasRange, float min, float max);
    void writeFloatList(const char* name, int count, const float* values, bool hasRange, float min, float max);
    void writeString(const char* name, const char* text);
    void writeBool(const char* name, bool value);

private:
    void writeText(const char* text);
    void writeName(const char* name);

    bool m_good = true;
};

} // namespace RFile
