/*
 * Formats printf-style text into a byte sink that stores up to its capacity but keeps counting.
 * This lets the bounded entry points report the full length while cutting the stored text on a
 * UTF-8 character boundary. formatInto copies the caller's va_list and drives a Formatter, whose
 * run loop copies literal characters and hands each conversion to convert. convert parses an
 * optional item group, then flags, width, precision and length, emits the value, and finally pads
 * that conversion's whole output to its width. Every argument is read in format order from the one
 * shared Arguments list, including those for group items and '*' widths.
 */
#include "Core/Printf.h"

#include "Core/Utf8.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Core {

namespace {

// flagKeepOneDigit is set by a second '#', flagChar by 'hh', and flagLongLong by 'll' or 'L'.
enum : unsigned {
    flagLeft = 0x001,
    flagPlus = 0x002,
    flagSpace = 0x004,
    flagAlternate = 0x008,
    flagKeepOneDigit = 0x010,
    flagZero = 0x020,
    flagChar = 0x040,
    flagShort = 0x080,
    flagLong = 0x100,
    flagLongDouble = 0x200,
    flagLongLong = 0x400,
    flagGroup = 0x800,
};

// Only the first four items of a group are kept; later items are still formatted so their
// arguments are consumed.
constexpr int maxGroupItems = 4;
constexpr int itemTextSize = 128; // 127 bytes of text and the terminator
constexpr int maxGroupDepth = 8;
constexpr int maxNumber = INT_MAX / 16; // widths and precisions saturate here

// The va_list sits in a struct so the Formatter can hold it by reference and every helper advances
// the same list.
struct Arguments {
    va_list list;
};

// Output that stores at most `capacity` bytes and counts everything; a null
// output only counts.
struct Sink {
    char* out;
    long long capacity;
    long long count = 0;

    void put(char c)
    {
        // Bytes beyond the capacity are dropped but still counted, which is how callers learn the
        // uncut length.
        if (out && count < capacity)
            out[count] = c;
        ++count;
    }
    void put(const char* text, int length)
    {
        for (int i = 0; i < length; ++i)
            put(text[i]);
    }
    void putCodePoint(int codePoint)
    {
        char encoded[8];
        // Code points are re-encoded, so both run and %c output the UTF-8 bytes that utf8Encode
        // produces.
        put(encoded, utf8Encode(encoded, codePoint));
    }
    // Inserts `gap` copies of c at position `at`, moving what follows.
    void insertFill(long long at, long long gap, char c)
    {
        if (out) {
            // Moves bytes from the end backwards so none is overwritten before it is copied. A
            // byte whose new place is at or past the capacity is dropped.
            for (long long i = count - 1; i >= at; --i) {
                if (i + gap < capacity)
                    out[i + gap] = out[i];
            }
            for (long long j = at; j < at + gap && j < capacity; ++j)
                out[j] = c;
        }
        count += gap;
    }
    // Only lowers the count; the bytes stay in the buffer until they are overwritten or cut off by
    // the terminator.
    void unwrite(long long n) { count -= n; }
};

// Cuts a stored result of `length` bytes to at most `room` bytes on a
// character boundary and terminates it. The byte at `room` must be stored.
void terminateCut(char* out, long long length, int room)
{
    if (length <= room) {
        out[length] = '\0';
        return;
    }
    // Backs off over continuation bytes to the lead byte of the character the cut falls in, and
    // ends the text there. For example, with room 5 and a three-byte character at offsets 4 to 6,
    // the terminator lands at 4 and four bytes remain.
    int p = room;
    while (p > 0 && (static_cast<unsigned char>(out[p]) & 0xC0) == 0x80)
        --p;
    out[p] = '\0';
}

// prefixCount counts the sign or "0x" bytes that zero padding must go after. items holds the
// terminated texts of a group.
struct Conversion {
    unsigned flags = 0;
    int width = 0;
    // -1 means no precision was given.
    int precision = -1;
    int prefixCount = 0;
    int itemCount = 0;
    char items[maxGroupItems][itemTextSize];
};

class Formatter {
public:
    explicit Formatter(Arguments& arguments) : m_arguments(arguments) {}

    void run(Sink& sink, const char* format)
    {
        const char* p = format;
        for (;;) {
            // utf8Next returns the code point at p and moves p past it; a zero code point ends the
            // format.
            const int c = utf8Next(p);
            if (c == 0)
                return;
            if (c != '%') {
                sink.putCodePoint(c);
                continue;
            }
            if (*p == '%') {
                sink.put('%');
                ++p;
                continue;
            }
            // A lone '%' at the end of the format prints nothing.
            if (!*p)
                return;
            convert(sink, p, 0);
        }
    }

private:
    int readNumber(const char*& p)
    {
        int value = 0;
        while (isDigit(static_cast<unsigned char>(*p))) {
            // Saturating keeps the width arithmetic clear of int overflow; for example, a width of
            // 99999999999 reads as INT_MAX / 16.
            value = value * 10 + (*p - '0');
            if (value > maxNumber)
                value = maxNumber;
            ++p;
        }
        return value;
    }

    // Used for '*' widths and precisions and for %c, all of which are passed as int.
    int intArgument() { return va_arg(m_arguments.list, int); }

    // Parses and runs one conversion starting after its "%"; returns its bytes.
    long long convert(Sink& sink, const char*& p, int depth)
    {
        // applyWidth uses this count to pad exactly this conversion's bytes. %n stores it as the
        // number of bytes written before the conversion.
        const long long start = sink.count;
        Conversion conversion;
        // At the depth limit, a '(' is not taken as a group. It stops the flag scan and reaches
        // the default case, so it is printed as text.
        if (*p == '(' && depth < maxGroupDepth) {
            ++p;
            if (!readGroup(p, conversion, depth))
                return 0;
        }
        readFlags(p, conversion);
        readWidthAndPrecision(p, conversion);
        readLength(p, conversion);
        switch (*p) {
        case 'd': case 'i': case 'D':
            ++p;
            signedInteger(sink, conversion);
            break;
        case 'u': case 'U':
            ++p;
            unsignedInteger(sink, conversion, integerArgument(conversion), false, false);
            break;
        case 'x': case 'X':
            // The case letter is tested before p moves past it.
            unsignedInteger(sink, conversion, integerArgument(conversion), true, *p == 'X');
            ++p;
            break;
        case 'p':
            ++p;
            unsignedInteger(sink, conversion,
                            reinterpret_cast<std::uintptr_t>(va_arg(m_arguments.list, void*)), true, false);
            break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
            ++p;
            floatingPoint(sink, conversion, va_arg(m_arguments.list, double));
            break;
        case 'c':
            ++p;
            // %c outputs the int argument as a UTF-8 encoded code point and ignores the precision.
            sink.putCodePoint(intArgument());
            break;
        case 's':
            ++p;
            text(sink, conversion, va_arg(m_arguments.list, const char*));
            break;
        case 'n':
            ++p;
            // Inside a group item, the count stored is the one in the item's own sink.
            storeCount(conversion, va_arg(m_arguments.list, void*), start);
            break;
        case 'o': case 'O':
            // %o and %O only consume their letter and read no argument.
            ++p;
            break;
        default:
            break; // unlisted: no output; the letter is then written as text
        }
        applyWidth(sink, conversion, start);
        return sink.count - start;
    }

    // Reads items up to the matching ")"; false when the format ends first.
    bool readGroup(const char*& p, Conversion& conversion, int depth)
    {
        for (;;) {
            if (!*p)
                return false;
            if (*p == ')') {
                ++p;
                return true;
            }
            // A '%' before an item is optional; each item is parsed as a conversion from what
            // follows it.
            if (*p == '%')
                ++p;
            if (!*p)
                return false;
            const char* before = p;
            if (conversion.itemCount < maxGroupItems) {
                char* item = conversion.items[conversion.itemCount++];
                // Each kept item is formatted into its own sink and cut to 127 bytes on a
                // character boundary, so items never write to the outer sink.
                Sink itemSink{item, itemTextSize};
                convert(itemSink, p, depth + 1);
                terminateCut(item, itemSink.count, itemTextSize - 1);
            } else {
                Sink ignored{nullptr, 0};
                convert(ignored, p, depth + 1);
            }
            // An item that consumed nothing is skipped, so the loop moves on.
            if (p == before)
                utf8Next(p);
        }
    }

    static void readFlags(const char*& p, Conversion& conversion)
    {
        for (;; ++p) {
            switch (*p) {
            case '-': conversion.flags |= flagLeft; break;
            case '+': conversion.flags |= flagPlus; break;
            case ' ': conversion.flags |= flagSpace; break;
            case '\'': conversion.flags |= flagGroup; break;
            case '0': conversion.flags |= flagZero; break;
            case '#':
                // A second '#' adds flagKeepOneDigit, so "%##f" keeps one digit after the point
                // when the fraction is all zeros.
                conversion.flags |= (conversion.flags & flagAlternate) ? flagKeepOneDigit : flagAlternate;
                break;
            default:
                return;
            }
        }
    }

    void readWidthAndPrecision(const char*& p, Conversion& conversion)
    {
        if (*p == '*') {
            ++p;
            const int width = intArgument();
            if (width < 0) {
                conversion.flags |= flagLeft;
                // A negative '*' width means left-justified with its magnitude. INT_MIN goes
                // straight to maxNumber, because negating it would overflow int.
                conversion.width = width == INT_MIN ? maxNumber : (-width > maxNumber ? maxNumber : -width);
            } else {
                conversion.width = width > maxNumber ? maxNumber : width;
            }
        } else {
            conversion.width = readNumber(p);
        }
        if (*p != '.')
            return;
        ++p;
        if (*p == '*') {
            ++p;
            const int precision = intArgument();
            // A negative '*' precision is taken as 0, not as absent.
            conversion.precision = precision < 0 ? 0 : (precision > maxNumber ? maxNumber : precision);
        } else if (isDigit(static_cast<unsigned char>(*p))) {
            // A '.' not followed by a digit or '*' leaves the precision at -1.
            conversion.precision = readNumber(p);
        }
    }

    static void readLength(const char*& p, Conversion& conversion)
    {
        for (;; ++p) {
            switch (*p) {
            case 'h':
                conversion.flags |= (conversion.flags & flagShort) ? flagChar : flagShort;
                break;
            case 'l':
                // One 'l' only sets flagLong, which integerArgument ignores, so "%ld" still reads
                // an int. Reading a 64-bit argument needs 'll' or 'L'.
                conversion.flags |= (conversion.flags & flagLong) ? flagLongLong : flagLong;
                break;
            case 'L':
                conversion.flags |= flagLongDouble | flagLongLong;
                break;
            default:
                return;
            }
        }
    }

    std::uint64_t integerArgument(const Conversion& conversion)
    {
        if (conversion.flags & flagLongLong)
            return static_cast<std::uint64_t>(va_arg(m_arguments.list, long long));
        // Without flagLongLong, the int is zero-extended through unsigned, so %u of -1 gives
        // 4294967295.
        return static_cast<unsigned>(va_arg(m_arguments.list, int));
    }

    void signedInteger(Sink& sink, Conversion& conversion)
    {
        std::int64_t value;
        if (conversion.flags & flagLongLong)
            value = va_arg(m_arguments.list, long long);
        else
            value = va_arg(m_arguments.list, int);
        if (value < 0) {
            sink.put('-');
            conversion.prefixCount = 1;
            // Negating in uint64_t avoids overflow for INT64_MIN. The '-' counts as a prefix for
            // zero padding, and '+' and ' ' are not used for negative values.
            digits(sink, conversion, 0 - static_cast<std::uint64_t>(value), 10, false, conversion.precision);
            return;
        }
        sign(sink, conversion);
        digits(sink, conversion, static_cast<std::uint64_t>(value), 10, false, conversion.precision);
    }

    void unsignedInteger(Sink& sink, Conversion& conversion, std::uint64_t value, bool hex, bool upper)
    {
        sign(sink, conversion);
        if (hex && (conversion.flags & flagAlternate)) {
            sink.put("0x", 2);
            conversion.prefixCount += 2;
        }
        digits(sink, conversion, value, hex ? 16 : 10, upper, conversion.precision);
    }

    static void sign(Sink& sink, Conversion& conversion)
    {
        if (conversion.flags & flagPlus) {
            sink.put('+');
            ++conversion.prefixCount;
        } else if (conversion.flags & flagSpace) {
            sink.put(' ');
            ++conversion.prefixCount;
        }
    }

    // Digits of the value, zero-padded to the precision, grouped when asked
    // (decimal only). Returns the characters written.
    static long long digits(Sink& sink, const Conversion& conversion, std::uint64_t value, int base, bool upper,
                            int precision)
    {
        const char* const set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        char buffer[24];
        int count = 0;
        // Digits are collected least significant first, so the output loop reads the buffer
        // backwards. A value of 0 still yields one digit, and 24 bytes hold the 20 decimal digits
        // of any 64-bit value.
        do {
            buffer[count++] = set[value % static_cast<unsigned>(base)];
            value /= static_cast<unsigned>(base);
        } while (value);
        const long long zeros = precision > count ? precision - count : 0;
        const long long total = zeros + count;
        const bool group = base == 10 && (conversion.flags & flagGroup);
        const long long before = sink.count;
        for (long long k = 0; k < total; ++k) {
            sink.put(k < zeros ? '0' : buffer[count - 1 - (k - zeros)]);
            const long long after = total - 1 - k;
            // A comma follows a character when the count still to come is a positive multiple of
            // three, so 1234567 prints as 1,234,567. Zeros added for the precision are grouped
            // too.
            if (group && after > 0 && after % 3 == 0)
                sink.put(',');
        }
        return sink.count - before;
    }

    static void floatingPoint(Sink& sink, Conversion& conversion, double value)
    {
        if (std::isnan(value)) {
            sink.put("NaN", 3);
            return;
        }
        if (value < 0) {
            sink.put('-');
            conversion.prefixCount = 1;
            value = -value;
        } else {
            sign(sink, conversion);
        }
        if (std::isinf(value)) {
            sink.put("Inf", 3);
            return;
        }
        // 2^64: values from here up cannot convert to uint64_t.
        if (value >= 18446744073709551616.0) {
            sink.put("Big", 3);
            return;
        }
        const auto integerPart = static_cast<std::uint64_t>(value);
        // The integer part prints with precision -1, so it is never zero-padded. Its character
        // count, commas included, sets the default number of fraction digits.
        const long long integerChars = digits(sink, conversion, integerPart, 10, false, -1);
        // Without a precision, the fraction gets 8 minus the integer characters. For example,
        // 123.456 gives five digits, 123.45600, while 123456789.0 gives none and no point.
        const long long fractionDigits = conversion.precision >= 0 ? conversion.precision : 8 - integerChars;
        if (fractionDigits <= 0)
            return;
        sink.put('.');
        double fraction = value - static_cast<double>(integerPart);
        long long trailingZeros = 0;
        for (long long i = 0; i < fractionDigits; ++i) {
            fraction *= 10.0;
            const bool last = i == fractionDigits - 1;
            // Only the last digit gets 0.5 added before truncation; earlier digits are truncated.
            // The clamp keeps every digit within 0..9.
            int digit = static_cast<int>(last ? fraction + 0.5 : fraction);
            digit = digit < 0 ? 0 : (digit > 9 ? 9 : digit);
            fraction -= digit;
            sink.put(static_cast<char>('0' + digit));
            trailingZeros = digit == 0 ? trailingZeros + 1 : 0;
        }
        if (!(conversion.flags & flagAlternate))
            return;
        // '#' strips trailing zeros: 2.5 prints 2.5000000 and loses six zeros to give 2.5. When
        // every fraction digit is zero, 3.0 loses all seven zeros and the point to give 3, or with
        // "##" keeps one zero to give 3.0.
        if (trailingZeros < fractionDigits) {
            sink.unwrite(trailingZeros);
            return;
        }
        if (conversion.flags & flagKeepOneDigit)
            sink.unwrite(trailingZeros - 1);
        else
            sink.unwrite(trailingZeros + 1);
    }

    // The bytes of the character at p: a lead byte with every continuation
    // byte it announces, else the one byte.
    static int characterLength(const char* p)
    {
        // A length above 6 from utf8CharLength counts as one byte. So does a lead byte followed by
        // too few continuation bytes.
        const int length = utf8CharLength(p);
        if (length > 6)
            return 1;
        for (int i = 1; i < length; ++i) {
            if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80)
                return 1;
        }
        return length;
    }

    // Texts are copied byte for byte: a valid character is its own encoding,
    // and a byte outside any character stays that byte rather than being read
    // as part of the next ones.
    static void text(Sink& sink, const Conversion& conversion, const char* argument)
    {
        const char* const source = argument ? argument : "(null)";
        const bool hasGroup = conversion.itemCount > 0;
        const char* p = source;
        for (;;) {
            // The precision limits the source bytes read, not the bytes written, so in a template
            // "%1" counts as two.
            if (conversion.precision >= 0 && p - source >= conversion.precision)
                return;
            if (*p == 0)
                return;
            // Without a group, '%' is copied literally. With a group, "%%" gives '%' and "%1" to
            // "%4" give the item texts.
            if (*p != '%' || !hasGroup) {
                const int length = characterLength(p);
                sink.put(p, length);
                p += length;
                continue;
            }
            ++p;
            if (*p == '%') {
                sink.put('%');
                ++p;
                continue;
            }
            const int index = *p - '0';
            // The character after '%' is consumed even when it is not a valid index. "%x" in a
            // template, or an index beyond itemCount, therefore prints nothing.
            if (*p)
                ++p;
            if (index >= 1 && index <= conversion.itemCount) {
                const char* item = conversion.items[index - 1];
                sink.put(item, static_cast<int>(std::strlen(item)));
            }
        }
    }

    static void storeCount(const Conversion& conversion, void* target, long long total)
    {
        if (!target)
            return;
        // hh stores a signed char and h a short; every other length, ll included, stores an int.
        if (conversion.flags & flagChar)
            *static_cast<signed char*>(target) = static_cast<signed char>(total);
        else if (conversion.flags & flagShort)
            *static_cast<short*>(target) = static_cast<short>(total);
        else
            *static_cast<int*>(target) = static_cast<int>(total);
    }

    static void applyWidth(Sink& sink, const Conversion& conversion, long long start)
    {
        const long long produced = sink.count - start;
        // Width is compared with bytes produced, so a two-byte UTF-8 character counts as two.
        if (produced >= conversion.width)
            return;
        const long long gap = conversion.width - produced;
        if (conversion.flags & flagLeft) {
            for (long long i = 0; i < gap; ++i)
                sink.put(' ');
            return;
        }
        // Zeros go after the sign or "0x" prefix, and spaces go before everything: %05d of -42
        // gives -0042, and %5d gives "  -42". The '0' flag also zero-fills %s and %c from their
        // start, since their prefixCount is 0.
        if (conversion.flags & flagZero)
            sink.insertFill(start + conversion.prefixCount, gap, '0');
        else
            sink.insertFill(start, gap, ' ');
    }

    Arguments& m_arguments;
};

long long formatInto(Sink& sink, const char* format, va_list arguments)
{
    // A null format produces no text and length 0.
    if (!format)
        return 0;
    Arguments copy;
    // Formatting a copy leaves the caller's va_list where it was; va_end below pairs with this
    // va_copy.
    va_copy(copy.list, arguments);
    Formatter(copy).run(sink, format);
    va_end(copy.list);
    return sink.count;
}

int clampLength(long long length)
{
    // Lengths above INT_MAX are reported as INT_MAX.
    return length > INT_MAX ? INT_MAX : static_cast<int>(length);
}

} // namespace

int vsprintf(char* output, const char* format, va_list arguments)
{
    // An effectively unlimited capacity stores every byte; with a null output the sink only
    // counts.
    Sink sink{output, LLONG_MAX};
    const long long length = formatInto(sink, format, arguments);
    if (output)
        output[length] = '\0';
    return clampLength(length);
}

int sprintf(char* output, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int length = vsprintf(output, format, arguments);
    va_end(arguments);
    return length;
}

int vsnprintf(char* output, int size, const char* format, va_list arguments)
{
    if (!output || size <= 0) {
        // With nowhere to write, the call only measures and returns the full length.
        Sink measure{nullptr, 0};
        return clampLength(formatInto(measure, format, arguments));
    }
    Sink sink{output, size};
    const long long length = formatInto(sink, format, arguments);
    // The sink stores bytes 0 to size - 1, so the byte terminateCut reads at size - 1 is always
    // stored when the result reaches that far.
    terminateCut(output, length, size - 1);
    return clampLength(length);
}

int snprintf(char* output, int size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintf(output, size, format, arguments);
    va_end(arguments);
    return length;
}

// ---- cTextStream ----

cTextStream::cTextStream() : m_position(0), m_clearBeforeNext(false)
{
    m_text[0] = '\0';
}

void cTextStream::insert(const char* format, ...)
{
    // After seal, the next insertion starts over at the front of the buffer.
    if (m_clearBeforeNext) {
        m_text[0] = '\0';
        m_position = 0;
        m_clearBeforeNext = false;
    }
    va_list arguments;
    va_start(arguments, format);
    // Each insertion gets only the room left. Once the buffer is full, later insertions write just
    // a terminator, so the text stays cut at 1023 bytes.
    vsnprintf(m_text + m_position, size - m_position, format, arguments);
    va_end(arguments);
    // Advances by the stored length, not by vsnprintf's result, which can count bytes that were
    // cut.
    m_position += static_cast<int>(std::strlen(m_text + m_position));
}

// unsigned char goes through %c, so a value of 128 or more is written as a two-byte UTF-8
// character; signed char prints as a number.
cTextStream& cTextStream::operator<<(unsigned char value) { insert("%c", static_cast<int>(value)); return *this; }
cTextStream& cTextStream::operator<<(signed char value) { insert("%d", static_cast<int>(value)); return *this; }
cTextStream& cTextStream::operator<<(short value) { insert("%d", static_cast<int>(value)); return *this; }
cTextStream& cTextStream::operator<<(unsigned short value) { insert("%u", static_cast<unsigned>(value)); return *this; }
cTextStream& cTextStream::operator<<(int value) { insert("%d", value); return *this; }
cTextStream& cTextStream::operator<<(unsigned int value) { insert("%u", value); return *this; }
cTextStream& cTextStream::operator<<(long long value) { insert("%lld", value); return *this; }
cTextStream& cTextStream::operator<<(unsigned long long value) { insert("%llu", value); return *this; }
// long is cast and printed with %lld, since a single 'l' would read only an int.
cTextStream& cTextStream::operator<<(long value) { insert("%lld", static_cast<long long>(value)); return *this; }
cTextStream& cTextStream::operator<<(unsigned long value) { insert("%llu", static_cast<unsigned long long>(value)); return *this; }
// %f with no precision prints about eight significant digits and never uses an exponent.
cTextStream& cTextStream::operator<<(float value) { insert("%f", static_cast<double>(value)); return *this; }
cTextStream& cTextStream::operator<<(const char* text) { insert("%s", text); return *this; }

cTextStream& cTextStream::seal()
{
    // With no '%' left, passing text() as a format runs no conversions.
    for (char* p = m_text; *p; ++p) {
        if (*p == '%')
            *p = '@';
    }
    m_clearBeforeNext = true;
    return *this;
}

} // namespace Core
