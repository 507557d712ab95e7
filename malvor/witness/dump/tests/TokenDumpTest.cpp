/*
 * Checks the DumpAttribTokens and DumpMaterialTokens commands. Two tests build a small scene, run
 * one command in a TokenSession and match the printed record. In that scene two faces share one
 * attribute pair and one material. Their total lines are compared against a live count read after
 * the run, not against a fixed number. A third test runs the whole program on fresh code and
 * expects zero counts and no records at all.
 */
#include "malvor/MalvorWitnesses.h"
#include "malvor/tests/MalvorTestSupport.h"
#include "malvor/witness/dump/DumpWitnesses.h"
#include "malvor/witness/general/GeneralWitnesses.h"
#include "scene/base/TokenSetWalk.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/VertChunk.h"
#include "scene/model/RootChunk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// An interpreter session with the core, general and dump commands registered, so both dump
// commands and the message output they print are available.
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
    // For i = 0..3, i & 1 and i >> 1 give the unit square corners (0,0), (1,0), (0,1), (1,1),
    // which the two triangles below index.
    for (int i = 0; i < 4; ++i)
        verts->addVertex(Tallix::cVector3(float(i & 1), float(i >> 1), 0.0f));
    const int32_t corners[2][3] = {{0, 1, 2}, {1, 3, 2}};
    for (const auto& triangle : corners) {
        auto* const face = new FaceChunk;
        face->setVertices(1, 1, 1, 0, 0, triangle);
        face->setStringAttr(StringToken("token_dump_pair"), StringToken("shared value"), true);
        node->addKid(face);
        // Both faces get a record with layer group 3 and the same material pointer, which the
        // material test expects as one record headed 2.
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
    // scene stays in scope through the run so the chunks it holds exist when the dump reads them.
    const RefCount<RootChunk> scene = sharedScene(material);
    TokenSession session;
    ASSERT_TRUE(session.run("DumpAttribTokens()")) << session.text();
    // The leading 2 matches the two faces that set the same pair; the pair itself is printed
    // indented four spaces inside braces.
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
    // "2 {", "    3:0 = 0x<address> (token_dump_shader)", "}"
    const std::string text = session.text();
    // The address is printed after 0x as uppercase hex, two digits per byte, so a 64-bit build
    // gives 16 digits; it must equal the material's pointer value.
    const std::string head = "2 {\n    3:0 = 0x";
    const size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos) << text;
    const size_t digits = at + head.size();
    const size_t end = text.find(' ', digits);
    ASSERT_NE(end, std::string::npos) << text;
    const std::string address = text.substr(digits, end - digits);
    EXPECT_EQ(address.size(), 2 * sizeof(void*)) << text;
    EXPECT_EQ(address.find_first_not_of("0123456789ABCDEF"), std::string::npos) << text;
    EXPECT_EQ(std::stoull(address, nullptr, 16), reinterpret_cast<uintptr_t>(material));
    // 23 is the length of " (token_dump_shader)\n}\n": the shader attribute in brackets and the
    // closing brace.
    EXPECT_EQ(text.compare(end, 23, " (token_dump_shader)\n}\n"), 0) << text;
    EXPECT_TRUE(session.shows(std::to_string(liveFaceLayouts()) + " material tokens\n")) << text;
}

TEST(TokenDumps, AFreshProgramHasNoSharedRecords) {
    malvortest::TempDir dir;
    // "-" makes the following arguments the script code itself; the program runs with its own
    // temporary folder.
    const malvortest::Outcome outcome = malvortest::runProgram({"-", "DumpAttribTokens()", "DumpMaterialTokens()"}, dir);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("0 attribute tokens"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("0 material tokens"), std::string::npos) << outcome.output;
    // No "{" anywhere means neither dump printed a record.
    EXPECT_EQ(outcome.output.find("{"), std::string::npos) << outcome.output;
}

}  // namespace
