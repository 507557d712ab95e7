/*
 * Reads, writes and lists a chunk of named attributes, each stored as a name, a type byte and
 * either a string or a float, repeated until the chunk ends. load passes every entry through the
 * inherited setters, which write the chunk's own tables. The default constructor points m_strings
 * and m_numbers at those same tables, so save and dump see the loaded values. The two-pointer
 * constructor instead points at another chunk's tables, which lets save write them out in this
 * layout.
 */
#include "scene/model/AttrChunk.h"

#include "scene/lum/LumIo.h"
#include "scene/base/MessageOutput.h"

namespace {
// These are the type bytes of the stored layout; save writes them and load acts only on these two.
constexpr int8_t stringEntry = 1;
constexpr int8_t numberEntry = 2;
}  // namespace

AttrChunk::AttrChunk() : m_strings(&ownStringAttrs()), m_numbers(&ownNumberAttrs()) {}

AttrChunk::AttrChunk(const StringAttribTable* strings, const NumberAttribTable* numbers)
    : m_strings(strings), m_numbers(numbers) {}

const char* AttrChunk::layoutHelp() const {
    return "repeat until end of chunk {\n    name  : string          // attribute name\n    type  : byte            "
           "// 1=string, 2=float\n    value : string | float  // attribute value\n}";
}

const char* AttrChunk::descriptionHelp() const {
    return "Attributes replace a huge number of different chunk types from the original OVM format, such as names, "
           "wrapping, backface culling, texture blend modes, hidden or selected status, etc.";
}

void AttrChunk::load(Loader& loader) {
    std::string name;
    std::string value;
    while (hasBytesLeft(loader)) {
        readString(loader, name);
        const int8_t type = readSignedByte(loader);
        if (type == stringEntry) {
            readString(loader, value);
            // The setters drop any entry whose value is the empty token or 0.0, so such entries do
            // not survive a load, and passing true counts each set as a change.
            setStringAttr(StringToken(name), StringToken(value), true);
        } else if (type == numberEntry) {
            setNumberAttr(StringToken(name), readFloat(loader), true);
        }
    }
}

void AttrChunk::save(SmartSaver& saver) {
    // Strings are written first and then numbers, each in table order, which is ascending token
    // id.
    for (const auto& [name, value] : *m_strings) {
        writeString(saver, StringToken::textOf(name));
        writeByte(saver, stringEntry);
        writeString(saver, StringToken::textOf(value));
    }
    for (const auto& [name, value] : *m_numbers) {
        writeString(saver, StringToken::textOf(name));
        writeByte(saver, numberEntry);
        writeFloat(saver, value);
    }
}

void AttrChunk::dump(MessageOutput& out) {
    // Listing order differs from saved order: each group is sorted by name without regard to case,
    // and a blank line is printed only when both groups are non-empty.
    const auto strings = m_strings->sortedByName();
    const auto numbers = m_numbers->sortedByName();
    for (const auto& [name, value] : strings)
        out.print("%s = '%s'", StringToken::textOf(name).c_str(), StringToken::textOf(value).c_str());
    if (!strings.empty() && !numbers.empty())
        out.print("");
    for (const auto& [name, value] : numbers)
        out.print("%s = %#f", StringToken::textOf(name).c_str(), static_cast<double>(value));
}
