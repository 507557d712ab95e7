/*
 * Exercises the tweak registry through the first system in RServer's tweak system list. Variables
 * are registered with TweakVar::add* calls and changed through that system's set* requests.
 * Results are read back either from the program variables or from the lines a RecordingInterface
 * collects when a directory is listed, each shaped directory|name|type details. The fixture
 * destroys the registry after every test, so each test starts from an empty tree. The last test
 * works on the system list alone.
 */
#include "TweakTestSupport.h"
#include "tweakvar/tweakregistry.h"

#include <Tallix/BinCurve/BinCurve1D.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using testing::ElementsAre;
using TweakTest::RecordingInterface;

namespace {

class Rivlet2TweakVarTest : public testing::Test {
protected:
    // Destroying the registry empties it and takes it out of the system list, so the next test's
    // call to system() starts from nothing.
    void TearDown() override { TweakVar::destroyRegistry(); }

    // Collects the lines the system emits for one directory; an empty string lists the root, and a
    // directory that does not exist yields no lines.
    std::vector<std::string> list(const char* directory)
    {
        RecordingInterface interface;
        system().list(interface, directory);
        return interface.lines;
    }

    static RServer::TweakSystem& system()
    {
        // Called only for its side effect of creating the registry on first use; the registry is
        // then taken to be the first system in the list.
        TweakVar::TweakRegistry::instance();
        return *RServer::TweakSystemList::instance().at(0);
    }

    // Reply interface for set requests; these tests check results through the variables or a later
    // listing, never through replies.
    RServer::NullTweakInterface none;
};

TEST_F(Rivlet2TweakVarTest, SubdirectoriesAreListedBeforeVariablesAndOnlyAsDirectories)
{
    int b = 3;
    int top = 1;
    TweakVar::addInt("top", &top, 0, 9);
    TweakVar::addInt("a/b", &b, 0, 10);

    // The subdirectory a is listed first and carries only the dir tag, even though top was added
    // before it; at the root the directory field is empty.
    EXPECT_THAT(list(""), ElementsAre("|a|dir", "|top|int 0 9 1 -1"));
    EXPECT_THAT(list("a"), ElementsAre("a|b|int 0 10 3 -1"));
    EXPECT_THAT(list("missing"), ElementsAre());
}

TEST_F(Rivlet2TweakVarTest, PathsIgnoreCaseSeparatorsBlanksAndDots)
{
    int value = 0;
    TweakVar::addInt("a/b", &value, 0, 100);
    // Each spelling must reach a/b: other case, backslash separator, repeated or leading slashes,
    // a blank before the name, a . component, x/.. cancelling out, and a leading .. that cannot
    // climb above the root.
    for (const char* path : {"A/B", "a\\b", "/a//b", "a/ b", "a/./b", "a/x/../b", "../a/b"}) {
        system().setInt(none, path, RIV::typeInt, 7, -1);
        EXPECT_EQ(value, 7) << path;
        // Reset so a path that misses cannot pass on the previous iteration's 7.
        value = 0;
    }
}

TEST_F(Rivlet2TweakVarTest, ValuesAreClampedToTheirRange)
{
    float f = 0;
    int i = 0;
    unsigned u = 5;
    TweakVar::addFloat("f", &f, 0.0f, 256.0f);
    // Reversed range on purpose: min 10 lies above max 5.
    TweakVar::addInt("i", &i, 10, 5);
    TweakVar::addUInt("u", &u, 2, 8);

    system().setFloat(none, "f", RIV::typeFloat, 300.0f, -1);
    EXPECT_EQ(f, 256.0f);
    system().setFloat(none, "f", RIV::typeFloat, -1.0f, -1);
    EXPECT_EQ(f, 0.0f);
    // NaN fails every comparison, so the float clamp sends it to the minimum rather than storing
    // it.
    system().setFloat(none, "f", RIV::typeFloat, std::numeric_limits<float>::quiet_NaN(), -1);
    EXPECT_EQ(f, 0.0f);
    // 7 is first lowered to max 5, then raised to min 10, so the minimum wins.
    system().setInt(none, "i", RIV::typeInt, 7, -1);
    EXPECT_EQ(i, 10) << "min above max ends at min";
    // -1 becomes the largest unsigned value, which lies above 8 and clamps to 8.
    system().setInt(none, "u", RIV::typeInt, -1, -1);
    EXPECT_EQ(u, 8u) << "unsigned comparison";

    // The range a client sends replaces the registered one for later writes.
    system().setFloatRange(none, "f", RIV::typeFloat, 0.0f, 100.0f);
    system().setFloat(none, "f", RIV::typeFloat, 150.0f, -1);
    EXPECT_EQ(f, 100.0f);
}

TEST_F(Rivlet2TweakVarTest, FloatListGrowsUpToItsCapacityWithZeros)
{
    float values[8] = {1, 2, 3, 4, 9, 9, 9, 9};
    // Capacity 8, count 4: the trailing 9s are allocated but not in use.
    TweakVar::FloatList floats{8, 4, values};
    TweakVar::addFloatList("l", &floats, 0, 1);

    // 10 is cut to the capacity 8, and slots 4 to 7 are zeroed as they come into use, wiping the
    // 9s.
    system().setLength(none, "l", 10);
    EXPECT_EQ(floats.count, 8);
    EXPECT_THAT(values, ElementsAre(1, 2, 3, 4, 0, 0, 0, 0));
    // Negative lengths clamp to 0; shrinking leaves the stored numbers in memory.
    system().setLength(none, "l", -3);
    EXPECT_EQ(floats.count, 0);
    // Growing from 0 to 2 zeroes slots 0 and 1, so 1 and 2 are lost while 3 and 4, beyond the
    // count, survive.
    system().setLength(none, "l", 2);
    system().setFloat(none, "l", RIV::typeFloat | RIV::formElement, 5.0f, 1);
    system().setFloat(none, "l", RIV::typeFloat | RIV::formElement, 6.0f, 2);
    EXPECT_THAT(values, ElementsAre(0, 5, 3, 4, 0, 0, 0, 0)) << "index 2 is past the count";
    system().setFloat(none, "l", RIV::typeFloat | RIV::formElement, std::numeric_limits<float>::quiet_NaN(), 1);
    EXPECT_EQ(values[1], 5.0f) << "NaN is refused";
    // The listing reports the range 0 to 1 while element 1 holds 5: list elements are not clamped
    // to their range.
    EXPECT_THAT(list("")[0], testing::StartsWith("|l|floats 0.000000 1.000000 : 0.000000 5.000000"));
}

TEST_F(Rivlet2TweakVarTest, EnumsPickTheirValueByText)
{
    const TweakVar::StringEnumPair pairs[] = {{10, "low"}, {20, "High"}};
    int stringEnum = 20;
    const char* const texts[] = {"a", "b", "c", "d", nullptr};
    int index = 0;
    TweakVar::addStringEnum("s", &stringEnum, pairs, 2);
    // Mask 0b1001 allows only positions 0 and 3, that is a and d.
    TweakVar::addEnum("e", &index, texts, 0b1001);

    EXPECT_THAT(list(""), ElementsAre("|s|enum low High = High -1", "|e|enum a b c d = a -1"));

    system().setEnum(none, "s", RIV::typeEnum, "LOW", -1);
    EXPECT_EQ(stringEnum, 10);
    // Unknown text stores 0 even though no pair has the value 0.
    system().setEnum(none, "s", RIV::typeEnum, "none", -1);
    EXPECT_EQ(stringEnum, 0);

    system().setEnum(none, "e", RIV::typeEnum, "b", -1);
    EXPECT_EQ(index, 3) << "the first allowed choice at or after b";
    system().setEnum(none, "e", RIV::typeEnum, "D", -1);
    EXPECT_EQ(index, 3) << "case-sensitive: no match, unchanged";
    system().setEnum(none, "e", RIV::typeEnum, "a", -1);
    EXPECT_EQ(index, 0);

    int none2 = 2;
    // Mask 0 allows nothing, so any matching text falls back to index 0.
    TweakVar::addEnum("n", &none2, texts, 0);
    system().setEnum(none, "n", RIV::typeEnum, "c", -1);
    EXPECT_EQ(none2, 0) << "no allowed choice";
    // Written directly, bypassing the node, to get an index outside the four texts.
    none2 = 99;
    EXPECT_EQ(list("").back(), "|n|enum a b c d =  -1") << "an index out of the list shows as empty";
}

TEST_F(Rivlet2TweakVarTest, BoolStringAndAnnotations)
{
    std::uint8_t flag = 0;
    Core::cGenString text("old");
    // An action bool also gets an @go string entry, listed right after it.
    TweakVar::addBoolAction("tools/go", &flag);
    TweakVar::addString("tools/name", &text);
    float rgb[3] = {0.5f, 2.0f, 0.0f};
    // A colour becomes three 0 to 1 float entries suffixed _r, _g and _b, plus an @tint string
    // naming them.
    TweakVar::addColour("tools/tint", rgb);

    // 0x101 has low byte 1; 0x100 would store 0.
    system().setBool(none, "tools/go", RIV::typeBool, 0x101, -1);
    EXPECT_EQ(flag, 1) << "the low byte is stored";
    system().setString(none, "tools/name", RIV::typeString, "new text", -1);
    EXPECT_STREQ(text.text(), "new text");
    // A colour component clamps like any float, 3 down to 1.
    system().setFloat(none, "tools/tint_g", RIV::typeFloat, 3.0f, -1);
    EXPECT_EQ(rgb[1], 1.0f);

    EXPECT_THAT(list("tools"), ElementsAre("tools|go|bool 1 -1", "tools|@go|string :go:action:go  -1",
                                           "tools|name|string new text -1",
                                           "tools|tint_r|float 0.000000 1.000000 0.500000 -1",
                                           "tools|tint_g|float 0.000000 1.000000 1.000000 -1",
                                           "tools|tint_b|float 0.000000 1.000000 0.000000 -1",
                                           "tools|@tint|string :tint:color:tint_r tint_g tint_b -1"));

    // Each remove call takes out everything its add call created, annotations included, leaving
    // only name.
    TweakVar::removeAnnotated("tools/go");
    TweakVar::removeColour("tools/tint");
    EXPECT_THAT(list("tools"), ElementsAre("tools|name|string new text -1"));
}

TEST_F(Rivlet2TweakVarTest, RemovingTheLastVariableRemovesEmptyDirectories)
{
    int a = 0;
    int b = 0;
    TweakVar::addInt("x/y/a", &a, 0, 1);
    TweakVar::addInt("x/b", &b, 0, 1);

    // With a gone, y holds nothing and disappears, so x lists b without a y entry.
    TweakVar::remove("x/y/a");
    EXPECT_THAT(list("x"), ElementsAre("x|b|int 0 1 0 -1"));
    TweakVar::remove("x/b");
    EXPECT_THAT(list(""), ElementsAre());
    // Removing an unknown path must be harmless; reaching the end is the whole check.
    TweakVar::remove("never/registered");
}

TEST_F(Rivlet2TweakVarTest, PathsOverSixteenComponentsAreRefused)
{
    TweakTest::DebugCapture capture;
    int value = 0;
    std::string sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += "d/";
    EXPECT_NE(TweakVar::addInt((sixteen + "").c_str(), &value, 0, 1), nullptr);
    // A seventeenth component is refused and nothing is registered.
    EXPECT_EQ(TweakVar::addInt((sixteen + "x").c_str(), &value, 0, 1), nullptr);
    // The .. cancels the last d, so x lands as the sixteenth component and is accepted.
    EXPECT_NE(TweakVar::addInt((sixteen + "../x").c_str(), &value, 0, 1), nullptr);
    // A single 300-character component is refused too.
    EXPECT_EQ(TweakVar::addInt(std::string(300, 'n').c_str(), &value, 0, 1), nullptr);
    EXPECT_TRUE(capture.contains("Tweak path refused"));
    EXPECT_EQ(TweakVar::TweakRegistry::instance()->find((sixteen + "x").c_str()), nullptr);
}

TEST_F(Rivlet2TweakVarTest, BinCurveServesItsValuesAndRanges)
{
    const float bins[] = {0, 1, 4};
    Tallix::cBinCurve1D curve(3, bins);
    curve.setRange(2, 1);
    // Besides c, registration adds a c_frange entry for the curve's frange value.
    TweakVar::addBinCurve("c", &curve, 0, 10);

    system().setFloat(none, "c", RIV::typeFloat | RIV::formElement, 2.5f, 1);
    // Index 3 lies past the three bins and is ignored.
    system().setFloat(none, "c", RIV::typeFloat | RIV::formElement, 9.0f, 3);
    system().setFloat(none, "c_frange", RIV::typeFloat, 3.0f, -1);
    EXPECT_EQ(curve[1], 2.5f);
    EXPECT_EQ(curve.frange(), 3.0f);
    EXPECT_THAT(list("")[0], testing::StartsWith("|c|floats 0.000000 10.000000 : 0.000000 2.500000 4.000000"));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN, negative infinity and a NaN range are all refused; the range stays 0 to 10.
    system().setFloat(none, "c", RIV::typeFloat | RIV::formElement, nan, 1);
    system().setFloat(none, "c", RIV::typeFloat | RIV::formElement, -std::numeric_limits<float>::infinity(), 2);
    system().setFloatRange(none, "c", RIV::typeFloat | RIV::formElement, nan, 5);
    EXPECT_EQ(curve[1], 2.5f) << "non-finite values are refused";
    EXPECT_EQ(curve[2], 4.0f);
    EXPECT_THAT(list("")[0], testing::StartsWith("|c|floats 0.000000 10.000000 :"));

    // Removes c and c_frange together.
    TweakVar::removeBinCurve("c");
    EXPECT_THAT(list(""), ElementsAre());
}

TEST_F(Rivlet2TweakVarTest, HoldersReadLikeNumbersAndTheRegistryJoinsTheSystemList)
{
    // Holders register themselves under the given name and range, so the system can reach them by
    // that name.
    TweakVar::TweakFloat fade(175.0f, "fade_amount", 0.0f, 256.0f);
    TweakVar::TweakInt passes(16, "gauss_passes", 0, 100);
    EXPECT_EQ(float(fade) * 0.02f, 3.5f);
    // 500 clamps to the holder's max 100, seen through the int conversion.
    system().setInt(none, "gauss_passes", RIV::typeInt, 500, -1);
    EXPECT_EQ(int(passes), 100);

    const int before = RServer::TweakSystemList::instance().count();
    TweakVar::destroyRegistry();
    EXPECT_EQ(RServer::TweakSystemList::instance().count(), before - 1);
}

TEST(Rivlet2TweakSystemListTest, AnEleventhSystemIsRefused)
{
    TweakTest::DebugCapture capture;
    RServer::TweakSystemList& systems = RServer::TweakSystemList::instance();
    std::vector<std::unique_ptr<RServer::TweakSystem>> added;
    // Fills whatever room is left, however many systems the list already holds.
    while (systems.count() < RServer::TweakSystemList::capacity) {
        added.push_back(std::make_unique<RServer::TweakSystem>());
        ASSERT_TRUE(systems.append(added.back().get()));
    }
    RServer::TweakSystem extra;
    EXPECT_FALSE(systems.append(&extra));
    EXPECT_TRUE(capture.contains("Tweak system list is full"));

    // Freeing one slot makes room again, and the next append lands at the end.
    ASSERT_TRUE(systems.remove(added.front().get()));
    EXPECT_TRUE(systems.append(&extra));
    EXPECT_EQ(systems.at(systems.count() - 1), &extra);
    EXPECT_TRUE(systems.remove(&extra));
    // added.front() was removed above, so cleanup starts at 1 and leaves the list as it was found.
    for (std::size_t i = 1; i < added.size(); ++i)
        EXPECT_TRUE(systems.remove(added[i].get()));
    EXPECT_FALSE(systems.remove(&extra));
}

} // namespace
