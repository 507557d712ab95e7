/*
 * Tests the charset helpers both directly and through scripts. The decoder cases check remap
 * chaining, malformed and cut UTF-8, and that decoding stays inside an exactly sized buffer. The
 * zone cases check gap merging, the cap on map length, forced ranges and min filtering. The script
 * cases read files with ReadCharset and confirm that an error stops the rest of a script with a
 * nonzero status.
 */
#include "malvor/MalvorWitnesses.h"
#include "malvor/tests/MalvorTestSupport.h"
#include "malvor/witness/general/GeneralWitnesses.h"
#include "malvor/witness/text/CharsetWitnesses.h"
#include "malvor/witness/text/TextWitnesses.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using malvortest::Outcome;
using malvortest::runProgram;
using malvortest::TempDir;

// A session with the base, general and text commands registered, which is enough to run
// ZoneCharset calls and inspect their printed lines.
struct TextSession : malvortest::Session {
    TextSession() {
        registerMalvorWitnesses(malvor);
        registerGeneralWitnesses(malvor);
        registerTextWitnesses(malvor);
    }
};

// Flattens the ascending set into a vector so cases can compare against plain lists.
std::vector<int> charsetOf(std::string_view text, const std::vector<int>& remap = {}) {
    const std::set<int> characters = readCharset(text, remap);
    return {characters.begin(), characters.end()};
}

TEST(ReadCharset, DecodesRemapsAndSorts) {
    struct Case {
        std::string text;
        std::vector<int> remap;
        std::vector<int> expected;
    };
    // The NUL case builds its string with an explicit length so the 0 byte is kept. The byte-order
    // mark is decoded like any other character, not skipped.
    const Case cases[] = {
        {"abca", {}, {97, 98, 99}},
        {"abca", {97, 65}, {65, 98, 99}},
        {"abca", {97, 98, 98, 99}, {99}},        // pairs chain: a -> b -> c
        {"abca", {97}, {97, 98, 99}},            // an unpaired entry is ignored
        {"", {}, {}},
        {std::string("a\0\r\n", 4), {}, {0, 10, 13, 97}},
        {"\xEF\xBB\xBFx", {}, {120, 0xFEFF}},    // byte-order mark
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {}, {0xE9, 0x20AC, 0x1F600}},
        {"\xA5", {}, {0x25}},                    // stray continuation: low 6 bits
        {"\xE2\x41\x42", {}, {(0x2 << 12) | (0x01 << 6) | 0x02}},  // bad followers consumed
    };
    for (const Case& c : cases)
        EXPECT_EQ(charsetOf(c.text, c.remap), c.expected) << c.text;
}

TEST(ReadCharset, CutSequenceStaysInsideItsBuffer) {
    // Each text ends inside a sequence; the decoder keeps the bits it has.
    const std::pair<std::string, int> cases[] = {
        {"\xE2\x82", (0x2 << 6) | 0x02},
        {"\xF0", 0},
        {"\xFF\x80", (0xFF << 6)},
        {"\xC3", 0x3},
    };
    for (const auto& [text, value] : cases) {
        // A heap copy of exactly the text's size lets the sanitizer see any overrun.
        const std::unique_ptr<unsigned char[]> bytes(new unsigned char[text.size()]);
        std::memcpy(bytes.get(), text.data(), text.size());
        const unsigned char* cursor = bytes.get();
        const unsigned char* const end = cursor + text.size();
        // \xF0 has mask 0x07 and no bits set there, so it yields 0. \xFF keeps its whole byte,
        // then 0x80 shifts in six zero bits.
        EXPECT_EQ(decodeUtf8Bounded(cursor, end), value);
        // cursor == end shows that every byte was consumed and nothing past the buffer.
        EXPECT_EQ(cursor, end);
    }
}

TEST(ZoneCharset, GroupsWithGapsAndKeepsTheMapWhole) {
    // Gap 0 lets only adjacent codes join, so 68 starts a second zone.
    const std::vector<CharsetZone> tight = groupCharsetZones({65, 66, 68}, 0, 0);
    ASSERT_EQ(tight.size(), 2u);
    EXPECT_EQ(tight[0].map, "**");
    EXPECT_EQ(tight[1].map, "*");

    const std::vector<CharsetZone> loose = groupCharsetZones({65, 66, 68}, 0, 1);
    ASSERT_EQ(loose.size(), 1u);
    EXPECT_EQ(loose[0].map, "**-*");

    // A zone longer than the map's limit keeps its extent; its map is cut.
    const std::vector<CharsetZone> wide = groupCharsetZones({0, 20000}, 0, 30000);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].end, 20000);
    EXPECT_EQ(wide[0].map, "*" + std::string(maximumZoneMapLength - 1, '-'));
    EXPECT_EQ(wide[0].characters, 2);
}

TEST(ZoneCharset, FarApartCodesStayWithinTheMapLimit) {
    // The whole int range in one zone: no gigabytes, no overflow.
    TextSession session;
    // -1 and 2147483647 differ by 2147483648, which does not fit in int. The grouping does this
    // arithmetic in 64 bits.
    ASSERT_TRUE(session.run("$z = ZoneCharset([-1, 2147483647], min=-5, gap=2147483647)")) << session.text();
    EXPECT_EQ(session.variable("z"), "[-1, 2147483647]");
    EXPECT_TRUE(session.shows("total: 1 zones, 2 characters")) << session.text();
    const std::vector<CharsetZone> zones = groupCharsetZones({-1, 5, 2147483647}, -5, 2147483647);
    ASSERT_EQ(zones.size(), 1u);
    // -1 to 5 leaves five holes, giving "*-----*" (7 chars). The hole up to 2147483647 fills the
    // rest with dashes, and its '*' finds no room.
    EXPECT_EQ(zones[0].map, "*-----*" + std::string(maximumZoneMapLength - 7, '-'));
}

TEST(ZoneCharset, ScriptResultsAndMessages) {
    struct Case {
        const char* call;
        const char* result;
        std::vector<std::string> lines;
    };
    // A single-code zone reports its start twice, as in [68, 68]. A lone 0 lies inside the initial
    // 0..0 forced range and only prints a "----" line. A forced start without its end is ignored.
    const Case cases[] = {
        {"ZoneCharset([65, 66, 68])", "[65, 66, 68, 68]",
         {"zone 0x0041 - 0x0042 - **", "zone 0x0044 - 0x0044 - *", "total: 2 zones, 3 characters"}},
        {"ZoneCharset([65, 66, 68], gap=1)", "[65, 68]", {"zone 0x0041 - 0x0044 - **-*"}},
        {"ZoneCharset([1, 2, 65], min=32)", "[65, 65]", {"total: 1 zones, 1 characters"}},
        {"ZoneCharset([49, 50, 100], force=[48, 57])", "[48, 57, 100, 100]",
         {"zone 0x0030 - 0x0039 - FORCED", "---- 0x0031 - 0x0032 - **", "zone 0x0064 - 0x0064 - *"}},
        {"ZoneCharset([0])", "[]", {"---- 0x0000 - 0x0000 - *"}},
        {"ZoneCharset([68, 65, 66, 65])", "[65, 66, 68, 68]", {"total: 2 zones, 3 characters"}},
        {"ZoneCharset([49, 50], force=[48])", "[49, 50]", {"zone 0x0031 - 0x0032 - **"}},
        {"ZoneCharset([])", "[]", {"total: 0 zones, 0 characters"}},
    };
    for (const Case& c : cases) {
        TextSession session;
        // Each case gets a fresh session so that lines printed by one call cannot satisfy another.
        ASSERT_TRUE(session.run(std::string("$z = ") + c.call)) << c.call << session.text();
        EXPECT_EQ(session.variable("z"), c.result) << c.call;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(session.shows(line)) << c.call << ": " << line << "\n" << session.text();
    }
}

TEST(CharsetScripts, ReadThroughTheProgram) {
    TempDir dir;
    dir.write("text.txt", "abca");
    // The file ends inside a three-byte sequence: E2 82 decodes to 2<<6 | 2 = 130, as expected
    // below.
    dir.write("cut.txt", "ab\xE2\x82");
    dir.write("empty.txt", "");
    const std::string script = dir.write("charset.scrivance",
        "$plain = ReadCharset(\"" + dir.path + "/text.txt\")\n"
        "$chained = ReadCharset(\"" + dir.path + "/text.txt\", remap=[97, 98, 98, 99])\n"
        "$cut = ReadCharset(\"" + dir.path + "/cut.txt\")\n"
        "$empty = ReadCharset(\"" + dir.path + "/empty.txt\")\n"
        );
    const Outcome outcome = runProgram({script}, dir);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("$plain = [97, 98, 99]"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("$chained = [99]"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("$cut = [97, 98, 130]"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("$empty = []"), std::string::npos) << outcome.output;
}

TEST(CharsetScripts, MissingFileAndFilterStopTheScript) {
    TempDir dir;
    const std::pair<std::string, std::string> cases[] = {
        {"ReadCharset(\"" + dir.path + "/absent.txt\")\nmsg(after)\n", "Can't open " + dir.path + "/absent.txt"},
        {"$l = LoadImage([a.tga])\nFilterCharset($l, [], [], [], 0, out.txt)\nmsg(after)\n", "todo: this needs porting across from Malvor 1"},
    };
    // Both errors must stop the script: a nonzero status, the message in the output and no later
    // "after" line.
    for (const auto& [text, message] : cases) {
        const std::string script = dir.write("stop.scrivance", text);
        const Outcome outcome = runProgram({script}, dir);
        EXPECT_NE(outcome.status, 0) << outcome.output;
        EXPECT_NE(outcome.output.find(message), std::string::npos) << outcome.output;
        EXPECT_EQ(outcome.output.find("after"), std::string::npos) << outcome.output;
    }
}

}  // namespace
