/*
 * Checks how a script list becomes a LumParameter descriptor. describe runs '$p = ...' in a
 * Session, fetches p as a string list and calls makeLumParameter, and as casts the result to the
 * kind a test expects. The leading entries choose the kind: two increasing numbers give a range,
 * other words a choice list, and keywords such as num, color, bool, string, filename, vector and
 * array their own kinds. name=value entries then set limits, digits, groups, extensions and
 * per-element settings.
 */
#include "MalvorTestSupport.h"

#include "scene/lum/LumParameter.h"

#include <gtest/gtest.h>

namespace {

using malvortest::Session;

// The descriptor a script list declares, read as the plug-in loader does:
// the variable converted to a list of strings.
std::unique_ptr<LumParameter> describe(const std::string& list) {
    Session session;
    EXPECT_TRUE(session.run("$p = " + list)) << session.text();
    stringListVariable strings;
    EXPECT_TRUE(session.malvor.variables.fetch(strings, StringToken("p")));
    // The descriptor is named attr and labelled 'Label:'. attr is also the prefix of every element
    // token checked below.
    return strings.makeLumParameter(StringToken("attr"), "Label:");
}

template <class T>
const T& as(const std::unique_ptr<LumParameter>& parameter) {
    // A wrong kind records the failure and aborts, because a reference must be returned and there
    // is no object to refer to.
    const T* const typed = dynamic_cast<const T*>(parameter.get());
    if (!typed) {
        ADD_FAILURE() << "descriptor of another kind";
        std::abort();
    }
    return *typed;
}

// [0, 10] is a numeric range, while [10, 0], with start above end, becomes a two-choice list. num
// and color default their max to 1. group= names the group rather than adding a choice, so three
// levels remain.
TEST(MalvorDescriptors, NumbersColoursAndChoices) {
    const auto range = describe("[0, 10, digits=2]");
    const auto& number = as<NumLumParameter>(range);
    EXPECT_FLOAT_EQ(number.min, 0.0f);
    EXPECT_FLOAT_EQ(number.max, 10.0f);
    EXPECT_EQ(number.digits, 2);
    EXPECT_FALSE(number.pow2);
    EXPECT_EQ(range->name, StringToken("attr"));
    EXPECT_EQ(range->label, "Label:");

    const auto reversed = describe("[10, 0]");
    const auto& choice = as<EnumLumParameter>(reversed);
    EXPECT_EQ(choice.choices, (std::vector<StringToken>{StringToken("10"), StringToken("0")}));

    const auto num = describe("[num, pow2=yes]");
    EXPECT_FLOAT_EQ(as<NumLumParameter>(num).max, 1.0f);
    EXPECT_TRUE(as<NumLumParameter>(num).pow2);

    const auto colour = describe("[color, max=255]");
    EXPECT_FLOAT_EQ(as<ColorLumParameter>(colour).min, 0.0f);
    EXPECT_FLOAT_EQ(as<ColorLumParameter>(colour).max, 255.0f);
    EXPECT_FLOAT_EQ(as<ColorLumParameter>(describe("[color]")).max, 1.0f);

    const auto levels = describe("[low, medium, high, group=quality]");
    EXPECT_EQ(as<EnumLumParameter>(levels).choices.size(), 3u);
    EXPECT_EQ(levels->group, StringToken("quality"));
}

// An empty list and bool both give a boolean, and string gives a plain string rather than a
// filename. Words after filename become the allowed extensions, with none when absent.
TEST(MalvorDescriptors, BooleansStringsAndFileNames) {
    EXPECT_NE(dynamic_cast<const BoolLumParameter*>(describe("[]").get()), nullptr);
    EXPECT_NE(dynamic_cast<const BoolLumParameter*>(describe("[bool, group=g]").get()), nullptr);
    EXPECT_EQ(describe("[bool, group=g]")->group, StringToken("g"));
    const auto text = describe("[string]");
    EXPECT_NE(dynamic_cast<const StringLumParameter*>(text.get()), nullptr);
    EXPECT_EQ(dynamic_cast<const FilenameLumParameter*>(text.get()), nullptr);
    const auto images = describe("[filename, tga, bmp]");
    EXPECT_EQ(as<FilenameLumParameter>(images).extensions, (std::vector<std::string>{"tga", "bmp"}));
    EXPECT_TRUE(as<FilenameLumParameter>(describe("[filename]")).extensions.empty());
}

// A vector has four elements, with tokens such as attr_w and maxima of 1. A prefixed key sets one
// element over the plain one, so max=10 with zmax=1 gives 10, 10, 1, and xdigits=2 gives 2, 0, 0.
// Arrays add the row to tokens, as in attr_3_y. More than four elements fall back to four, rows
// are capped at 1024, and a size of zero or below gives a plain vector.
TEST(MalvorDescriptors, VectorsAndArraysTakePerElementSettings) {
    const auto plain = describe("[vector]");
    const auto& vector = as<ArrayLumParameter>(plain);
    EXPECT_FALSE(vector.isArray);
    EXPECT_EQ(vector.elements, 4);
    EXPECT_EQ(vector.elementTokens.at(0).at(3), StringToken("attr_w"));
    EXPECT_FLOAT_EQ(vector.maximums.at(3), 1.0f);

    const auto limited = describe("[vector, elements=3, max=10, zmax=1, yname=v, xdigits=2]");
    const auto& three = as<ArrayLumParameter>(limited);
    EXPECT_EQ(three.elements, 3);
    EXPECT_EQ(three.maximums, (std::vector<float>{10.0f, 10.0f, 1.0f}));
    EXPECT_EQ(three.digitsPerElement, (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(three.elementTokens.at(0).at(1), StringToken("attr_v"));

    const auto rows = describe("[array, array_size=4, elements=2]");
    const auto& array = as<ArrayLumParameter>(rows);
    EXPECT_TRUE(array.isArray);
    EXPECT_EQ(array.rows(), 4);
    EXPECT_EQ(array.elements, 2);
    EXPECT_EQ(array.elementTokens.at(3).at(1), StringToken("attr_3_y"));

    EXPECT_EQ(as<ArrayLumParameter>(describe("[vector, elements=9]")).elements, 4);
    EXPECT_EQ(as<ArrayLumParameter>(describe("[array, elements=5]")).elements, 4);
    EXPECT_EQ(as<ArrayLumParameter>(describe("[array, array_size=2000000000]")).rows(), 1024);
    // Size 0 is a plain vector, as the vector kind gives.
    const auto sizeZero = describe("[array, array_size=0, elements=2]");
    EXPECT_FALSE(as<ArrayLumParameter>(sizeZero).isArray);
    EXPECT_EQ(as<ArrayLumParameter>(sizeZero).rows(), 1);
    EXPECT_EQ(as<ArrayLumParameter>(sizeZero).elementTokens.at(0).at(1), StringToken("attr_y"));
    EXPECT_FALSE(as<ArrayLumParameter>(describe("[array, array_size=-5]")).isArray);
    EXPECT_EQ(as<ArrayLumParameter>(describe("[vector, elements=-3]")).elements, 0);
}

}  // namespace
