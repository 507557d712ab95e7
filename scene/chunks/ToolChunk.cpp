/*
 * Implements the tool chunk. Its payload is a tool name followed by var = value string pairs, and
 * nested tool chunks are its only typed kids. load reads the name and then reads pairs until the
 * chunk's bytes run out. save writes the name and then the pairs in the map's iteration order.
 * Nested tools are kept in their own list and reported after the generic kids.
 */
#include "scene/chunks/ToolChunk.h"

#include "scene/lum/LumIo.h"
#include "scene/base/MessageOutput.h"

namespace {
const int32_t s_kidTags[] = {ChunkTag::TOOL, 0};
}

ToolChunk::ToolChunk() = default;
ToolChunk::~ToolChunk() = default;

const int32_t* ToolChunk::kidTags() const { return s_kidTags; }

const char* ToolChunk::layoutHelp() const {
    return "tool name : string\n\nrepeat until end of chunk {\n    var   : string\n    value : string\n}";
}

const char* ToolChunk::descriptionHelp() const {
    return "Tool chunks keep editor settings (window positions, current editing mode and the like) in their "
           "attributes, and may also keep a list of var = value pairs of their own for tools that iterate over more "
           "specialised data instead of reading attributes by name.";
}

void ToolChunk::dump(MessageOutput& out) {
    out.print("Tool name: %s", m_toolName.c_str());
    // The blank separator line is printed only when there are variables to list.
    if (!m_variables.empty())
        out.print("");
    for (const auto& [name, value] : m_variables)
        out.print("%s = '%s'", name.c_str(), value.c_str());
}

void ToolChunk::load(Loader& loader) {
    readString(loader, m_toolName);
    std::string name;
    std::string value;
    // Pairs are read until no bytes remain; when a var name repeats, its last value wins.
    while (hasBytesLeft(loader)) {
        readString(loader, name);
        readString(loader, value);
        m_variables[name] = value;
    }
}

void ToolChunk::save(SmartSaver& saver) {
    writeString(saver, m_toolName);
    for (const auto& [name, value] : m_variables) {
        writeString(saver, name);
        writeString(saver, value);
    }
}

void ToolChunk::addKid(Chunk* kid) {
    // Nested tools are appended to their own list; every other kid goes to Chunk::addKid.
    if (auto* const tool = dynamic_cast<ToolChunk*>(kid)) {
        addTypedKid(this, kid, [&] { m_tools.append(tool); });
        return;
    }
    Chunk::addKid(kid);
}

void ToolChunk::removeKid(Chunk* kid) {
    // Removal mirrors addKid: tools are unlinked from the tool list, and any other kid is handled
    // by the generic code.
    if (auto* const tool = dynamic_cast<ToolChunk*>(kid)) {
        removeTypedKid(this, kid, [&] { m_tools.unlink(tool); });
        return;
    }
    Chunk::removeKid(kid);
}

void ToolChunk::getKids(ChunkVector& kids) const {
    Chunk::getKids(kids);
    m_tools.forEach([&](ToolChunk* tool) { kids.emplace_back(tool); });
}

// The only tag with a typed list is TOOL; any other tag gives null.
void* ToolChunk::kidList(int32_t tag) { return tag == ChunkTag::TOOL ? &m_tools : nullptr; }

void ToolChunk::setToolName(std::string name) {
    m_toolName = std::move(name);
    ++m_changeCount;
}

void ToolChunk::setVariable(const std::string& name, std::string value) {
    // An existing variable is overwritten; a new name adds a pair.
    m_variables[name] = std::move(value);
    ++m_changeCount;
}

void ToolChunk::clearVariables() {
    // The change count is bumped even when the map was already empty.
    m_variables.clear();
    ++m_changeCount;
}
