#include "malvor/MalvorWitnesses.h"
#include "malvor/tests/MalvorTestSupport.h"
#include "malvor/witness/dump/DumpWitnesses.h"
#include "malvor/witness/general/GeneralWitnesses.h"
#include "scene/base/TokenSet.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/VertChunk.h"
#include "scene/model/RootChunk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>

namespace {

struct TokenSession : malvortest::Session {
    TokenSession() {
        registerMalvorWitnesses(malvor);
        registerGeneralWitnesses(malvor);
        registerDumpWitnesses(malvor);
    }
};

// One node with two triangles wearing the same material in layer group 3.
RefCount<RootChunk> sharedScene(MatChunk*& material) {
    RefCount<RootChunk> root(new RootChunk);
    material = new MatChunk;
    material->setStringAttr(StringToken("shader"), StringToken("token_dump_shader"), true);
    root->addKid(material);
    auto* const node = new NodeChunk;
    auto* const verts = new VertChunk;
    node->addKid(verts);
    for (int i = 0; i < 4; ++i)
        verts->addVertex(Tallix::cVector3(float(i & 1), float(i >> 1), 0.0f));
    const int32_t corners[2][3] = {{0, 1, 2}, {1, 3, 2}};
    for (const auto& triangle : corners) {
        auto* const face = new FaceChunk;
        face->setVertices(1, 1, 1, 0, 0, triangle);
        face->setStringAttr(StringToken("token_dump_pair"), StringToken("shared value"), true);
        node->addKid(face);
        auto* const garb = new GarbChunk;
        garb->setLayerGroup(3);
        garb->setMaterial(material);
        face->addKid(garb);
    }
    root->addKid(node);
    return root;
}

TEST(TokenDumps, AttributeSetsShowTheirPairsAndSharers) {
    MatChunk* material = nullptr;
    const RefCount<RootChunk> scene = sharedScene(material);
    TokenSession session;
    ASSERT_TRUE(session.run("DumpAttribTokens()")) << session.text();
    EXPECT_TRUE(session.shows("2 {\n    token_dump_pair = 'shared value'\n}\n")) << session.text();
    EXPECT_TRUE(session.shows("<DumpAttribTokens>\t" + std::to_string(TokenSetRef::liveSets()) +
                              " attribute tokens\n"))
        << session.text();
}

TEST(TokenDumps, MaterialRecordsShowTheFullAddress) {
    MatChunk* material = nullptr;
    const RefCount<RootChunk> scene = sharedScene(material);
    TokenSession session;
    ASSERT_TRUE(session.run("DumpMaterialTokens()")) << session.text();
    const std::regex entry("2 \\{\n    3:([0-9]+) = 0x([0-9A-F]+) \\(token_dump_shader\\)\n\\}\n");
    std::smatch found;
    const std::string text = session.text();
    ASSERT_TRUE(std::regex_search(text, found, entry)) << text;
    EXPECT_EQ(found[1].str(), "0");
    EXPECT_EQ(found[2].str().size(), 2 * sizeof(void*));
    EXPECT_EQ(std::stoull(found[2].str(), nullptr, 16), reinterpret_cast<uintptr_t>(material));
    EXPECT_TRUE(session.shows(std::to_string(FaceLayoutRef::liveLayouts()) + " material tokens\n")) << text;
}

TEST(TokenDumps, AFreshProgramHasNoSharedRecords) {
    malvortest::TempDir dir;
    const malvortest::Outcome outcome = malvortest::runProgram({"-", "DumpAttribTokens()", "DumpMaterialTokens()"}, dir);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("0 attribute tokens"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("0 material tokens"), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find("{"), std::string::npos) << outcome.output;
}

}  // namespace
