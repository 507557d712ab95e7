#pragma once
// Character classes, case mapping and terminated UTF-8 texts (up to six-byte
// sequences, 31-bit code points). Indexes and counts are code points; sizes
// and offsets are bytes. Nothing validates its input.
#include <cstdint>

namespace Core {

bool isDigit(int c);
bool isAlpha(int c);
bool isAlnum(int c);
bool isPrint(int c);
bool isSpace(int c);
int toLower(int c); // Latin-1 and Latin Extended-A
int toUpper(int c);

// Decoding and encoding.
int utf8Next(const char*& cursor);          // 0 at the terminator
int utf8Decode(const char* at);             // without moving
int utf8Decode(const char* at, const char*& after);
int utf8Encode(char* output, int codePoint); // no terminator; returns length
int utf8EncodedLength(int codePoint);
int utf8CharLength(const char* at);
int utf8PrevCharLength(const char* at);
void utf8StepBack(const char*& cursor);
void utf8StepBack(char*& cursor);
int utf8PrevChar(const char*& cursor);

// Terminated byte texts.
int strLength(const char* text);
int strCompare(const char* a, const char* b);
char* strCopy(char* destination, const char* source);
char* strAppend(char* destination, const char* source);
char* strCopyN(char* destination, const char* source, int n); // destination holds n + 1
char* strCopyUpTo(char* destination, const char* source, int n);
char* strAppendN(char* destination, const char* source, int n);

// UTF-8 texts.
int utf8Length(const char* text);
int utf8ByteOffset(const char* text, int index);
int utf8CharAt(const char* text, int index);
const char* utf8FindChar(const char* text, int codePoint);
const char* utf8FindLast(const char* text, int codePoint);
const char* utf8FindAnyOf(const char* text, const char* set);
const char* utf8FindText(const char* text, const char* part);
const char* utf8FindTextNoCase(const char* text, const char* part);
int utf8CompareN(const char* a, const char* b, int n);
int utf8CompareNoCaseN(const char* a, const char* b, int n);
int utf8CompareNoCase(const char* a, const char* b);
// In place; the caller guarantees the room.
int utf8InsertChar(char* text, int index, int codePoint);
int utf8DeleteChar(char* text, int index);
int utf8ReplaceChar(char* text, int index, int codePoint);
char* utf8ToLowerInPlace(char* text);
char* utf8ToUpperInPlace(char* text);
// Like strtok over code points; one tokenisation at a time per process.
char* utf8Tokenize(char* text, const char* delimiters);
bool isNumericText(const char* text);

// Conversions; the output must have room; all write a terminator.
char* latin1ToUtf8(const char* source, char* output);
char* utf16ToUtf8(const std::uint16_t* source, char* output);
char* utf8ToLatin1(const char* source, char* output);
std::uint16_t* utf8ToUtf16(const char* source, std::uint16_t* output);

} // namespace Core
