/*
 * Implements the DumpLUM command, which prints a LUM file's chunk tree as indented text through
 * the owner's message output and then runs the command's statement block. execute starts at the
 * root and dumpChunk recurses. For each chunk it checks the "hidden" attribute and the "chunks"
 * and "recurse" lists, prints a header with the child count, prints the chunk's own data when
 * shown, adds optional face or GARB tessellation, emits a temporary ATTR chunk for the attributes,
 * then dumps the children and closes with "}". The firstInBlock flag passed down the calls puts a
 * blank line between printed siblings but not before the first one in a block.
 */
#include "malvor/witness/dump/DumpLUMWitness.h"

#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/model/RootChunk.h"
#include "scene/mesh/TessCache.h"
#include "scene/model/AttrChunk.h"
#include "scene/model/ChunkTag.h"

#include <algorithm>

namespace {

// True when the chunk has at least one string or number attribute; either table may be absent.
bool hasAttributes(const Chunk& chunk) {
    const StringAttribTable* const strings = chunk.stringAttributes();
    const NumberAttribTable* const numbers = chunk.numberAttributes();
    return (strings && strings->size() > 0) || (numbers && numbers->size() > 0);
}

}  // namespace

DumpLUMWitness::DumpLUMWitness(Malvor& owner) : Witness(owner) {
    addParameter(m_lum);
    addParameter(m_chunks);
    addParameter(m_recurse);
    addParameter(m_tess);
    addParameter(m_tessTangents);
    addParameter(m_tessTopology);
}

WitnessInfo DumpLUMWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "DumpLUM", "Prints out the contents of a LUM file in text format", "lum", generalAuthor,
                       "", false, false, createWitness<DumpLUMWitness>);
}

void DumpLUMWitness::execute(StatementList* block) {
    SectionScope scope(owner.messageOutput, StringToken("DumpLUM"));
    RootChunk* const root = m_lum.root();
    if (!root) {
        error("the LUM file is empty: there is nothing to dump");
        return;
    }
    {
        // The tree goes out under a nested section with an empty name; the block runs only after
        // that section closes and only if no error was raised.
        SectionScope plain(owner.messageOutput, StringToken(""));
        dumpChunk(*root, true);
    }
    if (!owner.errorFlag)
        runBlock(block);
}

// Linear search for an entry whose text equals name exactly.
bool DumpLUMWitness::listed(const stringListVariable& list, const std::string& name) const {
    return std::any_of(list.begin(), list.end(), [&](const stringVariable& entry) { return entry.value == name; });
}

// Passes the text as a "%s" argument so percent signs in it print literally.
void DumpLUMWitness::line(const char* text) { owner.messageOutput->print("%s", text); }

// Returns whether anything was printed, so the caller knows whether the next sibling is still the
// first in its block. A chunk with a non-empty "hidden" attribute is skipped with its whole
// subtree.
bool DumpLUMWitness::dumpChunk(Chunk& chunk, bool firstInBlock) {
    if (chunk.getStringAttr(StringToken("hidden")).id() != 0)
        return false;
    const std::string tagName = chunkTagName(chunk.tag());
    // An empty "chunks" list shows every type. ROOT is always walked, so its children are reached
    // even when ROOT is not listed. A chunk that is walked but not shown prints its header and
    // children but not its own data.
    const bool shown = m_chunks.size() == 0 || listed(m_chunks, tagName);
    const bool walked = tagName == "ROOT" || listed(m_recurse, tagName);
    if (!shown && !walked)
        return false;

    ChunkVector kids;
    chunk.getKids(kids);
    const bool withAttributes = hasAttributes(chunk) && chunk.tag() != ChunkTag::ATTR;
    MessageOutput& out = *owner.messageOutput;

    if (!firstInBlock)
        line("");
    // The header's child count includes the temporary attribute chunk: two children plus
    // attributes gives 3.
    chunk.dumpHeader(out, static_cast<int32_t>(kids.size()) + (withAttributes ? 1 : 0), 0);
    out.indent();
    bool innerFirst = true;

    if (shown) {
        innerFirst = false;
        // If dump wrote no message the count is unchanged, and a placeholder line is printed
        // instead.
        const int32_t before = out.messageCount();
        chunk.dump(out);
        if (out.messageCount() == before)
            line("(no chunk data)");
    }
    if ((m_tess.value || m_tessTopology.value) && chunk.tag() == ChunkTag::FACE) {
        innerFirst = false;
        dumpFaceTessellation(chunk, shown);
    }
    // dumpGarbTessellation decides for itself whether anything applies and reports whether it
    // printed.
    if (dumpGarbTessellation(chunk, shown))
        innerFirst = false;
    if (withAttributes) {
        // Attributes go through the same recursion as a temporary ATTR chunk, so they are filtered
        // and formatted like any other chunk.
        AttrChunk attributes(chunk.stringAttributes(), chunk.numberAttributes());
        if (dumpChunk(attributes, innerFirst))
            innerFirst = false;
    }
    for (Chunk* const kid : kids) {
        if (kid && dumpChunk(*kid, innerFirst))
            innerFirst = false;
    }
    out.unindent();
    line("}");
    return true;
}

// Called only for FACE chunks, which the cast relies on. The blank line separates this block from
// chunk data printed just before.
void DumpLUMWitness::dumpFaceTessellation(Chunk& chunk, bool shown) {
    MessageOutput& out = *owner.messageOutput;
    TessCache& cache = static_cast<FaceChunk&>(chunk).tessCache();
    if (shown)
        line("");
    line("tesselation {");
    out.indent();
    if (m_tess.value)
        cache.dump(out);
    if (m_tessTopology.value) {
        if (m_tess.value)
            line("");
        line("topology {");
        out.indent();
        // The topology is built on demand the first time it is asked for.
        if (!cache.topology)
            cache.buildTopology();
        cache.topology->dump(out);
        out.unindent();
        line("}");
    }
    out.unindent();
    line("}");
}

// The "tess_tangents" level reads 0 as none, 1 only when the GARB already has a current mapping, 2
// always, and 3 as 2 with face tangents as well. Nothing is printed, and false is returned, for a
// non-GARB chunk, one without channels, or when tess is off and no tangents apply (for example
// level 1 without a mapping).
bool DumpLUMWitness::dumpGarbTessellation(Chunk& chunk, bool shown) {
    const int level = m_tessTangents.value;
    if (!(m_tess.value || level != 0) || chunk.tag() != ChunkTag::GARB)
        return false;
    auto& garb = static_cast<GarbChunk&>(chunk);
    if (garb.channels().entries().empty())
        return false;
    const bool tangents = level != 0 && (level > 1 || garb.hasCurrentMapping());
    if (!m_tess.value && !tangents)
        return false;

    MessageOutput& out = *owner.messageOutput;
    if (shown)
        line("");
    line("tesselation {");
    out.indent();
    if (m_tess.value)
        garb.dumpChannels(out);
    if (tangents) {
        if (m_tess.value)
            line("");
        line("tangent space {");
        out.indent();
        // The two flags come from the level: above 1 and above 2.
        garb.dumpMapping(out, level > 1, level > 2);
        out.unindent();
        line("}");
    }
    out.unindent();
    line("}");
    return true;
}
