/*
 * Implements character classes, case mapping and routines over zero-terminated byte and UTF-8
 * texts. Every UTF-8 walk goes through decode, which takes a lead byte's count of leading ones as
 * the sequence length and stops early at a terminator, so cursors land on a character start or on
 * the terminator. Index-based edits turn a code-point index into a byte offset with
 * utf8ByteOffset, then shift the tail with memmove, terminator included. utf8Tokenize keeps its
 * position in one file-level pointer between calls, so a text must be tokenised to its end, or
 * restarted with a non-null text, before another begins.
 */
#include "Core/Utf8.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace Core {

// ---- character classes and case ----

bool isDigit(int c) { return c >= 48 && c <= 57; }
bool isAlpha(int c) { return (c >= 65 && c <= 90) || (c >= 97 && c <= 122); }
bool isAlnum(int c) { return isDigit(c) || isAlpha(c); }
bool isPrint(int c) { return c >= 32 && c <= 126; }
bool isSpace(int c) { return (c >= 9 && c <= 13) || c == 32; }

// Lowers ASCII and the range 192–222 by adding 32, skipping 215. The higher ranges rely on pairs.
// In 256–311 and 330–375 the upper form is even and the lower one odd, so c | 1 lowers it. In
// 313–328 and 377–382 the upper form is odd and c + 1 gives the lower one. 376 pairs with 255.
int toLower(int c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c >= 192 && c <= 222 && c != 215)
        return c + 32;
    if ((c >= 256 && c <= 311) || (c >= 330 && c <= 375))
        return c | 1;
    if ((c >= 313 && c <= 328) || (c >= 377 && c <= 382))
        return (c & 1) ? c + 1 : c;
    if (c == 376)
        return 255;
    return c;
}

// Undoes the pairings of toLower: c & ~1 and c - 1 reverse the pair rules, 255 maps back to 376,
// and 247 is left as it is.
int toUpper(int c)
{
    if (c >= 'a' && c <= 'z')
        return c - 32;
    if (c >= 224 && c <= 254 && c != 247)
        return c - 32;
    if (c == 255)
        return 376;
    if ((c >= 256 && c <= 311) || (c >= 330 && c <= 375))
        return c & ~1;
    if ((c >= 313 && c <= 328) || (c >= 377 && c <= 382))
        return (c & 1) ? c : c - 1;
    return c;
}

// ---- decoding and encoding ----

namespace {

// Counts set bits from the top down. For example, 0xE2 (1110 0010) gives 3, the length of its
// sequence, and 0xFF gives 8.
int leadingOnes(unsigned char byte)
{
    int n = 0;
    while (n < 8 && (byte & (0x80u >> n)))
        ++n;
    return n;
}

// Decodes at p; never reads past a terminator inside a sequence.
int decode(const char* p, const char*& after)
{
    const auto first = static_cast<unsigned char>(*p);
    if (first < 0x80) {
        after = p + 1;
        return first;
    }
    const int n = leadingOnes(first);
    // A lone continuation byte is taken as a one-byte character carrying its low six bits.
    if (n == 1) {
        after = p + 1;
        return first & 0x3F;
    }
    // The lead keeps only the bits below its length marker: for 0xE2 and n = 3 the mask is 0xFF >>
    // 4 = 0x0F, giving 2. Each continuation byte then adds six bits, so E2 82 AC becomes (2 << 12)
    // | (2 << 6) | 0x2C = 0x20AC.
    std::uint32_t value = n >= 8 ? first : (first & (0xFFu >> (n + 1)));
    const char* q = p + 1;
    // Stopping at a terminator leaves after pointing at it, so the next call returns 0 and walks
    // end there.
    for (int i = 1; i < n && *q; ++i, ++q)
        value = (value << 6) | (static_cast<unsigned char>(*q) & 0x3Fu);
    after = q;
    return static_cast<int>(value);
}

} // namespace

// Passes cursor as both start and out-parameter, so it moves past the decoded character. At a
// terminator it returns 0 and still steps one byte past it, so callers stop on that 0.
int utf8Next(const char*& cursor)
{
    return decode(cursor, cursor);
}

int utf8Decode(const char* at)
{
    const char* after = nullptr;
    return decode(at, after);
}

int utf8Decode(const char* at, const char*& after)
{
    return decode(at, after);
}

// Finds the value's bit width, the smallest bits with value >> bits == 0, and maps it to a byte
// count. Up to 11 bits take two bytes, and each further five bits adds one. For example, 0x20AC
// has 14 bits, so 3 + (14 - 12) / 5 = 3, and 0x10000 has 17 bits and gives 4. Negative values
// count as below 128 and take one byte.
int utf8EncodedLength(int codePoint)
{
    if (codePoint < 128)
        return 1;
    int bits = 7;
    while (bits < 31 && (static_cast<std::uint32_t>(codePoint) >> bits) != 0)
        ++bits;
    return bits <= 11 ? 2 : 3 + (bits - 12) / 5;
}

int utf8Encode(char* output, int codePoint)
{
    const int count = utf8EncodedLength(codePoint);
    if (count == 1) {
        output[0] = static_cast<char>(codePoint);
        return 1;
    }
    const auto value = static_cast<std::uint32_t>(codePoint);
    // (0xFF00 >> count) & 0xFF puts count high bits into the lead: 0xC0 for two bytes, 0xE0 for
    // three. The lead then gets the top bits of the value, and each following byte gets six lower
    // bits with 0x80 set, so 0x20AC becomes E2 82 AC.
    const unsigned lead = (0xFF00u >> count) & 0xFFu;
    output[0] = static_cast<char>(lead | (value >> (6 * (count - 1))));
    for (int i = 1; i < count; ++i)
        output[i] = static_cast<char>(0x80u | ((value >> (6 * (count - 1 - i))) & 0x3Fu));
    return count;
}

// Bytes below 0xC0, whether ASCII or a stray continuation byte, count as one; a lead byte gives
// its count of leading ones.
int utf8CharLength(const char* at)
{
    const auto first = static_cast<unsigned char>(*at);
    if (first < 0xC0)
        return 1;
    return leadingOnes(first);
}

// Walks back over continuation bytes (top bits 10) and counts the lead as well. at must follow at
// least one whole character in the same buffer.
int utf8PrevCharLength(const char* at)
{
    int n = 1;
    const char* p = at - 1;
    while ((static_cast<unsigned char>(*p) & 0xC0) == 0x80) {
        --p;
        ++n;
    }
    return n;
}

void utf8StepBack(const char*& cursor)
{
    cursor -= utf8PrevCharLength(cursor);
}

void utf8StepBack(char*& cursor)
{
    cursor -= utf8PrevCharLength(cursor);
}

// Moves cursor to the start of the previous character and decodes it there, so repeated calls walk
// a text backwards.
int utf8PrevChar(const char*& cursor)
{
    utf8StepBack(cursor);
    return utf8Decode(cursor);
}

// ---- terminated byte texts ----

int strLength(const char* text)
{
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

// Compares as unsigned bytes, so bytes above 127 sort after ASCII. Returns the difference of the
// first mismatching bytes, or 0 when both texts end together.
int strCompare(const char* a, const char* b)
{
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    while (*pa && *pa == *pb) {
        ++pa;
        ++pb;
    }
    return *pa - *pb;
}

char* strCopy(char* destination, const char* source)
{
    // memmove keeps overlapping source and destination correct, and the length + 1 carries the
    // terminator along.
    std::memmove(destination, source, std::strlen(source) + 1);
    return destination;
}

char* strAppend(char* destination, const char* source)
{
    strCopy(destination + std::strlen(destination), source);
    return destination;
}

// Copies at most n bytes, stopping early at the source terminator, then writes a terminator, so
// destination needs n + 1 bytes. A negative n writes an empty text.
char* strCopyN(char* destination, const char* source, int n)
{
    int i = 0;
    for (; i < n && source[i]; ++i)
        destination[i] = source[i];
    destination[i < 0 ? 0 : i] = '\0';
    return destination;
}

// Copies up to n bytes, including the terminator if it comes within n. When the source is n bytes
// or longer the destination gets no terminator, and unlike strncpy nothing is padded.
char* strCopyUpTo(char* destination, const char* source, int n)
{
    for (int i = 0; i < n; ++i) {
        destination[i] = source[i];
        if (!source[i])
            break;
    }
    return destination;
}

char* strAppendN(char* destination, const char* source, int n)
{
    strCopyN(destination + std::strlen(destination), source, n);
    return destination;
}

// ---- UTF-8 texts ----

int utf8Length(const char* text)
{
    // Counts code points by stepping until utf8Next returns 0; a null text has length 0.
    int count = 0;
    if (!text)
        return 0;
    const char* p = text;
    while (utf8Next(p))
        ++count;
    return count;
}

int utf8ByteOffset(const char* text, int index)
{
    // A negative index counts from the end: for "abc", -1 becomes 2 and yields byte offset 2. An
    // index that is 0, or still negative, gives 0. An index past the end stops at the terminator,
    // so the result is at most the byte length.
    if (index < 0)
        index += utf8Length(text);
    if (index <= 0 || !text)
        return 0;
    const char* p = text;
    for (int i = 0; i < index && *p; ++i)
        decode(p, p);
    return static_cast<int>(p - text);
}

int utf8CharAt(const char* text, int index)
{
    return utf8Decode(text + utf8ByteOffset(text, index));
}

// Behaves like strchr: searching for 0 returns the terminator's address, because its decoded 0
// matches before the end check.
const char* utf8FindChar(const char* text, int codePoint)
{
    const char* p = text;
    for (;;) {
        const char* at = p;
        const int c = utf8Next(p);
        if (c == codePoint)
            return at;
        if (c == 0 && !*at)
            return nullptr;
    }
}

// Keeps the last match. The loop never decodes the terminator, so searching for 0 gives nullptr.
const char* utf8FindLast(const char* text, int codePoint)
{
    const char* found = nullptr;
    const char* p = text;
    while (*p) {
        const char* at = p;
        if (utf8Next(p) == codePoint)
            found = at;
    }
    return found;
}

// Decodes each character of text and scans the whole set for it, returning the first text position
// whose character is in set. An empty set finds nothing.
const char* utf8FindAnyOf(const char* text, const char* set)
{
    const char* p = text;
    while (*p) {
        const char* at = p;
        const int c = utf8Next(p);
        const char* s = set;
        while (*s) {
            if (utf8Next(s) == c)
                return at;
        }
    }
    return nullptr;
}

namespace {

// A null or empty text finds nothing, even for an empty part, while an empty part on a non-empty
// text matches at its start. compare gets part's length in code points, so a no-case match may
// differ from part in byte length.
const char* findText(const char* text, const char* part, int (*compare)(const char*, const char*, int))
{
    if (!text || !*text)
        return nullptr;
    if (!part || !*part)
        return text;
    const int n = utf8Length(part);
    const char* p = text;
    while (*p) {
        if (compare(p, part, n) == 0)
            return p;
        decode(p, p);
    }
    return nullptr;
}

// a - b, saturated: a lead byte such as 0xFF decodes to a value near INT_MIN.
int codePointDifference(int a, int b)
{
    // Widened to 64 bits so the subtraction itself cannot overflow before clamping.
    const std::int64_t difference = std::int64_t(a) - std::int64_t(b);
    if (difference > INT_MAX)
        return INT_MAX;
    if (difference < INT_MIN)
        return INT_MIN;
    return int(difference);
}

// A negative n compares without a limit. atEnd is taken before utf8Next moves the cursors. Equal
// characters that are 0 with a cursor at its terminator end the compare as equal. If only one text
// ends, its 0 differs from the other text's character.
int compareCodePoints(const char* a, const char* b, int n, bool noCase)
{
    for (int i = 0; n < 0 || i < n; ++i) {
        const bool atEnd = !*a || !*b;
        int ca = utf8Next(a);
        int cb = utf8Next(b);
        if (noCase) {
            ca = toLower(ca);
            cb = toLower(cb);
        }
        if (ca != cb)
            return codePointDifference(ca, cb);
        if (ca == 0 && atEnd)
            return 0;
    }
    return 0;
}

} // namespace

int utf8CompareN(const char* a, const char* b, int n)
{
    // A count of 0 or less compares nothing and reports equal.
    return n <= 0 ? 0 : compareCodePoints(a, b, n, false);
}

int utf8CompareNoCaseN(const char* a, const char* b, int n)
{
    return n <= 0 ? 0 : compareCodePoints(a, b, n, true);
}

int utf8CompareNoCase(const char* a, const char* b)
{
    // Null texts compare as empty ones.
    return compareCodePoints(a ? a : "", b ? b : "", -1, true);
}

const char* utf8FindText(const char* text, const char* part)
{
    return findText(text, part, utf8CompareN);
}

const char* utf8FindTextNoCase(const char* text, const char* part)
{
    return findText(text, part, utf8CompareNoCaseN);
}

namespace {

// Replaces the oldLength bytes at `at` by the encoding of codePoint.
int replaceAt(char* at, int oldLength, int codePoint)
{
    // A code point encodes to at most six bytes, so eight bytes leave enough room.
    char encoded[8];
    const int newLength = utf8Encode(encoded, codePoint);
    // The tail, terminator included, is shifted first so that growing does not overwrite it.
    // Returns the byte change, e.g. +1 when a two-byte character replaces a one-byte one.
    if (newLength != oldLength)
        std::memmove(at + newLength, at + oldLength, std::strlen(at + oldLength) + 1);
    std::memcpy(at, encoded, static_cast<std::size_t>(newLength));
    return newLength - oldLength;
}

int charLengthAt(const char* at)
{
    // Returning 0 at the terminator lets callers tell the end of the text from a character.
    if (!*at)
        return 0;
    const char* after = at;
    decode(at, after);
    return static_cast<int>(after - at);
}

} // namespace

int utf8InsertChar(char* text, int index, int codePoint)
{
    // An index past the end appends, since the offset stops at the terminator. Returns the growth
    // in bytes.
    return replaceAt(text + utf8ByteOffset(text, index), 0, codePoint);
}

int utf8DeleteChar(char* text, int index)
{
    // Deleting at or past the end removes nothing and returns 0; otherwise it returns minus the
    // removed byte count.
    char* at = text + utf8ByteOffset(text, index);
    const int length = charLengthAt(at);
    if (length)
        std::memmove(at, at + length, std::strlen(at + length) + 1);
    return -length;
}

int utf8ReplaceChar(char* text, int index, int codePoint)
{
    char* at = text + utf8ByteOffset(text, index);
    const int oldLength = charLengthAt(at);
    // At the end of the text the character is appended and a new terminator written after it.
    if (!oldLength) {
        const int added = utf8Encode(at, codePoint);
        at[added] = '\0';
        return added;
    }
    return replaceAt(at, oldLength, codePoint);
}

namespace {

char* mapInPlace(char* text, int (*map)(int))
{
    char* p = text;
    while (*p) {
        // Length is read before replacing. The cursor then moves by the new encoding's length, so
        // a mapping that changes byte length stays aligned.
        const int length = charLengthAt(p);
        const int c = utf8Decode(p);
        const int mapped = map(c);
        if (mapped == c) {
            p += length;
            continue;
        }
        replaceAt(p, length, mapped);
        p += utf8EncodedLength(mapped);
    }
    return text;
}

bool containsChar(const char* set, int c)
{
    const char* s = set;
    while (*s) {
        if (utf8Next(s) == c)
            return true;
    }
    return false;
}

// Holds where the next utf8Tokenize call with a null text resumes; it is null once a text is
// exhausted.
char* s_tokenPosition = nullptr;

} // namespace

char* utf8ToLowerInPlace(char* text)
{
    return mapInPlace(text, toLower);
}

char* utf8ToUpperInPlace(char* text)
{
    return mapInPlace(text, toUpper);
}

char* utf8Tokenize(char* text, const char* delimiters)
{
    // A non-null text starts a new tokenisation; a null one continues from the saved position.
    char* p = text ? text : s_tokenPosition;
    if (!p)
        return nullptr;
    // Leading delimiters are skipped; if only delimiters remain, there are no more tokens.
    while (*p && containsChar(delimiters, utf8Decode(p)))
        p += charLengthAt(p);
    if (!*p) {
        s_tokenPosition = nullptr;
        return nullptr;
    }
    char* token = p;
    while (*p && !containsChar(delimiters, utf8Decode(p)))
        p += charLengthAt(p);
    if (!*p) {
        s_tokenPosition = nullptr;
        return token;
    }
    // A multi-byte delimiter is collapsed to one byte by shifting the rest of the text left. The
    // terminator then takes one byte and the resume point sits right after it, so a, a three-byte
    // delimiter and b become a, terminator, b.
    const int length = charLengthAt(p);
    if (length > 1)
        std::memmove(p + 1, p + length, std::strlen(p + length) + 1);
    *p = '\0';
    s_tokenPosition = p + 1;
    return token;
}

bool isNumericText(const char* text)
{
    const char* p = text;
    while (*p) {
        // Only the low eight bits of each code point are tested; an empty text counts as numeric.
        const int c = utf8Next(p) & 0xFF;
        if (c != ' ' && c != '.' && !isDigit(c))
            return false;
    }
    return true;
}

// ---- conversions ----

char* latin1ToUtf8(const char* source, char* output)
{
    char* out = output;
    // Each byte is read unsigned and encoded as its own code point, so bytes 0x80–0xFF take two
    // output bytes.
    for (const char* p = source; *p; ++p)
        out += utf8Encode(out, static_cast<unsigned char>(*p));
    *out = '\0';
    return output;
}

char* utf16ToUtf8(const std::uint16_t* source, char* output)
{
    char* out = output;
    // Each 16-bit unit is encoded on its own, taking up to three bytes.
    for (const std::uint16_t* p = source; *p; ++p)
        out += utf8Encode(out, *p);
    *out = '\0';
    return output;
}

char* utf8ToLatin1(const char* source, char* output)
{
    char* out = output;
    const char* p = source;
    while (*p) {
        const int c = utf8Next(p);
        // Code points 0–127 and 160–255 are kept as single bytes, 128–159 are dropped, and any
        // other value becomes 127.
        if ((c >= 0 && c <= 127) || (c >= 160 && c <= 255))
            *out++ = static_cast<char>(c);
        else if (c < 128 || c > 159)
            *out++ = 127;
    }
    *out = '\0';
    return output;
}

std::uint16_t* utf8ToUtf16(const char* source, std::uint16_t* output)
{
    std::uint16_t* out = output;
    const char* p = source;
    // Only the low 16 bits of each code point are kept.
    while (*p)
        *out++ = static_cast<std::uint16_t>(utf8Next(p) & 0xFFFF);
    *out = 0;
    return output;
}

} // namespace Core
