/*
 * Tests how malvor's typed variables convert between integers, floats, booleans, strings and
 * lists, and how values print as text. It also covers how a VariableMap stores, reads, prints and
 * imports named values, and how typed parameters hold a value and an optional default. Each
 * conversion check assigns a source variable to a destination and tests both the returned success
 * flag and that a refused assignment leaves the destination's earlier value in place. Table-driven
 * tests run every row under SCOPED_TRACE, so a failure names its input text.
 */
#include "malvor/Parameter.h"
#include "malvor/Variable.h"
#include "malvor/VariableMap.h"
#include "scene/base/MessageOutput.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

namespace {

// One row of the text conversion table: for the text, whether the int, float and bool targets each
// accept it, and if so, the value each should get.
struct Conversion {
    const char* text;
    bool toInt;
    int intValue;
    bool toFloat;
    float floatValue;
    bool toBool;
    bool boolValue;
};

// The rows fix these rules. Integer parsing reads "0x1F" as hex 31 and "010" as octal 8, while the
// float parse reads "010" as decimal 10. Leading blanks are accepted but trailing ones are not.
// "1e3" is a float but not an integer. Boolean words become 1 or 0 for numbers, while numeric text
// other than "1" and "0" is never a boolean.
TEST(MalvorValues, TextConvertsToScalarsAsTheTableSays) {
    const Conversion cases[] = {
        {"0x1F", true, 31, true, 31.0f, false, false},
        {"010", true, 8, true, 10.0f, false, false},
        {"12", true, 12, true, 12.0f, false, false},
        {" 12", true, 12, true, 12.0f, false, false},
        {"12 ", false, 0, false, 0, false, false},
        {"-5", true, -5, true, -5.0f, false, false},
        {"1e3", false, 0, true, 1000.0f, false, false},
        {"TRUE", true, 1, true, 1.0f, true, true},
        {"Yes", true, 1, true, 1.0f, true, true},
        {"ON", true, 1, true, 1.0f, true, true},
        {"y", true, 1, true, 1.0f, true, true},
        {"off", true, 0, true, 0.0f, true, false},
        {"1", true, 1, true, 1.0f, true, true},
        {"0", true, 0, true, 0.0f, true, false},
        {"", false, 0, false, 0, false, false},
        {"maybe", false, 0, false, 0, false, false},
        {" true", false, 0, false, 0, false, false},
        // 64-bit parse, saturated to 32 bits as on the original platform.
        {"4294967297", true, 2147483647, true, 4294967297.0f, false, false},
        {"0xFFFFFFFF", true, 2147483647, true, 4294967295.0f, false, false},
        {"-4294967297", true, -2147483647 - 1, true, -4294967297.0f, false, false},
        {"99999999999999999999999", true, 2147483647, true, 1e23f, false, false},
    };
    // Each target starts at a sentinel (-77, -7.0f), so a refused assignment can be seen to leave
    // the value untouched.
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.text);
        const stringVariable source(c.text);
        TypedVariable<int> integer(-77);
        EXPECT_EQ(integer.assign(source), c.toInt);
        EXPECT_EQ(integer.value, c.toInt ? c.intValue : -77);
        TypedVariable<float> number(-7.0f);
        EXPECT_EQ(number.assign(source), c.toFloat);
        EXPECT_FLOAT_EQ(number.value, c.toFloat ? c.floatValue : -7.0f);
        TypedVariable<bool> flag(false);
        EXPECT_EQ(flag.assign(source), c.toBool);
        // The boolean's value is not checked on refusal, because its starting false is also a
        // valid result.
        if (c.toBool) {
            EXPECT_EQ(flag.value, c.boolValue);
        }
    }
}

// Float to int accepts only whole values.
TEST(MalvorValues, NumbersAndBooleansConvertBetweenEachOther) {
    TypedVariable<int> integer;
    EXPECT_TRUE(integer.assign(TypedVariable<float>(3.0f)));
    EXPECT_EQ(integer.value, 3);
    // 2.5 is refused and the integer keeps the 3 it already held.
    EXPECT_FALSE(integer.assign(TypedVariable<float>(2.5f)));
    EXPECT_EQ(integer.value, 3);
    // Out-of-range floats saturate: 1e20 becomes 2147483647.
    EXPECT_TRUE(integer.assign(TypedVariable<float>(1e20f)));
    EXPECT_EQ(integer.value, 2147483647);
    EXPECT_TRUE(integer.assign(TypedVariable<bool>(true)));
    EXPECT_EQ(integer.value, 1);

    TypedVariable<bool> flag;
    // A boolean takes only 0 or 1 from numbers, so int 2 and float 0.5 are refused while float 1.0
    // gives true.
    EXPECT_FALSE(flag.assign(TypedVariable<int>(2)));
    EXPECT_FALSE(flag.assign(TypedVariable<float>(0.5f)));
    EXPECT_TRUE(flag.assign(TypedVariable<float>(1.0f)));
    EXPECT_TRUE(flag.value);

    // A string accepts any scalar as text, but refuses a LUM value, a list of them and a null
    // source.
    stringVariable text;
    EXPECT_TRUE(text.assign(TypedVariable<bool>(true)));
    EXPECT_EQ(text.value, "true");
    EXPECT_TRUE(text.assign(TypedVariable<float>(1.5f)));
    // Floats print with six decimals, so 1.5 gives "1.500000".
    EXPECT_EQ(text.value, "1.500000");
    EXPECT_TRUE(text.assign(TypedVariable<int>(-3)));
    EXPECT_EQ(text.value, "-3");
    EXPECT_FALSE(text.assign(lumVariable()));
    EXPECT_FALSE(text.assign(lumListVariable()));
    EXPECT_FALSE(text.assign(nullptr));
}

// A one-element list unwraps to its element for a scalar target, but a string target takes the
// list's printed form.
TEST(MalvorValues, ScalarsUnwrapOneElementListsButStringsDoNot) {
    intListVariable one;
    one.appendInt(7);
    TypedVariable<float> number;
    // The single int 7 becomes 7.0 in the float.
    EXPECT_TRUE(number.assign(one));
    EXPECT_FLOAT_EQ(number.value, 7.0f);
    stringVariable text;
    // The string gets "[7]", not "7".
    EXPECT_TRUE(text.assign(one));
    EXPECT_EQ(text.value, "[7]");

    intListVariable two;
    two.appendInt(1);
    two.appendInt(2);
    TypedVariable<int> integer(5);
    // Lists of two elements or of none are refused, and the integer stays at 5.
    EXPECT_FALSE(integer.assign(two));
    EXPECT_FALSE(integer.assign(intListVariable()));
    EXPECT_EQ(integer.value, 5);
}

// One row of the list parsing table: the source text, the expected list of strings and the
// expected list of integers.
struct ListText {
    const char* text;
    const char* strings;  // result as a list of strings, or null when refused
    // The result as a list of integers, or null when that conversion is refused.
    const char* integers;
};

// Brackets are optional and a missing closing one is tolerated. Commas and semicolons both
// separate entries, and an empty entry between separators is kept as an empty string. A trailing
// comma before "]" adds nothing, and text after the closing bracket is ignored. Integer lists use
// the scalar prefixes, so "[0x10, 010,]" gives [16, 8], and one non-integer entry refuses the
// whole list. Empty text is an empty string list but a refused integer list.
TEST(MalvorValues, TextBecomesAListAsTheBracketRulesSay) {
    const ListText cases[] = {
        {"[ ]", "[]", "[]"},
        {"[", "[]", "[]"},
        {"", "[]", nullptr},
        {"a, b", "[a, b]", nullptr},
        {"[a,,b]", "[a, , b]", nullptr},
        {"[a, ,b]", "[a, , b]", nullptr},
        {"[a, b; c]", "[a, b, c]", nullptr},
        {"  [1, 2] trailing", "[1, 2]", "[1, 2]"},
        {"[1, 2, x]", "[1, 2, x]", nullptr},
        {"5", "[5]", "[5]"},
        {"[\"q\" , 0x10]", "[\"q\", 0x10]", nullptr},
        {"[0x10, 010,]", "[0x10, 010]", "[16, 8]"},
    };
    for (const ListText& c : cases) {
        SCOPED_TRACE(c.text);
        stringListVariable strings;
        EXPECT_EQ(strings.assign(stringVariable(c.text)), c.strings != nullptr);
        if (c.strings) {
            EXPECT_EQ(strings.toString(), c.strings);
        }
        // The list starts with 99 so the check shows that a refused parse still empties it: the
        // expected text is then "[]".
        intListVariable integers;
        integers.appendInt(99);
        EXPECT_EQ(integers.assign(stringVariable(c.text)), c.integers != nullptr);
        EXPECT_EQ(integers.toString(), c.integers ? c.integers : "[]");
    }
}

// Labelled elements print as "label=value". Keyed getters look an element up by its label, convert
// its value, and return the given default when no element has that label.
TEST(MalvorValues, ListsPrintLabelsAndAnswerKeyedQueries) {
    intListVariable list;
    TypedVariable<int> width(4);
    width.label = StringToken("width");
    ASSERT_TRUE(list.append(&width));
    list.appendInt(5);
    EXPECT_EQ(list.toString(), "[width=4, 5]");
    EXPECT_EQ(list.typeName(), "list of integers");
    EXPECT_EQ(list.getInt(StringToken("width"), 0), 4);
    EXPECT_EQ(list.find(StringToken("height")), nullptr);
    EXPECT_EQ(list.getInt(StringToken("height"), 17), 17);
    EXPECT_FLOAT_EQ(list.getFloat(StringToken("width"), 0.0f), 4.0f);
    EXPECT_EQ(list.getString(StringToken("width"), ""), "4");

    // The clone keeps both the label and the unlabelled element.
    const std::unique_ptr<Variable> copy = list.clone();
    EXPECT_EQ(copy->toString(), "[width=4, 5]");

    // A string list copies the integer list element by element, labels included.
    stringListVariable strings;
    EXPECT_TRUE(strings.assign(list));
    EXPECT_EQ(strings.toString(), "[width=4, 5]");
    // A failed parse leaves the integer list empty rather than holding its old two elements.
    EXPECT_FALSE(list.assign(stringVariable("[1, x]")));
    EXPECT_EQ(list.size(), 0);
}

// Each type reports a readable name, and a LUM variable without a file prints "<null>".
TEST(MalvorValues, TypeNamesAndFloatText) {
    EXPECT_EQ(TypedVariable<int>().typeName(), "integer");
    EXPECT_EQ(TypedVariable<bool>().typeName(), "boolean");
    EXPECT_EQ(TypedVariable<float>().typeName(), "float");
    EXPECT_EQ(stringVariable().typeName(), "string");
    EXPECT_EQ(lumVariable().typeName(), "LUM file");
    EXPECT_EQ(lumVariable().toString(), "<null>");
    EXPECT_EQ(boolListVariable().typeName(), "list of booleans");
    EXPECT_EQ(floatListVariable().typeName(), "list of floats");
    EXPECT_EQ(stringListVariable().typeName(), "list of strings");
    EXPECT_EQ(lumListVariable().typeName(), "list of LUM files");
    EXPECT_EQ(TypedVariable<float>(-1.0f).toString(), "-1.000000");
    EXPECT_EQ(TypedVariable<float>(0.5f).toString(), "0.500000");
}

// Float text is printf's "%#f", whatever path produces it: whole numbers,
// binary fractions that round (half to even) in the sixth decimal, signed
// zeros, the edges of 32-bit range, non-finite values and random bits.
TEST(MalvorValues, FloatTextMatchesPrintf) {
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -3.0f, 2.5f, 0.1f, 1e-7f, -1e-7f, 0.0078125f,
                                 0.0234375f, 9.5367431640625e-7f, 4.76837158203125e-7f, 0.9999995f,
                                 1.99999988f, 2147483520.0f, 2147483648.0f, -2147483648.0f, 3e38f,
                                 std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::denorm_min()};
    // The fixed seed makes the 200000 rounds repeatable.
    std::mt19937 random(39);
    for (int i = 0; i < 200000; ++i) {
        const uint32_t bits = random();
        values.push_back(std::bit_cast<float>(bits));
        // Each round adds a raw bit pattern, which can be any float including NaN, infinity and
        // denormals. It also adds a signed 32-bit integer divided by 2^0 to 2^23, giving exact
        // binary fractions such as halves that land on the sixth decimal.
        values.push_back(static_cast<float>(static_cast<int32_t>(bits)) / static_cast<float>(1 << (i % 24)));
    }
    for (const float value : values) {
        char expected[512];
        // The float widens to double exactly, so the printf reference is the float's exact value
        // rounded the "%#f" way.
        std::snprintf(expected, sizeof expected, "%#f", static_cast<double>(value));
        // Hexfloat shows the exact bits of any value that fails.
        ASSERT_EQ(formatFloat(value), expected) << std::hexfloat << value;
    }
}

// ---- interpreter variables

struct Lines : MessageOutput {
    // Gathers every written line into one string so a whole print can be compared at once.
    std::string text;
    void write(const char* line) override { text += line; }
};

// A value that exists but will not convert, such as "maybe" or int 2, makes getBool return the
// caller's default.
TEST(MalvorVariables, ReadsFallBackToDefaults) {
    VariableMap map;
    const StringToken name("flagged");
    EXPECT_EQ(map.get(name), nullptr);
    EXPECT_TRUE(map.getBool(name, true));
    map.setString(name, "maybe");
    EXPECT_TRUE(map.getBool(name, true));
    map.setString(name, "off");
    EXPECT_FALSE(map.getBool(name, true));
    // Int 2 is no boolean, so each default comes back unchanged.
    map.set(name, std::make_unique<TypedVariable<int>>(2));
    EXPECT_TRUE(map.getBool(name, true));
    EXPECT_FALSE(map.getBool(name, false));

    // fetch converts into the destination and reports success.
    map.setString(name, "12");
    TypedVariable<int> destination(-1);
    EXPECT_TRUE(map.fetch(destination, name));
    EXPECT_EQ(destination.value, 12);
    // On a failed conversion or a missing name, fetch returns false and leaves 12 in place.
    map.setString(name, "twelve");
    EXPECT_FALSE(map.fetch(destination, name));
    EXPECT_EQ(destination.value, 12);
    EXPECT_FALSE(map.fetch(destination, StringToken("absent")));

    // getClone gives an independent copy: the later setFloat changes the map but not the copy's
    // "twelve".
    const std::unique_ptr<Variable> copy = map.getClone(name);
    map.setFloat(name, 2.0f);
    EXPECT_EQ(copy->toString(), "twelve");
    EXPECT_FLOAT_EQ(map.getFloat(name, 0.0f), 2.0f);
}

// A null entry counts for contains but reads as absent.
TEST(MalvorVariables, NullEntriesStayListedButReadAsAbsent) {
    VariableMap map;
    map.setString(StringToken("B"), "2");
    map.setString(StringToken("a"), "1");
    map.setString(StringToken("C"), "3");
    map.set(StringToken("gone"), nullptr);
    EXPECT_TRUE(map.contains(StringToken("gone")));
    EXPECT_EQ(map.get(StringToken("gone")), nullptr);
    EXPECT_EQ(map.getString(StringToken("gone"), "fallback"), "fallback");

    // print leaves out the null entry and orders names ignoring case ("a" before "B"), indenting
    // each line by four spaces.
    Lines lines;
    map.print(lines);
    EXPECT_EQ(lines.text, "    a = 1\n    B = 2\n    C = 3\n");

    // clear removes every entry, the null one included.
    map.clear();
    EXPECT_EQ(map.entryCount(), 0);
}

// importEnvironment strips either the "MALVOR_" or the "malvor" prefix, so "MALVOR_msg" becomes
// "msg" and "malvorX" becomes "X", and there is no "_msg" entry.
TEST(MalvorVariables, EnvironmentImportTakesBothPrefixes) {
    setenv("MALVOR_msg", "verbose", 1);
    setenv("malvorX", "1", 1);
    VariableMap map;
    map.importEnvironment();
    // The variables are unset right after the import so later tests do not see them; the map keeps
    // its own copies.
    unsetenv("MALVOR_msg");
    unsetenv("malvorX");
    EXPECT_EQ(map.getString(StringToken("msg"), ""), "verbose");
    EXPECT_EQ(map.getString(StringToken("X"), ""), "1");
    EXPECT_EQ(map.get(StringToken("_msg")), nullptr);
}

// ---- parameter declarations

TEST(MalvorParameters, ValueAndDefaultBehaveAsDeclared) {
    // Declared without a default, a parameter has a null defaultValue and its variable holds the
    // type's own start value, "0".
    TypedParameter<TypedVariable<int>> count("count", "How many");
    EXPECT_EQ(count.defaultValue(), nullptr);
    EXPECT_EQ(count.variable()->toString(), "0");
    EXPECT_EQ(count.name(), StringToken("count"));
    EXPECT_EQ(count.description(), "How many");

    // A given default becomes the starting value.
    TypedParameter<stringVariable> var("var", "Loop variable", stringVariable("_"));
    ASSERT_NE(var.defaultValue(), nullptr);
    EXPECT_EQ(var.value, "_");
    // The default is held apart from the value: it still reads "_" after the variable is assigned
    // "i".
    ASSERT_TRUE(var.variable()->assign(stringVariable("i")));
    EXPECT_EQ(var.toString(), "i");
    EXPECT_EQ(var.defaultValue()->toString(), "_");

    // typeName and clone report the wrapped variable's type.
    TypedParameter<stringListVariable> names("names", "Names");
    EXPECT_EQ(names.typeName(), "list of strings");
    EXPECT_EQ(names.clone()->typeName(), "list of strings");
}

}  // namespace
