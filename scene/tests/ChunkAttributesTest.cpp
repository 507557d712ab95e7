/*
 * Tests that copyAttributes, addAttributes and addMissingAttributes treat a target's string and
 * number attributes as expected. Each case runs on a FileChunk and on a MatChunk. It also tests
 * that copying through a material's own setters regroups the root's materials, and that the vector
 * and colour setters store suffixed number names.
 */
#include "scene/chunks/FileChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/model/ChunkAttributes.h"
#include "scene/model/RootChunk.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Texts = std::map<std::string, std::string>;
using Numbers = std::map<std::string, float>;

// The attributes are set through the chunk's own setters, the same way the operations under test
// set them.
void give(Chunk* chunk, const Texts& texts, const Numbers& numbers) {
    for (const auto& [name, value] : texts)
        chunk->setStringAttr(StringToken(name), StringToken(value), true);
    for (const auto& [name, value] : numbers)
        chunk->setNumberAttr(StringToken(name), value, true);
}

// Token ids are converted back to text so that the results compare as plain maps.
Texts textsOf(const Chunk* chunk) {
    Texts texts;
    for (const auto& [name, value] : *chunk->stringAttributes())
        texts[StringToken::textOf(name)] = StringToken::textOf(value);
    return texts;
}

Numbers numbersOf(const Chunk* chunk) {
    Numbers numbers;
    for (const auto& [name, value] : *chunk->numberAttributes())
        numbers[StringToken::textOf(name)] = value;
    return numbers;
}

// Target {a=1, b=2; n=3, z=0 absent}, source {b=x, c=y; m=5, n=7}.
TEST(SceneChunkAttributes, CopyAddAndAddMissing) {
    struct Case {
        const char* what;
        void (*operation)(Chunk*, const Chunk*);
        Texts texts;
        Numbers numbers;
    };
    // Copy replaces the whole set: a is gone, m is added and n becomes 7. Add lays the source over
    // the target and keeps a. Add missing keeps the target's b=2 and n=3 and only brings in c and
    // m.
    const Case cases[] = {
        {"copy", copyAttributes, {{"b", "x"}, {"c", "y"}}, {{"m", 5.0f}, {"n", 7.0f}}},
        {"add", addAttributes, {{"a", "1"}, {"b", "x"}, {"c", "y"}}, {{"m", 5.0f}, {"n", 7.0f}}},
        {"add missing", addMissingAttributes, {{"a", "1"}, {"b", "2"}, {"c", "y"}}, {{"m", 5.0f}, {"n", 3.0f}}},
    };
    for (const Case& c : cases) {
        for (const bool tokenized : {false, true}) {
            // The tokenized case uses a MatChunk and the other uses a FileChunk, so both setter
            // paths are covered.
            RefCount<Chunk> target = tokenized ? static_cast<Chunk*>(new MatChunk) : new FileChunk;
            RefCount<Chunk> source = tokenized ? static_cast<Chunk*>(new MatChunk) : new FileChunk;
            give(target.get(), {{"a", "1"}, {"b", "2"}}, {{"n", 3.0f}});
            give(source.get(), {{"b", "x"}, {"c", "y"}}, {{"m", 5.0f}, {"n", 7.0f}});
            const int before = target->changeCount();
            c.operation(target.get(), source.get());
            EXPECT_EQ(textsOf(target.get()), c.texts) << c.what << " " << tokenized;
            EXPECT_EQ(numbersOf(target.get()), c.numbers) << c.what << " " << tokenized;
            EXPECT_GT(target->changeCount(), before) << c.what << " counts its changes";
            // No operation may change its source.
            EXPECT_EQ(textsOf(source.get()), (Texts{{"b", "x"}, {"c", "y"}})) << c.what;
        }
    }
}

// The sets go through the target's own setters, so a material copied from
// another joins its group in the root's list.
TEST(SceneChunkAttributes, CopiedMaterialsRegroup) {
    RefCount<RootChunk> root(new RootChunk);
    auto* const first = new MatChunk;
    auto* const second = new MatChunk;
    root->addKid(first);
    root->addKid(second);
    give(first, {{"shader", "texture"}, {"blend", "mul"}}, {});
    give(second, {{"shader", "color"}}, {{"n", 1.0f}});
    // Different shaders keep the two materials in separate groups before the copy.
    EXPECT_EQ(root->materials().groups().size(), 2u);
    copyAttributes(second, first);
    EXPECT_EQ(first->tokenSet(), second->tokenSet());
    EXPECT_EQ(root->materials().groups().size(), 1u);
    // The first material has no numbers, so the copy removes second's n.
    EXPECT_TRUE(numbersOf(second).empty());
}

TEST(SceneChunkAttributes, VectorsAndColoursSetSuffixedNumbers) {
    NumberAttribTable table;
    // The preset pos_x of 9 must be overwritten by setVector3Attr with 3. The zero in pos_y must
    // still be stored.
    table.set(StringToken("pos_x").id(), 9.0f);
    setVector2Attr(table, "uv", 1.0f, 2.0f);
    setVector3Attr(table, "pos", 3.0f, 0.0f, 5.0f);
    setVector4Attr(table, "q", 6.0f, 7.0f, 8.0f, 9.0f);
    setColorAttr(table, "tint", 0.25f, 0.5f, 0.75f);
    const Numbers expected = {{"uv_x", 1.0f},   {"uv_y", 2.0f},     {"pos_x", 3.0f},     {"pos_y", 0.0f},
                              {"pos_z", 5.0f},  {"q_x", 6.0f},      {"q_y", 7.0f},       {"q_z", 8.0f},
                              {"q_w", 9.0f},    {"tint_red", 0.25f}, {"tint_green", 0.5f}, {"tint_blue", 0.75f}};
    Numbers got;
    for (const auto& [name, value] : table)
        got[StringToken::textOf(name)] = value;
    EXPECT_EQ(got, expected);
}

}  // namespace
