/*
 * Golden-text tests for the DumpLUM witness, run through a script interpreter. DumpSession
 * registers three witness sets, loads the fixture scene and binds it to $scene. Its dumpLines
 * filters the captured output down to the dump itself: it drops section lines and the load log
 * line and replaces the fixture path with a placeholder, so the result does not depend on the
 * machine. Each call's output is compared with a file under goldenDir, and the files are rewritten
 * first when VESK_WRITE_GOLDEN is set. Further tests cover hidden kids, tangent levels and a null
 * file.
 */
#include "malvor/MalvorWitnesses.h"
#include "malvor/tests/MalvorTestSupport.h"
#include "malvor/witness/dump/DumpWitnesses.h"
#include "malvor/witness/general/GeneralWitnesses.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/lum/LumFile.h"
#include "scene/model/ChunkTag.h"
#include "scene/model/RootChunk.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// VESK_TESTDATA_DIR must expand to a string literal, because it is joined to the suffix by literal
// concatenation.
const std::string fixturePath = VESK_TESTDATA_DIR "/scene/fixture.lum";
const std::string goldenDir = VESK_TESTDATA_DIR "/malvor/dump/";

std::string readFile(const std::string& path) {
    // A missing golden file reads as an empty string, so the comparison fails with a diff instead
    // of the test crashing.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// An interpreter with the fixture scene in $scene.
struct DumpSession : malvortest::Session {
    RefCount<RootChunk> scene;

    DumpSession() {
        // All three sets are registered before any run, so the script calls in the tests can
        // resolve DumpLUM and msg.
        registerMalvorWitnesses(malvor);
        registerGeneralWitnesses(malvor);
        registerDumpWitnesses(malvor);
        scene = loadLumFile(fixturePath.c_str());
        malvor.variables.setChunk(StringToken("scene"), scene.get());
    }

    // Only the dump's own lines: those without a section prefix.
    std::string dumpLines() const {
        std::string lines;
        std::istringstream all(text());
        for (std::string line; std::getline(all, line);) {
            // Section lines, and the log line of this load, which carries the clock and user.
            if ((!line.empty() && line[0] == '<') || line.find(" - Loaded ") != std::string::npos)
                continue;
            // The fixture's folder differs between checkouts.
            const size_t at = line.find(fixturePath);
            // Only the first occurrence of the path on a line is replaced.
            if (at != std::string::npos)
                line.replace(at, fixturePath.size(), "<fixture>");
            lines += line + "\n";
        }
        return lines;
    }
};

// Searches one level only and returns the first direct kid with the tag, or null when no kid has
// it.
Chunk* firstKidTagged(Chunk& parent, int32_t tag) {
    ChunkVector kids;
    parent.getKids(kids);
    for (Chunk* const kid : kids) {
        if (kid->tag() == tag)
            return kid;
    }
    return nullptr;
}

TEST(DumpLUM, MatchesTheGoldenText) {
    struct Case {
        const char* golden;
        const char* call;
    };
    const Case cases[] = {
        {"all.out", "DumpLUM($scene)"},
        {"vert_only.out", "DumpLUM($scene, chunks=[VERT])"},
        {"vert_in_node.out", "DumpLUM($scene, chunks=[VERT], recurse=[NODE])"},
        {"tess.out", "DumpLUM($scene, chunks=[FACE, GARB], recurse=[NODE], tess=true)"},
        {"topology.out", "DumpLUM($scene, chunks=[VERT], recurse=[NODE, FACE], tess_topology=true)"},
        {"tangents.out", "DumpLUM($scene, chunks=[GARB], recurse=[NODE, FACE], tess_tangents=3)"},
    };
    for (const Case& c : cases) {
        DumpSession session;
        ASSERT_TRUE(session.scene);
        ASSERT_TRUE(session.run(c.call)) << c.call << "\n" << session.text();
        const std::string golden = goldenDir + c.golden;
        // With the variable set, the golden file is rewritten from the current output and the
        // comparison that follows passes trivially; without it, the stored file is the reference.
        if (std::getenv("VESK_WRITE_GOLDEN"))
            std::ofstream(golden, std::ios::binary) << session.dumpLines();
        EXPECT_EQ(session.dumpLines(), readFile(golden)) << c.call;
    }
}

TEST(DumpLUM, HiddenKidsAreLeftOutButCounted) {
    DumpSession session;
    Chunk* const node = firstKidTagged(*session.scene, ChunkTag::NODE);
    ASSERT_TRUE(node);
    // The first ANIM under the first NODE is marked hidden, so the dump must leave ANIM out while
    // the node's "6 kids" count still includes it.
    Chunk* const anim = firstKidTagged(*node, ChunkTag::ANIM);
    ASSERT_TRUE(anim);
    anim->setStringAttr(StringToken("hidden"), StringToken("true"), false);
    ASSERT_TRUE(session.run("DumpLUM($scene, chunks=[NODE, EDGE, ANIM])"));
    // The count still holds the hidden edge.
    EXPECT_NE(session.dumpLines().find("NODE (6 kids) {"), std::string::npos) << session.dumpLines();
    EXPECT_EQ(session.dumpLines().find("ANIM"), std::string::npos) << session.dumpLines();
    EXPECT_NE(session.dumpLines().find("EDGE {"), std::string::npos) << session.dumpLines();
}

TEST(DumpLUM, TangentLevelOneNeedsAnExistingMapping) {
    DumpSession session;
    // Level 1 on the fixture must print no tangent-space block, while level 2 must print one.
    ASSERT_TRUE(session.run("DumpLUM($scene, chunks=[GARB], recurse=[NODE, FACE], tess_tangents=1)"));
    EXPECT_EQ(session.dumpLines().find("tangent space"), std::string::npos) << session.dumpLines();
    ASSERT_TRUE(session.run("DumpLUM($scene, chunks=[GARB], recurse=[NODE, FACE], tess_tangents=2)"));
    EXPECT_NE(session.dumpLines().find("tangent space {"), std::string::npos) << session.dumpLines();
}

TEST(DumpLUM, NullFileIsAnErrorNotACrash) {
    DumpSession session;
    session.malvor.variables.setChunk(StringToken("empty"), nullptr);
    // With $empty bound to null, the call must fail with "nothing to dump", and its block, which
    // would print "inside", must never run.
    EXPECT_FALSE(session.run("DumpLUM($empty) { msg(inside) }"));
    EXPECT_TRUE(session.shows("nothing to dump")) << session.text();
    EXPECT_FALSE(session.shows("inside")) << session.text();
}

}  // namespace
