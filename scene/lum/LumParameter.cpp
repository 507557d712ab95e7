/*
 * Describes editor parameters stored as chunk attributes. Each parameter kind reads its values
 * into a float array, lists the string or number attribute keys it uses, renders a text
 * description, and reads a typed value from a chunk. Missing tables or chunks read as zero or the
 * empty token. Colours and arrays spread one parameter over several number keys derived from its
 * name.
 */
#include "scene/lum/LumParameter.h"

#include "scene/model/Chunk.h"

#include "Core/Printf.h"

#include <cctype>

namespace {

// Limits print with six decimals, always with a point.
std::string limitText(float value) {
    char text[64];
    // For example, 1 gives "1.000000" and 0.25 gives "0.250000".
    Core::snprintf(text, sizeof text, "%.6f", static_cast<double>(value));
    return text;
}

template <class T, class Format>
std::string joined(const std::vector<T>& values, Format format) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            text += ", ";
        text += format(values[i]);
    }
    return text;
}

// A null table or chunk reads as 0 or the empty token instead of failing.
float numberOf(const NumberAttribTable* numbers, StringToken key) { return numbers ? numbers->get(key.id()) : 0.0f; }

StringToken stringOf(const Chunk* chunk, StringToken key) {
    return chunk ? StringToken::fromId(chunk->stringAttributes()->get(key.id())) : tokEmpty;
}

float numberOf(const Chunk* chunk, StringToken key) { return chunk ? chunk->numberAttributes()->get(key.id()) : 0.0f; }

}  // namespace

LumParameter::LumParameter(StringToken name, StringToken group, std::string label)
    : name(name), group(group), label(std::move(label)) {}

void LumParameter::updateView(const Chunk*, const Chunk*) {}

std::string displayName(const LumParameter& parameter) {
    const std::string& label = parameter.label;
    // A label wins unless it is empty or ends in ':' or ';'. Only its part after the last ':' or
    // ';' is shown, so "Surface:Roughness" gives "Roughness", while "Surface:" falls back to the
    // name.
    if (!label.empty() && label.back() != ':' && label.back() != ';') {
        const size_t cut = label.find_last_of(":;");
        return cut == std::string::npos ? label : label.substr(cut + 1);
    }
    // Underscores become spaces, and letters after a space, '/', ':' or ';' are capitalized; for
    // example, "uv/scale_max" gives "Uv/Scale Max".
    std::string text = parameter.name.text();
    bool wordStart = true;
    for (char& c : text) {
        if (c == '_') {
            c = ' ';
            wordStart = true;
            continue;
        }
        if (isspace(static_cast<unsigned char>(c)) || c == '/' || c == ':' || c == ';') {
            wordStart = true;
            continue;
        }
        if (wordStart)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        wordStart = false;
    }
    return text;
}

NumLumParameter::NumLumParameter(StringToken name, float min, float max, int digits, bool pow2, StringToken group,
                                 std::string label)
    : LumParameter(name, group, std::move(label)), min(min), max(max), digits(digits), pow2(pow2) {}

void NumLumParameter::readFloats(float* out, const StringAttribTable*, const NumberAttribTable* numbers) const {
    out[0] = numberOf(numbers, name);
}

void NumLumParameter::collectTokens(std::vector<StringToken>&, std::vector<StringToken>& numberKeys) const {
    numberKeys.push_back(name);
}

std::string NumLumParameter::describe() const {
    return "\tParameter: num\n\tMin: " + limitText(min) + "\n\tMax: " + limitText(max) +
           "\n\tDigits: " + std::to_string(digits) + "\n\tPow2: " + (pow2 ? "true" : "false") + "\n";
}

float NumLumParameter::valueOf(const Chunk* chunk) const { return numberOf(chunk, name); }

EnumLumParameter::EnumLumParameter(StringToken name, const char* const* texts, StringToken group, std::string label)
    : LumParameter(name, group, std::move(label)) {
    // Takes texts up to a null entry; a null table gives no choices.
    for (; texts && *texts; ++texts)
        choices.emplace_back(*texts);
}

void EnumLumParameter::readFloats(float* out, const StringAttribTable* strings, const NumberAttribTable*) const {
    out[0] = 0.0f;
    // The string attribute holds a token id, with 0 meaning unset. A set value maps to its index
    // among the choices, so "hard" in {"none", "soft", "hard"} gives 2. Unset or unknown values
    // read as 0, the same as the first choice.
    const int32_t value = strings ? strings->get(name.id()) : 0;
    if (value == 0)
        return;
    for (size_t i = 0; i < choices.size(); ++i) {
        if (choices[i].id() == value) {
            out[0] = static_cast<float>(i);
            return;
        }
    }
}

void EnumLumParameter::collectTokens(std::vector<StringToken>& stringKeys, std::vector<StringToken>&) const {
    stringKeys.push_back(name);
}

std::string EnumLumParameter::describe() const {
    return "\tParameter: enum\n\tValues: " + joined(choices, [](StringToken t) { return t.text(); }) + "\n";
}

StringToken EnumLumParameter::valueOf(const Chunk* chunk) const {
    // An unset attribute reads as the first choice, or as the empty token when there are no
    // choices.
    const StringToken first = choices.empty() ? tokEmpty : choices.front();
    const StringToken value = stringOf(chunk, name);
    return value.empty() ? first : value;
}

BoolLumParameter::BoolLumParameter(StringToken name, StringToken group, std::string label)
    : LumParameter(name, group, std::move(label)) {}

void BoolLumParameter::readFloats(float* out, const StringAttribTable* strings, const NumberAttribTable*) const {
    // Any non-zero string id counts as true; the text itself isn't examined.
    out[0] = strings && strings->get(name.id()) != 0 ? 1.0f : 0.0f;
}

void BoolLumParameter::collectTokens(std::vector<StringToken>& stringKeys, std::vector<StringToken>&) const {
    stringKeys.push_back(name);
}

std::string BoolLumParameter::describe() const { return "\tParameter: bool\n"; }

bool BoolLumParameter::valueOf(const Chunk* chunk) const { return !stringOf(chunk, name).empty(); }

ColorLumParameter::ColorLumParameter(StringToken name, float min, float max, StringToken group, std::string label)
    : LumParameter(name, group, std::move(label)), min(min), max(max), redToken(name.text() + "_red"),
      greenToken(name.text() + "_green"), blueToken(name.text() + "_blue") {}

void ColorLumParameter::readFloats(float* out, const StringAttribTable*, const NumberAttribTable* numbers) const {
    out[0] = numberOf(numbers, redToken);
    out[1] = numberOf(numbers, greenToken);
    out[2] = numberOf(numbers, blueToken);
}

void ColorLumParameter::collectTokens(std::vector<StringToken>&, std::vector<StringToken>& numberKeys) const {
    numberKeys.push_back(redToken);
    numberKeys.push_back(greenToken);
    numberKeys.push_back(blueToken);
}

std::string ColorLumParameter::describe() const {
    return "\tParameter: color\n\tMin: " + limitText(min) + "\n\tMax: " + limitText(max) + "\n";
}

LumColor ColorLumParameter::valueOf(const Chunk* chunk) const {
    return LumColor{numberOf(chunk, redToken), numberOf(chunk, greenToken), numberOf(chunk, blueToken)};
}

StringLumParameter::StringLumParameter(StringToken name, StringToken group, std::string label)
    : LumParameter(name, group, std::move(label)) {}

void StringLumParameter::readFloats(float* out, const StringAttribTable*, const NumberAttribTable*) const {
    // Strings have no float form, so the slot is zeroed.
    out[0] = 0.0f;
}

void StringLumParameter::collectTokens(std::vector<StringToken>& stringKeys, std::vector<StringToken>&) const {
    stringKeys.push_back(name);
}

std::string StringLumParameter::describe() const { return "\tParameter: string\n"; }

StringToken StringLumParameter::valueOf(const Chunk* chunk) const { return stringOf(chunk, name); }

FilenameLumParameter::FilenameLumParameter(StringToken name, const char* const* texts, StringToken group,
                                           std::string label)
    : StringLumParameter(name, group, std::move(label)) {
    for (; texts && *texts; ++texts)
        extensions.emplace_back(*texts);
}

std::string FilenameLumParameter::describe() const {
    // Without extensions, the description names a placeholder list instead of an empty one.
    const std::string list =
        extensions.empty() ? "<pixelgrove image formats>" : joined(extensions, [](const std::string& e) { return e; });
    return "\tParameter: filename\n\tExtensions: " + list + "\n";
}

// isArray follows arraySize > 0, while a size of 0 or less still yields one row.
ArrayLumParameter::ArrayLumParameter(StringToken name, int arraySize, int elementCount, const float* min,
                                     const float* max, const int* digits, const char* const* elementNames,
                                     StringToken group, std::string label)
    : LumParameter(name, group, std::move(label)), isArray(arraySize > 0), m_rows(arraySize >= 1 ? arraySize : 1) {
    static const char* const defaultNames[] = {"x", "y", "z", "w"};
    // Without a name table only the four default names exist.
    elements = elementCount < 0 ? 0 : elementCount;
    if (!elementNames && elements > 4)
        elements = 4;
    const char* const* names = elementNames ? elementNames : defaultNames;
    for (int j = 0; j < elements; ++j) {
        // Missing min, max or digits tables default each element to 0, 1 and 0; a given table must
        // hold at least elements entries.
        minimums.push_back(min ? min[j] : 0.0f);
        maximums.push_back(max ? max[j] : 1.0f);
        digitsPerElement.push_back(digits ? digits[j] : 0);
    }
    for (int i = 0; i < m_rows; ++i) {
        std::string row;
        // Keys are the name, then "_" and the row for arrays, then "_" and the element name. For
        // example, "offset" with size 2 and three elements gives "offset_0_x" through
        // "offset_1_z", and the vector form gives "offset_x".
        if (isArray)
            row.append("_").append(std::to_string(i));
        std::vector<StringToken> tokens;
        for (int j = 0; j < elements; ++j)
            tokens.emplace_back(name.text() + row + "_" + names[j]);
        elementTokens.push_back(std::move(tokens));
    }
}

void ArrayLumParameter::readFloats(float* out, const StringAttribTable*, const NumberAttribTable* numbers) const {
    if (!numbers)
        return;
    // Rows sit four floats apart whatever the element count, and at most four elements are read
    // per row, so out needs 4 × rows floats. For example, row 1, element 2 lands in out[6]; a null
    // table leaves out untouched.
    for (int i = 0; i < m_rows; ++i)
        for (int j = 0; j < elements && j < 4; ++j)
            out[4 * i + j] = numbers->get(elementTokens[static_cast<size_t>(i)][static_cast<size_t>(j)].id());
}

void ArrayLumParameter::collectTokens(std::vector<StringToken>&, std::vector<StringToken>& numberKeys) const {
    // Keys are appended row by row, in the order the constructor built them.
    for (const auto& row : elementTokens)
        numberKeys.insert(numberKeys.end(), row.begin(), row.end());
}

std::string ArrayLumParameter::describe() const {
    // Only arrays list their size.
    std::string text = std::string("\tParameter: ") + (isArray ? "array" : "vector") + "\n";
    if (isArray)
        text += "\tArray size: " + std::to_string(m_rows) + "\n";
    text += "\tElements: " + std::to_string(elements) + "\n";
    text += "\tMin: " + joined(minimums, limitText) + "\n";
    text += "\tMax: " + joined(maximums, limitText) + "\n";
    text += "\tDigits: " + joined(digitsPerElement, [](int d) { return std::to_string(d); }) + "\n";
    return text;
}
