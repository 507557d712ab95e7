/*
 * Turns a list variable into the LumParameter it describes: the unlabelled elements name the kind,
 * and labelled ones such as min, max, digits or group carry its settings. Helpers read bounded
 * counts, the per-component settings of arrays and vectors, null-terminated name tables, and
 * floats from text.
 */
#include "malvor/Variable.h"

#include "Core/Debug.h"
#include "scene/lum/LumParameter.h"

#include <algorithm>

namespace {

constexpr int maxElements = 4;
constexpr int maxArraySize = 1024;

// Reads a count setting and keeps it within what a descriptor can hold.
int boundedSetting(const ListVariable& list, const char* key, int fallback, int low, int high) {
    const int value = list.getInt(StringToken(key), fallback);
    // Example: elements=6 with the range 0 to 4 gives 4 and a debug line; a value in range returns
    // unchanged without output.
    if (value >= low && value <= high)
        return value;
    const int bounded = std::clamp(value, low, high);
    Core::debugPrintf("makeLumParameter: %s=%d is out of range, using %d\n", key, value, bounded);
    return bounded;
}

std::unique_ptr<LumParameter> makeArray(const ListVariable& list, StringToken name, int arraySize,
                                        int elements, StringToken group, const std::string& label) {
    static const char* const letters[maxElements] = {"x", "y", "z", "w"};
    float minimums[maxElements];
    float maximums[maxElements];
    int digits[maxElements];
    // Holds the strings the name pointers point into, for the length of this call.
    std::string names[maxElements];
    // Zero-filled, so the entry after the last used component is the null that ends the table.
    const char* namePointers[maxElements + 1] = {};
    const float minimum = list.getFloat(StringToken("min"), 0.0f);
    const float maximum = list.getFloat(StringToken("max"), 1.0f);
    const int allDigits = list.getInt(StringToken("digits"), 0);
    for (int index = 0; index < elements; ++index) {
        const std::string letter = letters[index];
        // Each component setting falls back to the common one: xmin is read with min as its
        // default, which itself defaults to 0.
        minimums[index] = list.getFloat(StringToken(letter + "min"), minimum);
        maximums[index] = list.getFloat(StringToken(letter + "max"), maximum);
        digits[index] = list.getInt(StringToken(letter + "digits"), allDigits);
        names[index] = list.getString(StringToken(letter + "name"), letter);
        namePointers[index] = names[index].c_str();
    }
    return std::make_unique<ArrayLumParameter>(name, arraySize, elements, minimums, maximums, digits,
                                               namePointers, group, label);
}

std::vector<const char*> nullTerminated(const std::vector<std::string>& texts, size_t first) {
    std::vector<const char*> pointers;
    // The pointers refer into texts, so texts must stay alive and unchanged while they are used.
    for (size_t index = first; index < texts.size(); ++index)
        pointers.push_back(texts[index].c_str());
    pointers.push_back(nullptr);
    return pointers;
}

float floatOf(const std::string& text) {
    TypedVariable<float> value(0.0f);
    // Converts through the float variable's own string assignment, starting from 0.
    value.assign(stringVariable(text));
    return value.value;
}

}  // namespace

// The unlabelled elements name the kind; labelled ones are its settings.
// Element counts above four are capped, as only x, y, z and w exist.
std::unique_ptr<LumParameter> ListVariable::makeLumParameter(StringToken name,
                                                             const std::string& label) const {
    const StringToken group(getString(StringToken("group"), ""));
    std::vector<std::string> kind;
    for (int index = 0; index < size(); ++index)
        if (at(index)->label.empty())
            kind.push_back(at(index)->toString());
    // True only when the kind is that single word, so "color" followed by other unlabelled words
    // does not match.
    const auto is = [&](const char* word) { return kind.size() == 1 && kind[0] == word; };

    if (is("color"))
        return std::make_unique<ColorLumParameter>(name, getFloat(StringToken("min"), 0.0f),
                                                   getFloat(StringToken("max"), 1.0f), group, label);
    if (is("array"))
        return makeArray(*this, name, boundedSetting(*this, "array_size", 1, 0, maxArraySize),
                         boundedSetting(*this, "elements", 1, 0, maxElements), group, label);
    // A vector is an array descriptor with array size 0 and four components unless elements says
    // otherwise.
    if (is("vector"))
        return makeArray(*this, name, 0, boundedSetting(*this, "elements", 4, 0, maxElements), group, label);
    if (kind.empty() || is("bool"))
        return std::make_unique<BoolLumParameter>(name, group, label);
    const int digits = getInt(StringToken("digits"), 0);
    const bool pow2 = getBool(StringToken("pow2"), false);
    // Two unlabelled numbers with the second larger give a range: kind 0, 10 yields a
    // NumLumParameter from 0 to 10.
    if (kind.size() == 2 && floatOf(kind[1]) > floatOf(kind[0]))
        return std::make_unique<NumLumParameter>(name, floatOf(kind[0]), floatOf(kind[1]), digits, pow2,
                                                 group, label);
    if (is("num"))
        return std::make_unique<NumLumParameter>(name, 0.0f, 1.0f, digits, pow2, group, label);
    if (is("string"))
        return std::make_unique<StringLumParameter>(name, group, label);
    // kind is not empty here, since the empty case returned as a bool.
    if (kind[0] == "filename") {
        const std::vector<const char*> extensions = nullTerminated(kind, 1);
        return std::make_unique<FilenameLumParameter>(
            name, extensions.size() > 1 ? extensions.data() : nullptr, group, label);
    }
    // Any other kind becomes an enum whose choices are all the kind words in order.
    const std::vector<const char*> choices = nullTerminated(kind, 0);
    return std::make_unique<EnumLumParameter>(name, choices.data(), group, label);
}
