/*
 * Unit tests for support pieces of the scene library: the process-wide busy flag and its
 * listeners, sections and indentation in message output, descriptions and attribute names of LUM
 * parameters, layer id parsing and printing, and the small lock lists. Each test drives the public
 * calls in sequence and compares exact strings or element sequences, so any change to formatting
 * or naming shows up here.
 */
#include "scene/base/BusyState.h"
#include "scene/chunks/FileChunk.h"
#include "scene/base/LayerId.h"
#include "scene/lum/LumParameter.h"
#include "scene/base/MessageOutput.h"
#include "scene/model/LockList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SceneBusyState, ListenersHearOnlyChangesInOrder) {
    // Static so the capture-free lambdas can reach it; the listeners stay registered for the rest
    // of the process, so the vector is cleared after registering.
    static std::vector<std::string> heard;
    BusyState::addListener([](bool busy) { heard.push_back(std::string("a") + (busy ? "1" : "0")); });
    BusyState::addListener([](bool busy) { heard.push_back(std::string("b") + (busy ? "1" : "0")); });
    heard.clear();
    { const BusyState idle(false); }
    EXPECT_TRUE(heard.empty());
    {
        const BusyState outer(true);
        EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1"}));
        { const BusyState same(true); }
        EXPECT_EQ(heard.size(), 2u);
        {
            // A nested idle state flips the flag to not busy and calls both listeners in
            // registration order; its end restores busy and calls them again.
            const BusyState waiting(false);
            EXPECT_EQ(heard.back(), "b0");
        }
        EXPECT_EQ(heard.back(), "b1");
        EXPECT_TRUE(BusyState::isBusy());
    }
    // Full sequence: outer on, inner off, inner's end back on, outer's end off.
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1", "a0", "b0", "a1", "b1", "a0", "b0"}));
}

class SectionLog : public MessageOutput {
public:
    // Prefixes each line with the section active at write time, so the test sees which section
    // each output belonged to.
    void write(const char* text) override { lines.push_back(std::string(currentSection().text()) + "|" + text); }
    std::vector<std::string> lines;

    void printWithoutSection(const char* format, ...) {
        va_list arguments;
        va_start(arguments, format);
        // With both flags false the output is the bare text, without the "<section>\t" prefix seen
        // in the earlier lines.
        output(format, arguments, false, false);
        va_end(arguments);
    }
};

TEST(SceneMessageOutput, SectionsIndentationAndBlankLines) {
    SectionLog out;
    out.pushSection(StringToken("LoadLUM"));
    out.indent();
    out.indent();
    // Two indent levels give eight spaces after the tab; a message without a trailing newline gets
    // one, and one that already has it gets no second.
    out.print("x");
    out.print("done\n");
    // An empty message still counts and prints as an indented blank line.
    out.print("");
    EXPECT_EQ(out.messageCount(), 3);
    // Popping the section writes a lone newline under the popped section's name and is not counted
    // as a message: the count goes from 3 to 4 only with the next print.
    out.popSection();
    out.pushSection(StringToken("B"));
    out.unindent();
    out.unindent();
    out.printWithoutSection("plain %d", 4);
    EXPECT_EQ(out.messageCount(), 4);
    const std::vector<std::string> expected = {
        "LoadLUM|<LoadLUM>\t        x\n", "LoadLUM|<LoadLUM>\t        done\n", "LoadLUM|<LoadLUM>\t        \n",
        "LoadLUM|\n", "B|plain 4\n"};
    EXPECT_EQ(out.lines.size(), expected.size());
    for (size_t i = 0; i < std::min(expected.size(), out.lines.size()); ++i)
        EXPECT_EQ(out.lines[i], expected[i]);
}

TEST(SceneMessageOutput, LongMessagesAreCutNotOverflowed) {
    StringMessageOutput out;
    out.indent();
    const std::string huge(200000, 'y');
    // The whole line, indent and closing newline included, is held to lineSize - 1 characters
    // instead of growing to 200000.
    out.print("%s", huge.c_str());
    EXPECT_EQ(out.text().size(), static_cast<size_t>(MessageOutput::lineSize - 1));
    EXPECT_EQ(out.text().back(), '\n');
    // Unindenting below zero is allowed; the next line shows no indentation.
    out.unindent();
    out.unindent();
    out.clear();
    out.print("%d", 5);
    EXPECT_EQ(out.text(), "5\n");
}

TEST(SceneLumParameter, DescribeAndKeys) {
    const NumLumParameter num(StringToken("speed"), 0.0f, 1.0f, 2, false, tokEmpty, "Speed");
    // Floats print with six decimals and booleans as words.
    EXPECT_EQ(num.describe(), "\tParameter: num\n\tMin: 0.000000\n\tMax: 1.000000\n\tDigits: 2\n\tPow2: false\n");

    const FilenameLumParameter file(StringToken("file"), nullptr, tokEmpty, "");
    EXPECT_EQ(file.describe(), "\tParameter: filename\n\tExtensions: <pixelgrove image formats>\n");

    const ColorLumParameter tint(StringToken("tint"), 0.0f, 1.0f, tokEmpty, "");
    std::vector<StringToken> strings, numbers;
    // A color parameter contributes three number attributes, its name with _red, _green and _blue
    // appended, and no string ones.
    tint.collectTokens(strings, numbers);
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_EQ(numbers[0].text(), "tint_red");
    EXPECT_EQ(numbers[2].text(), "tint_blue");
    EXPECT_TRUE(strings.empty());

    // Zero rows means a single vector: one row, no "Array size" line, and element names ending in
    // _x, _y, _z.
    const ArrayLumParameter vector(StringToken("offset"), 0, 3, nullptr, nullptr, nullptr, nullptr, tokEmpty, "");
    EXPECT_EQ(vector.rows(), 1);
    EXPECT_EQ(vector.columns(), 3);
    EXPECT_EQ(vector.describe().find("Array size"), std::string::npos);
    EXPECT_EQ(vector.elementTokens[0][2].text(), "offset_z");

    const float max[] = {2.0f, 3.0f, 4.0f};
    // Two rows of three give names like pts_0_x; a null min prints as zeros and null digits as
    // zeros.
    const ArrayLumParameter array(StringToken("pts"), 2, 3, nullptr, max, nullptr, nullptr, tokEmpty, "");
    numbers.clear();
    array.collectTokens(strings, numbers);
    ASSERT_EQ(numbers.size(), 6u);
    EXPECT_EQ(numbers.front().text(), "pts_0_x");
    EXPECT_EQ(numbers.back().text(), "pts_1_z");
    EXPECT_EQ(array.describe(), "\tParameter: array\n\tArray size: 2\n\tElements: 3\n\tMin: 0.000000, 0.000000, "
                                "0.000000\n\tMax: 2.000000, 3.000000, 4.000000\n\tDigits: 0, 0, 0\n");
    NumberAttribTable table;
    table.set(StringToken("pts_1_y").id(), 7.0f);
    float out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // Rows land at a stride of four floats: row 0 fills out[0..2], row 1 fills out[4..6], and
    // out[3] and out[7] keep their 9. Missing attributes read as 0, and pts_1_y lands at out[5] as
    // 7.
    array.readFloats(out, nullptr, &table);
    EXPECT_EQ(std::vector<float>(out, out + 8), (std::vector<float>{0, 0, 0, 9, 0, 7, 0, 9}));
}

TEST(SceneLumParameter, ValuesAndViewParameters) {
    const char* const modes[] = {"lerp", "gauss", "fade", nullptr};
    // The "2:" label has nothing after its prefix, so displayName falls back to the name,
    // capitalised word by word.
    const EnumLumParameter blur(StringToken("blur_type"), modes, tokEmpty, "2:");
    EXPECT_EQ(displayName(blur), "Blur Type");
    // Without attributes the value is the first mode.
    EXPECT_EQ(blur.valueOf(nullptr).text(), "lerp");
    const EnumLumParameter none(StringToken("none_enum"), nullptr, tokEmpty, "");
    // With no modes the value is the empty token and the float read is 0.
    EXPECT_EQ(none.valueOf(nullptr), tokEmpty);
    float value = 5.0f;
    none.readFloats(&value, nullptr, nullptr);
    EXPECT_EQ(value, 0.0f);

    RefCount<FileChunk> first(new FileChunk);
    RefCount<FileChunk> second(new FileChunk);
    second->setStringAttr(StringToken("blur_type"), StringToken("fade"), false);
    // The index picks which chunk passed to updateView supplies the value: 1 reads second, which
    // holds fade; 0 reads first, which has none and so yields the first mode.
    TypedViewParameter<EnumLumParameter> fromSecond(blur, 1, "", "");
    fromSecond.updateView(first.get(), second.get());
    EXPECT_EQ(fromSecond.cachedValue.text(), "fade");
    TypedViewParameter<EnumLumParameter> fromFirst(blur, 0, "", "");
    fromFirst.updateView(first.get(), second.get());
    EXPECT_EQ(fromFirst.cachedValue.text(), "lerp");
    blur.readFloats(&value, second->stringAttributes(), nullptr);
    // As a float an enum reads as its mode's index: fade is third, so 2.
    EXPECT_EQ(value, 2.0f);

    EXPECT_EQ(displayName(NumLumParameter(StringToken("x"), 0, 1, 0, false, tokEmpty, "Speed")), "Speed");
    EXPECT_EQ(displayName(NumLumParameter(StringToken("x"), 0, 1, 0, false, tokEmpty, "1:Speed")), "Speed");
    EXPECT_EQ(displayName(NumLumParameter(StringToken("blur_amount"), 0, 1, 0, false, tokEmpty, "")), "Blur Amount");
}

TEST(SceneLayerId, ParseAndPrint) {
    struct Case {
        const char* text;
        LayerId id;
    };
    // Named groups parse to fixed numbers (color 100, bonebind -100); text that is not a number
    // gives 0.
    for (const Case& c : {Case{"color.2", {100, 2}}, Case{"bonebind", {-100, 0}}, Case{"7", {7, 0}},
                          Case{"-3.1", {-3, 1}}, Case{"abc.x", {0, 0}}}) {
        EXPECT_EQ(parseLayerId(c.text), c.id) << c.text;
    }
    EXPECT_EQ(layerIdToString({3, 4}), "3.4");
    registerLayerGroup(3, LayerGroupInfo("Textures", 1, 0, ""));
    // Registering groups changes both directions: group 3 now prints by name, and "color" now
    // parses to 5 instead of 100.
    registerLayerGroup(5, LayerGroupInfo("color", 1, 0, ""));
    EXPECT_EQ(layerIdToString({3, 4}), "Textures.4");
    EXPECT_EQ(parseLayerId("color.2"), (LayerId{5, 2}));
    // An unregistered group has an empty name.
    EXPECT_EQ(layerGroupInfo(99).name, "");
    EXPECT_EQ(layerGroupOfChannel(StringToken("normalmap")), -50);
    EXPECT_EQ(layerGroupOfChannel(StringToken("uv")), 0);
}

}  // namespace

namespace {

// Lists that stay inline, fill it exactly, and spill to the heap keep their
// locks in order through copies, moves, erasure and reuse.
template <class List>
void expectOrderKeptInlineAndSpilled() {
    // Each slot's address serves as a distinct owner pointer and its index as the paired value, so
    // expect can tell the entries apart.
    int owners[7] = {};
    const auto expect = [&](const List& list, std::vector<int> values) {
        ASSERT_EQ(list.size(), values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(list[i].first, &owners[values[i]]);
            EXPECT_EQ(list[i].second, values[i]);
        }
    };
    // Counts cover empty, one, and sizes at and past the inline capacities 2 and 4 used below.
    for (int count : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(count);
        List list;
        std::vector<int> values;
        for (int i = 0; i < count; ++i) {
            list.emplace_back(&owners[i], i);
            values.push_back(i);
        }
        expect(list, values);
        const List copy(list);
        expect(copy, values);
        List assigned;
        assigned.emplace_back(&owners[6], 6);
        // Three entries fill the target beyond capacity 2 before assignment replaces its contents.
        assigned.emplace_back(&owners[6], 6);
        assigned.emplace_back(&owners[6], 6);
        assigned = copy;
        expect(assigned, values);
        List moved(std::move(list));
        expect(moved, values);
        // A moved-from list is empty and stays usable.
        EXPECT_TRUE(list.empty());
        list.emplace_back(&owners[5], 5);
        expect(list, {5});
        if (count > 0) {
            moved.erase(moved.begin());
            values.erase(values.begin());
            expect(moved, values);
        }
        // Move assignment onto a list that already holds entries.
        assigned = std::move(moved);
        expect(assigned, values);
        EXPECT_TRUE(moved.empty());
    }
}

}  // namespace

TEST(SceneLockList, KeepsOrderInlineAndSpilled) {
    expectOrderKeptInlineAndSpilled<LockList<int, 2>>();
    expectOrderKeptInlineAndSpilled<LockList<int, 2, int8_t>>();
    expectOrderKeptInlineAndSpilled<LockList<int, 4, int8_t>>();
}

TEST(SceneLockList, RareLocksRemoveTheFirstEqualOne) {
    int a = 0;
    int b = 0;
    RareLockList locks;
    EXPECT_TRUE(locks.empty());
    // Removing from an empty list does nothing.
    locks.remove(&a, 1);
    locks.emplace_back(&a, 1);
    locks.emplace_back(&b, 2);
    locks.emplace_back(&a, 1);
    const RareLockList copy(locks);
    // remove drops only the first entry equal in both owner and value, so (&a, 2) matches nothing.
    locks.remove(&a, 1);
    EXPECT_EQ(locks.size(), 2u);
    locks.remove(&a, 2);
    EXPECT_EQ(locks.size(), 2u);
    locks.remove(&b, 2);
    locks.remove(&a, 1);
    EXPECT_TRUE(locks.empty());
    // The copy does not change with locks: it keeps its three entries.
    EXPECT_EQ(copy.size(), 3u);
}
