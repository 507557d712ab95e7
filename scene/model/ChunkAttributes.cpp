/*
 * Copies, merges and fills in attributes between chunks. It reads snapshot copies of the pair
 * lists and writes each change through the target's setStringAttr or setNumberAttr with counting
 * turned on. Those setters remove an entry when given an empty string or 0.0, and copyAttributes
 * uses that to clear the target first. The vector helpers instead write straight into a table
 * under suffixed names and bypass the setters.
 */
#include "scene/model/ChunkAttributes.h"

#include "scene/model/Chunk.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// Copies, since each set may replace the table being read.
std::vector<StringAttribTable::Pair> stringPairs(const Chunk* chunk) {
    const StringAttribTable* const table = chunk->stringAttributes();
    // A null table reads as no pairs, which covers overrides of stringAttributes.
    return table ? table->pairs() : std::vector<StringAttribTable::Pair>{};
}

std::vector<NumberAttribTable::Pair> numberPairs(const Chunk* chunk) {
    const NumberAttribTable* const table = chunk->numberAttributes();
    return table ? table->pairs() : std::vector<NumberAttribTable::Pair>{};
}

// Rebuilds a token from a stored id so it can be passed to the setters.
StringToken token(int32_t id) { return StringToken::fromId(id); }

void setSuffixed(NumberAttribTable& table, std::string_view name,
                 std::initializer_list<std::pair<const char*, float>> parts) {
    for (const auto& [suffix, value] : parts)
        table.set(StringToken(std::string(name) + suffix).id(), value);
}

}  // namespace

void copyAttributes(Chunk* target, const Chunk* source) {
    // When target == source the function returns early, because clearing the target first would
    // erase the very attributes about to be copied.
    if (!target || !source || target == source)
        return;
    // With a target holding a and b and a source holding b, a and b are first removed and then b
    // is set from the source, and each step is counted.
    for (const auto& [name, value] : stringPairs(target))
        target->setStringAttr(token(name), StringToken(), true);
    for (const auto& [name, value] : stringPairs(source))
        target->setStringAttr(token(name), token(value), true);
    for (const auto& [name, value] : numberPairs(target))
        target->setNumberAttr(token(name), 0.0f, true);
    for (const auto& [name, value] : numberPairs(source))
        target->setNumberAttr(token(name), value, true);
}

void addAttributes(Chunk* target, const Chunk* source) {
    if (!target || !source || target == source)
        return;
    for (const auto& [name, value] : stringPairs(source))
        target->setStringAttr(token(name), token(value), true);
    for (const auto& [name, value] : numberPairs(source))
        target->setNumberAttr(token(name), value, true);
}

void addMissingAttributes(Chunk* target, const Chunk* source) {
    if (!target || !source || target == source)
        return;
    // An empty token and an absent name both read as empty, so either one counts as missing.
    for (const auto& [name, value] : stringPairs(source))
        if (target->getStringAttr(token(name)).empty())
            target->setStringAttr(token(name), token(value), true);
    for (const auto& [name, value] : numberPairs(source))
        if (target->getNumberAttr(token(name)) == 0.0f)
            target->setNumberAttr(token(name), value, true);
}

void setVector2Attr(NumberAttribTable& table, std::string_view name, float x, float y) {
    setSuffixed(table, name, {{"_x", x}, {"_y", y}});
}

void setVector3Attr(NumberAttribTable& table, std::string_view name, float x, float y, float z) {
    setSuffixed(table, name, {{"_x", x}, {"_y", y}, {"_z", z}});
}

void setVector4Attr(NumberAttribTable& table, std::string_view name, float x, float y, float z, float w) {
    setSuffixed(table, name, {{"_x", x}, {"_y", y}, {"_z", z}, {"_w", w}});
}

void setColorAttr(NumberAttribTable& table, std::string_view name, float red, float green, float blue) {
    setSuffixed(table, name, {{"_red", red}, {"_green", green}, {"_blue", blue}});
}
