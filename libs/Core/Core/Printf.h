#pragma once
// The core printf engine. Differs from the C library's: floats never use an
// exponent ("%e" and "%g" print like "%f"), eight significant digits by
// default, "%#f" strips trailing zeros and the point, "%##f" keeps one digit
// after the point; "'" groups digits; "%(...)s" groups format item texts into
// a template ("%1".."%4"); "%o" prints nothing and takes no argument.
#include <cstdarg>

namespace Core {

// Writes the terminator when output is not null; with a null output only
// measures. Returns the length without terminator. The output must hold it.
int vsprintf(char* output, const char* format, va_list arguments);
int sprintf(char* output, const char* format, ...);

// Bounded forms: write at most size - 1 bytes, cut after the last whole UTF-8
// character that fits, always terminated when size > 0. Return the length the
// whole result has (as measured), so a result >= size means it was cut.
int vsnprintf(char* output, int size, const char* format, va_list arguments);
int snprintf(char* output, int size, const char* format, ...);

class cTextStream {
public:
    static constexpr int size = 1024;

    cTextStream();

    cTextStream& operator<<(unsigned char value);
    cTextStream& operator<<(signed char value);
    cTextStream& operator<<(short value);
    cTextStream& operator<<(unsigned short value);
    cTextStream& operator<<(int value);
    cTextStream& operator<<(unsigned int value);
    cTextStream& operator<<(long long value);
    cTextStream& operator<<(unsigned long long value);
    cTextStream& operator<<(long value);
    cTextStream& operator<<(unsigned long value);
    cTextStream& operator<<(float value);
    cTextStream& operator<<(const char* text);

    // Replaces every "%" with "@"; the next insertion starts a new text.
    cTextStream& seal();
    const char* text() const { return m_text; }

private:
    void insert(const char* format, ...);

    char m_text[size];
    int m_position;
    bool m_clearBeforeNext;
};

} // namespace Core
