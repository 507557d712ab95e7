/*
 * Converts script values between kinds and formats them as text. The free parse functions read
 * integers, floats and boolean words from strings, and formatFloat prints floats in "%#f" form.
 * The VariableConversion::assign overloads turn any Variable into an int, bool, float or string,
 * unwrapping one-element lists for the non-string scalars. The LUM file variable holds a
 * reference-counted RootChunk, taking a reference on each copy or assignment and releasing the old
 * one on replacement or destruction. ListVariable fills itself from another list, from bracketed
 * text or from one value through each subclass's append, and it looks up elements by label with a
 * fallback.
 */
#include "malvor/Variable.h"

#include "scene/model/RootChunk.h"

#include <charconv>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

// Only TypedVariable<T> and its subclasses report T's kind.
template <class T>
const TypedVariable<T>* asTyped(const Variable* value) {
    // The null pointer only selects T's kindOf overload. The static cast happens only after the
    // kinds match.
    const ValueKind wanted = VariableConversion::kindOf(static_cast<const T*>(nullptr));
    return value && value->kind() == wanted ? static_cast<const TypedVariable<T>*>(value) : nullptr;
}

const ListVariable* asList(const Variable* value) {
    return value && value->kind() == ValueKind::List ? static_cast<const ListVariable*>(value) : nullptr;
}

const TypedVariable<std::string>* asString(const Variable* value) {
    return asTyped<std::string>(value);
}

// Scalars other than strings take the single element of a one-element list.
bool unwrapList(const Variable*& source) {
    // Values that are not lists pass through unchanged. A one-element list is replaced by its
    // element, so [5] converts like 5. Empty and longer lists fail.
    const ListVariable* const list = asList(source);
    if (!list)
        return true;
    if (list->size() != 1)
        return false;
    source = list->at(0);
    return true;
}

int saturateToInt(long long value) {
    // Clamps instead of wrapping: 5000000000 becomes INT_MAX.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

// Matching ignores case: "Yes" gives true, "OFF" gives false, and "2" is rejected.
bool parseBooleanWord(const std::string& text, bool& result) {
    static const char* const words[][2] = {
        {"true", "false"}, {"yes", "no"}, {"on", "off"}, {"y", "n"}, {"1", "0"}};
    if (text.empty() || text.size() > 5)  // no word is longer than "false"
        return false;
    for (const auto& pair : words) {
        if (strcasecmp(text.c_str(), pair[0]) == 0) {
            result = true;
            return true;
        }
        if (strcasecmp(text.c_str(), pair[1]) == 0) {
            result = false;
            return true;
        }
    }
    return false;
}

bool parseInteger(const std::string& text, int& result) {
    // An embedded NUL is refused because strtoll would stop there and miss the rest of the text.
    if (text.empty() || text.find('\0') != std::string::npos)
        return false;
    const char* const begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts prefixes: "0x1F" gives 31 and "010" gives 8. Leading blanks are skipped by
    // strtoll, but any trailing character, as in "12abc", makes the check below fail. Out-of-range
    // text is clamped by strtoll and then by saturateToInt.
    const long long value = std::strtoll(begin, &end, 0);
    if (end == begin || *end != '\0')
        return false;
    result = saturateToInt(value);
    return true;
}

bool parseFloat(const std::string& text, float& result) {
    if (text.empty() || text.find('\0') != std::string::npos)
        return false;
    const char* const begin = text.c_str();
    char* end = nullptr;
    // strtod also accepts forms such as "1e3", "inf" and hex floats. The whole text must be
    // consumed, and narrowing to float happens afterwards.
    const double value = std::strtod(begin, &end);
    if (end == begin || *end != '\0')
        return false;
    result = static_cast<float>(value);
    return true;
}

namespace {

// "%#f" of a float that is a whole number of 2^-20 steps below 2^31, which
// covers counters and most script numbers: the six decimals of such a
// value are worked out exactly, rounding half to even as printf does.
bool formatFixedPoint(float value, std::string& text) {
    constexpr int fractionBits = 20;
    const float magnitude = std::fabs(value);
    // Written as a negated comparison so NaN fails as well.
    if (!(magnitude < 2147483648.0f))
        return false;
    const double scaled = static_cast<double>(magnitude) * (1 << fractionBits);
    // Only exact multiples of 2^-20 take this path, so the arithmetic below is exact.
    if (scaled != std::trunc(scaled))
        return false;
    const uint64_t steps = static_cast<uint64_t>(scaled);
    uint64_t whole = steps >> fractionBits;
    // The fraction is at most 2^20 - 1 steps, so the product stays under 2^40.
    const uint64_t product = (steps & ((uint64_t{1} << fractionBits) - 1)) * 1000000;
    uint64_t micros = product >> fractionBits;
    const uint64_t rest = product & ((uint64_t{1} << fractionBits) - 1);
    constexpr uint64_t half = uint64_t{1} << (fractionBits - 1);
    // Example: 2^-20 is one step. The product is 1000000, micros is 0, and rest 1000000 is above
    // half (524288), so micros becomes 1 and the text is "0.000001". Likewise 0.75 gives exactly
    // 750000 and "0.750000".
    if (rest > half || (rest == half && (micros & 1) != 0))
        ++micros;
    if (micros == 1000000) {
        micros = 0;
        ++whole;
    }
    char buffer[32];
    char* out = buffer;
    // signbit makes -0.0 print as "-0.000000", matching printf.
    if (std::signbit(value))
        *out++ = '-';
    // A whole part below 2^31 has at most 10 digits, so the sign, point and six decimals fit in 32
    // bytes.
    out = std::to_chars(out, buffer + sizeof buffer, whole).ptr;
    *out++ = '.';
    // Writes the six decimals right to left, including leading zeros.
    for (int digit = 5; digit >= 0; --digit, micros /= 10)
        out[digit] = static_cast<char>('0' + micros % 10);
    text.assign(buffer, static_cast<size_t>(out + 6 - buffer));
    return true;
}

}  // namespace

std::string formatFloat(float value) {
    std::string fast;
    if (formatFixedPoint(value, fast))
        return fast;
    char buffer[64];
    // Values such as 0.1, which are not multiples of 2^-20, or 1e10 take this path. If the length
    // reported is 64 or more, the text is printed again into a string of exact size.
    const int length = std::snprintf(buffer, sizeof buffer, "%#f", static_cast<double>(value));
    if (length < static_cast<int>(sizeof buffer))
        return buffer;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%#f", static_cast<double>(value));
    text.resize(static_cast<size_t>(length));
    return text;
}

// ---- scalar conversions

namespace VariableConversion {

bool assign(int& value, const Variable* source) {
    if (!source || !unwrapList(source))
        return false;
    if (auto integer = asTyped<int>(source)) {
        value = integer->value;
        return true;
    }
    if (auto flag = asTyped<bool>(source)) {
        value = flag->value ? 1 : 0;
        return true;
    }
    if (auto number = asTyped<float>(source)) {
        // A float must be finite and whole: 3.0 gives 3 and 3.5 fails. Whole values beyond the int
        // range clamp to INT_MAX or INT_MIN.
        const float whole = std::trunc(number->value);
        if (!std::isfinite(number->value) || whole != number->value)
            return false;
        value = whole >= 2147483648.0f ? INT_MAX
              : whole < -2147483648.0f ? INT_MIN
                                       : static_cast<int>(whole);
        return true;
    }
    if (auto text = asString(source)) {
        // Integer text is tried before boolean words, so "1" is read as a number and "yes" gives
        // 1.
        if (parseInteger(text->value, value))
            return true;
        bool flag = false;
        if (!parseBooleanWord(text->value, flag))
            return false;
        value = flag ? 1 : 0;
        return true;
    }
    return false;
}

bool assign(bool& value, const Variable* source) {
    if (!source || !unwrapList(source))
        return false;
    if (auto integer = asTyped<int>(source)) {
        // Only 0 and 1 convert; 2 fails instead of counting as true.
        if (integer->value != 0 && integer->value != 1)
            return false;
        value = integer->value == 1;
        return true;
    }
    if (auto flag = asTyped<bool>(source)) {
        value = flag->value;
        return true;
    }
    if (auto number = asTyped<float>(source)) {
        if (number->value != 0.0f && number->value != 1.0f)
            return false;
        value = number->value == 1.0f;
        return true;
    }
    if (auto text = asString(source))
        return parseBooleanWord(text->value, value);
    return false;
}

bool assign(float& value, const Variable* source) {
    if (!source || !unwrapList(source))
        return false;
    if (auto integer = asTyped<int>(source)) {
        // Ints above 2^24 may round to the nearest float.
        value = static_cast<float>(integer->value);
        return true;
    }
    if (auto flag = asTyped<bool>(source)) {
        value = flag->value ? 1.0f : 0.0f;
        return true;
    }
    if (auto number = asTyped<float>(source)) {
        value = number->value;
        return true;
    }
    if (auto text = asString(source)) {
        // Numeric text is tried first, then boolean words, so "on" gives 1.0.
        if (parseFloat(text->value, value))
            return true;
        bool flag = false;
        if (!parseBooleanWord(text->value, flag))
            return false;
        value = flag ? 1.0f : 0.0f;
        return true;
    }
    return false;
}

// Every value but a LUM file or a list of them, as its text; lists are not
// unwrapped.
bool assign(std::string& value, const Variable* source) {
    if (!source)
        return false;
    // A list only reports the kind List, so a list of LUM files is recognised with dynamic_cast.
    // Other lists become their bracketed text, such as "[a, b]".
    if (source->kind() == ValueKind::Lum ||
        (source->kind() == ValueKind::List && dynamic_cast<const lumListVariable*>(source)))
        return false;
    value = source->toString();
    return true;
}

std::string text(int value) {
    return std::to_string(value);
}

std::string text(bool value) {
    return value ? "true" : "false";
}

std::string text(float value) {
    return formatFloat(value);
}

}  // namespace VariableConversion

std::unique_ptr<Variable> stringVariable::clone() const {
    // The copy keeps the label.
    return std::make_unique<stringVariable>(*this);
}

// ---- LUM file

TypedVariable<RefCount<RootChunk>>::TypedVariable() = default;

TypedVariable<RefCount<RootChunk>>::TypedVariable(RootChunk* root) : m_root(root) {
    // Each constructor takes a reference, matched by the release in the destructor.
    if (m_root)
        m_root->addRef();
}

TypedVariable<RefCount<RootChunk>>::TypedVariable(const RefCount<RootChunk>& root)
    : TypedVariable(root.get()) {}

TypedVariable<RefCount<RootChunk>>::TypedVariable(const TypedVariable& other)
    : Variable(other), m_root(other.m_root) {
    if (m_root)
        m_root->addRef();
}

TypedVariable<RefCount<RootChunk>>& TypedVariable<RefCount<RootChunk>>::operator=(
    const TypedVariable& other) {
    // The new reference is taken before the old one is released, so self-assignment never drops
    // the last reference. The label is copied as well.
    RootChunk* const old = m_root;
    m_root = other.m_root;
    if (m_root)
        m_root->addRef();
    if (old)
        old->release();
    label = other.label;
    return *this;
}

TypedVariable<RefCount<RootChunk>>::~TypedVariable() {
    if (m_root)
        m_root->release();
}

bool TypedVariable<RefCount<RootChunk>>::assign(const Variable* source) {
    // Accepts only a LUM source, after unwrapping a one-element list. Unlike operator=, it keeps
    // this variable's label.
    if (!source || !unwrapList(source))
        return false;
    const auto* const lum = source->kind() == ValueKind::Lum
                                ? static_cast<const TypedVariable<RefCount<RootChunk>>*>(source)
                                : nullptr;
    if (!lum)
        return false;
    RootChunk* const old = m_root;
    m_root = lum->m_root;
    if (m_root)
        m_root->addRef();
    if (old)
        old->release();
    return true;
}

std::string TypedVariable<RefCount<RootChunk>>::toString() const {
    // The text says only whether a file is held, not what it contains.
    return m_root ? "<lum>" : "<null>";
}

std::string TypedVariable<RefCount<RootChunk>>::typeName() const {
    return "LUM file";
}

std::unique_ptr<Variable> TypedVariable<RefCount<RootChunk>>::clone() const {
    // The new variable takes its own reference through the pointer constructor and copies the
    // label.
    auto copy = std::make_unique<lumVariable>(m_root);
    copy->label = label;
    return copy;
}

RefCount<RootChunk> TypedVariable<RefCount<RootChunk>>::get() const {
    return RefCount<RootChunk>(m_root);
}

RootChunk* TypedVariable<RefCount<RootChunk>>::root() const {
    return m_root;
}

std::unique_ptr<Variable> lumVariable::clone() const {
    return TypedVariable::clone();
}

// ---- lists

bool ListVariable::assign(const Variable* source) {
    // Returning early on self-assignment matters because clear() would otherwise empty the source
    // before reading it.
    if (source == this)
        return true;
    // The list is cleared before any check, so a failed assign leaves it empty. Lists are copied
    // all or nothing, text is parsed, and any other value becomes one element.
    clear();
    if (!source)
        return false;
    if (const ListVariable* const list = asList(source)) {
        for (int index = 0; index < list->size(); ++index) {
            if (!append(list->at(index))) {
                clear();
                return false;
            }
        }
        return true;
    }
    if (auto text = asString(source))
        return assignFromText(text->value);
    return append(source);
}

// A text that starts with "[" is a bracketed list of items separated by ","
// or ";"; any other text is one element.
bool ListVariable::assignFromText(const std::string& text) {
    // Example: " [1, 2; 3 ] " gives "1", "2" and "3". "[a,,b]" gives "a", "" and "b". "[1, 2" with
    // no closing bracket still gives "1" and "2". Text after "]" is ignored, and "abc" is one
    // element.
    size_t position = 0;
    while (position < text.size() && isBlank(text[position]))
        ++position;
    if (position == text.size() || text[position] != '[') {
        const stringVariable whole(text);
        return append(&whole);
    }
    ++position;
    for (;;) {
        while (position < text.size() && isBlank(text[position]))
            ++position;
        // A bracket or the end after blanks ends the list, so "[1, ]" holds only "1" and "[]" is
        // empty.
        if (position >= text.size() || text[position] == ']')
            return true;
        const size_t stop = text.find_first_of(",;]", position);
        size_t first = position;
        size_t last = stop == std::string::npos ? text.size() : stop;
        while (first < last && isBlank(text[first]))
            ++first;
        while (last > first && isBlank(text[last - 1]))
            --last;
        const stringVariable item(text.substr(first, last - first));
        if (!append(&item)) {
            clear();
            return false;
        }
        if (stop == std::string::npos || text[stop] == ']')
            return true;
        position = stop + 1;
    }
}

std::string ListVariable::toString() const {
    std::string text = "[";
    for (int index = 0; index < size(); ++index) {
        const Variable* const element = at(index);
        if (index > 0)
            text += ", ";
        // Labelled elements print as "label=value", giving text such as [x=1, 2].
        if (!element->label.empty()) {
            text += element->label.text();
            text += '=';
        }
        text += element->toString();
    }
    text += ']';
    return text;
}

const Variable* ListVariable::find(StringToken wanted) const {
    // The first element with the wanted label wins.
    for (int index = 0; index < size(); ++index)
        if (at(index)->label == wanted)
            return at(index);
    return nullptr;
}

int ListVariable::getInt(StringToken wanted, int fallback) const {
    // Without a matching element the fallback is returned; otherwise the element is converted
    // through TypedVariable<int>::assign.
    TypedVariable<int> result(fallback);
    if (const Variable* const element = find(wanted))
        result.assign(element);
    return result.value;
}

bool ListVariable::getBool(StringToken wanted, bool fallback) const {
    TypedVariable<bool> result(fallback);
    if (const Variable* const element = find(wanted))
        result.assign(element);
    return result.value;
}

float ListVariable::getFloat(StringToken wanted, float fallback) const {
    TypedVariable<float> result(fallback);
    if (const Variable* const element = find(wanted))
        result.assign(element);
    return result.value;
}

std::string ListVariable::getString(StringToken wanted, const std::string& fallback) const {
    stringVariable result(fallback);
    if (const Variable* const element = find(wanted))
        result.assign(element);
    return result.value;
}

