/*
 * Tests ExpressionCondition, which parses attribute filters such as 'type=TEX && !hidden', prints
 * them in a bracketed form and checks them against StringAttribTable chunks. Each case parses in a
 * fresh Session, compares toString, and then evaluates against six fixed chunks. A failed parse
 * must leave empty text and reject everything. Other tests cover copies sharing a parsed tree,
 * tokenizer errors reported through the owning Malvor, very deep input, and the wildcardMatch
 * helper.
 */
#include "MalvorTestSupport.h"

#include "malvor/ExpressionCondition.h"

#include <gtest/gtest.h>

namespace {

using malvortest::Session;

// Names and values are stored as StringToken ids, in the same form the condition compares against.
StringAttribTable attributes(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    StringAttribTable table;
    for (const auto& [name, value] : pairs)
        table.set(StringToken(name).id(), StringToken(value).id());
    return table;
}

struct Case {
    const char* expression;
    const char* text;  // printed form, null when the parse fails
    std::vector<bool> accepted;  // per chunk below
};

// A bare attribute holds when the chunk has it at all, and != holds when the attribute is missing.
// & binds looser than |, so 'name & type | hidden' prints as name AND (type OR hidden). A quoted
// single value loses its quotes, while one inside a list keeps them. Text after a complete
// expression, as in 'name )' and 'a b', is dropped.
TEST(MalvorConditions, ParsePrintAndEvaluate) {
    const StringAttribTable chunks[] = {
        attributes({{"type", "TEX"}}),
        attributes({{"type", "TEXT"}, {"hidden", "true"}}),
        attributes({{"name", "a"}}),
        attributes({{"name", "floor2"}, {"type", "NODE"}}),
        attributes({}),
        attributes({{"name", "\"q\""}}),
    };
    const Case cases[] = {
        {"type=TEX", "(type EQUALS [TEX ])", {true, false, false, false, false, false}},
        {"type==TEX*", "(type EQUALS [TEX* ])", {true, true, false, false, false, false}},
        {"name!=[a, b]", "(name NOTEQUALS [a b ])", {true, true, false, true, true, true}},
        {"name=[]", "(name EQUALS [])", {false, false, false, false, false, false}},
        {"name!=[]", "(name NOTEQUALS [])", {true, true, true, true, true, true}},
        {"hidden", "(hidden)", {false, true, false, false, false, false}},
        {"!hidden", "(NOT (hidden))", {true, false, true, true, true, true}},
        {"name=[floor?, a] && type = NODE", "((name EQUALS [floor? a ]) AND (type EQUALS [NODE ]))",
         {false, false, false, true, false, false}},
        {"name & type | hidden", "((name) AND ((type) OR (hidden)))",
         {false, false, false, true, false, false}},
        {"(name | type) & !hidden", "( ( ((name) OR (type)) )  AND (NOT (hidden)))",
         {true, false, true, true, false, true}},
        {"name=\"q\"", "(name EQUALS [q ])", {false, false, false, false, false, false}},
        {"name=[\"q\"]", "(name EQUALS [\"q\" ])", {false, false, false, false, false, true}},
        {"name )", "(name)", {false, false, true, true, false, true}},
        {"a b", "(a)", {false, false, false, false, false, false}},
        {"", nullptr, {}},
        {"()", nullptr, {}},
        {"name =", nullptr, {}},
        {"(name", nullptr, {}},
        {"name=[a", nullptr, {}},
        {"& a", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        Session session;
        ExpressionCondition condition(session.malvor);
        ASSERT_EQ(condition.parse(c.expression), c.text != nullptr);
        // A failed parse leaves no tree, so the printed form is empty and chunk 0 is rejected.
        if (!c.text) {
            EXPECT_EQ(condition.toString(), "");
            EXPECT_FALSE(condition.accepts(chunks[0]));
            continue;
        }
        EXPECT_EQ(condition.toString(), c.text);
        for (size_t index = 0; index < c.accepted.size(); ++index)
            EXPECT_EQ(condition.accepts(chunks[index]), c.accepted[index]) << index;
    }
}

// The copy still evaluates after its original is destroyed. A failed parse on an assigned object
// leaves the copy it came from unchanged.
TEST(MalvorConditions, CopiesShareTheTreeAndOutliveTheOriginal) {
    Session session;
    auto first = std::make_unique<ExpressionCondition>(session.malvor);
    ASSERT_TRUE(first->parse("type=TEX"));
    const ExpressionCondition copy(*first);
    first.reset();
    EXPECT_TRUE(copy.accepts(attributes({{"type", "TEX"}})));
    ExpressionCondition assigned(session.malvor);
    assigned = copy;
    EXPECT_EQ(assigned.toString(), "(type EQUALS [TEX ])");
    EXPECT_FALSE(assigned.parse("("));
    EXPECT_TRUE(copy.accepts(attributes({{"type", "TEX"}})));
}

// The quote error is printed through the owning Malvor with the error prefix. Its flag is cleared
// by hand before the depth checks. 100000 nested brackets, negations or ANDs must fail rather than
// exhaust the stack, while a 1000-term OR chain parses and accepts a chunk that has only b.
TEST(MalvorConditions, TokeniserErrorsReachTheOwnerAndDeepInputFails) {
    Session session;
    ExpressionCondition condition(session.malvor);
    EXPECT_FALSE(condition.parse("name='open"));
    EXPECT_TRUE(session.shows("<ARMAGEDDON>\tExpressionCondition: unterminated quote\n"));
    EXPECT_FALSE(condition.parse("a"));  // the error flag still stands
    session.malvor.errorFlag = false;
    EXPECT_FALSE(condition.parse(std::string(100000, '(') + "a"));
    EXPECT_FALSE(condition.parse(std::string(100000, '!') + "a"));
    std::string chain = "a";
    for (int index = 0; index < 100000; ++index)
        chain += " & a";
    EXPECT_FALSE(condition.parse(chain));
    std::string shortChain = "a";
    for (int index = 0; index < 1000; ++index)
        shortChain += " | b";
    EXPECT_TRUE(condition.parse(shortChain));
    EXPECT_TRUE(condition.accepts(attributes({{"b", "1"}})));
}

// Patterns must cover the whole text. '*' matches any run including none, '?' matches exactly one
// character, and matching is case sensitive. So 'a*b' fails on 'aXbY' because Y follows the last
// b, and '*ab' matches 'aab' only when the star takes the first a.
TEST(MalvorConditions, WildcardsMatchTheWholeText) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"*", "", true},        {"*", "abc", true},     {"a*", "abc", true},
        {"*c", "abc", true},    {"a?c", "abc", true},   {"a?c", "ac", false},
        {"a*b*c", "aXbYbZc", true}, {"a*b", "aXbY", false}, {"abc", "ABC", false},
        {"a**", "a", true},     {"?", "", false},       {"*ab", "aab", true},
    };
    for (const auto& [pattern, text, expected] : cases)
        EXPECT_EQ(wildcardMatch(pattern, text), expected) << pattern << " " << text;
}

}  // namespace
