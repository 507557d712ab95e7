/*
 * Loads the checked-in fixture with a text message output attached, then compares the dump the
 * loader writes there with the expected text file, line by line.
 */
#include "SceneTestUtil.h"

#include "scene/lum/LumFile.h"
#include "scene/base/MessageOutput.h"
#include "scene/model/RootChunk.h"

#include <sstream>

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// fixture.lum is written by testdata/scene/make_fixture.py.
TEST(SceneLumDump, FixtureDumpMatchesExpectedText) {
    const std::string fixture = std::string(VESK_TESTDATA_DIR) + "/scene/fixture.lum";
    StringMessageOutput dump;
    dump.pushSection(StringToken("LoadLUM"));
    RefCount<RootChunk> root(loadLumFile(fixture.c_str(), &dump));
    ASSERT_TRUE(root);

    std::ifstream expectedFile(std::string(VESK_TESTDATA_DIR) + "/scene/fixture_dump.txt");
    std::stringstream expected;
    expected << expectedFile.rdbuf();
    const auto want = lines(expected.str());
    const auto got = lines(dump.text());
    // The loop runs to the longer of the two lists, so a missing or extra line shows up as
    // "<missing>" or "<extra>" with its 1-based line number.
    for (size_t i = 0; i < std::max(want.size(), got.size()); ++i)
        EXPECT_EQ(i < got.size() ? got[i] : "<missing>", i < want.size() ? want[i] : "<extra>") << "line " << i + 1;
}

}  // namespace
