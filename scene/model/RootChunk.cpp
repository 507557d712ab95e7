/*
 * Implements the root chunk, which keeps files and tools in intrusive lists, nodes, materials and
 * textures in grouped lists, and single log and ID slots. Generic chunk calls such as add, remove,
 * enumerate and kidList are answered by dispatching on the kid's tag or class to those containers,
 * with anything unmatched handed to the base Chunk. It also walks nested tools by name, creates
 * its log on first use, and forwards tessellation-relevant attribute changes to its nodes. During
 * resolve it keeps temporary ID indexes of materials and textures so lookups made then avoid
 * linear scans.
 */
#include "scene/model/RootChunk.h"

#include "scene/chunks/NodeChunk.h"
#include "scene/mesh/TessFactory.h"
#include "scene/model/IdSlot.h"
#include "scene/model/KidPlacement.h"

#include "scene/chunks/FileChunk.h"
#include "scene/chunks/LogChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/base/MessageOutput.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/chunks/ToolChunk.h"

#include "Core/Printf.h"

#include <cstdarg>

namespace {
// Ends with a 0 sentinel; the order matches the places tried in addKid and the cases in kidList.
const int32_t s_kidTags[] = {ChunkTag::FILE, ChunkTag::NODE, ChunkTag::MAT, ChunkTag::TEX,
                             ChunkTag::TOOL, ChunkTag::LOG,  ChunkTag::ID,  0};
}

RootChunk::RootChunk() = default;
RootChunk::~RootChunk() = default;

const int32_t* RootChunk::kidTags() const { return s_kidTags; }

const char* RootChunk::descriptionHelp() const {
    return "Root chunks have no data of their own, but there should be one of these at the very top of every LUM "
           "file. Its main purpose is to contain an attributes chunk holding global information about the file.";
}

void RootChunk::dump(MessageOutput& out) {
    out.print("File revision: %d", m_revision);
    out.print("Filename: %s", m_filename.c_str());
}

void RootChunk::load(Loader&) {}

void RootChunk::save(SmartSaver&) {}

// The ID kid's text is requested before the base pre-save pass runs over the tree.
void RootChunk::preSave(RootChunk* root) {
    if (IdChunk* const id = obtainIdKid(this, m_id))
        id->idText();
    Chunk::preSave(root);
}

// Places are tried in this order and the first whose kid class shares the kid's tag takes it; a
// second LOG or ID replaces the slot's occupant. A null kid, an unlisted tag or a failed cast goes
// to the generic Chunk storage.
void RootChunk::addKid(Chunk* kid) {
    if (!placeKidByTag(this, kid, m_files, m_nodes, m_materials, m_textures, m_tools, m_log, m_id))
        Chunk::addKid(kid);
}

// Removal dispatches by class, not tag; grouped lists are only touched when the chunk's ownerList
// is this root's list, otherwise it falls through to the generic removal. Slots match by identity.
void RootChunk::removeKid(Chunk* kid) {
    if (!kid)
        return;
    if (auto* const file = dynamic_cast<FileChunk*>(kid))
        return removeTypedKid(this, kid, [&] { m_files.unlink(file); });
    if (auto* const node = dynamic_cast<NodeChunk*>(kid); node && node->ownerList == &m_nodes)
        return removeTypedKid(this, kid, [&] { m_nodes.remove(node); });
    if (auto* const material = dynamic_cast<MatChunk*>(kid); material && material->ownerList == &m_materials)
        return removeTypedKid(this, kid, [&] { m_materials.remove(material); });
    if (auto* const texture = dynamic_cast<TexChunk*>(kid); texture && texture->ownerList == &m_textures)
        return removeTypedKid(this, kid, [&] { m_textures.remove(texture); });
    if (auto* const tool = dynamic_cast<ToolChunk*>(kid))
        return removeTypedKid(this, kid, [&] { m_tools.unlink(tool); });
    if (kid == m_log.get())
        return m_log.remove(this);
    if (kid == m_id.get())
        return m_id.remove(this);
    Chunk::removeKid(kid);
}

// Generic kids come first, then the typed containers in kidTags order; grouped lists contribute
// only their main list. forEachKid below keeps the same order.
void RootChunk::getKids(ChunkVector& kids) const {
    Chunk::getKids(kids);
    m_files.forEach([&](FileChunk* file) { kids.emplace_back(file); });
    m_nodes.main().forEach([&](NodeChunk* node) { kids.emplace_back(node); });
    m_materials.main().forEach([&](MatChunk* material) { kids.emplace_back(material); });
    m_textures.main().forEach([&](TexChunk* texture) { kids.emplace_back(texture); });
    m_tools.forEach([&](ToolChunk* tool) { kids.emplace_back(tool); });
    m_log.appendTo(kids);
    m_id.appendTo(kids);
}

void RootChunk::forEachKid(KidVisitor visit) const {
    forEachGenericKid(visit);
    m_files.forEach([&](FileChunk* file) { visit(file); });
    m_nodes.main().forEach([&](NodeChunk* node) { visit(node); });
    m_materials.main().forEach([&](MatChunk* material) { visit(material); });
    m_textures.main().forEach([&](TexChunk* texture) { visit(texture); });
    m_tools.forEach([&](ToolChunk* tool) { visit(tool); });
    if (LogChunk* const log = m_log.get())
        visit(log);
    if (IdChunk* const id = m_id.get())
        visit(id);
}

// Callers such as forEachKid in KidWalk cast this back through KidForm<RootChunk, T>, so each case
// must return exactly the container type declared there.
void* RootChunk::kidList(int32_t tag) {
    switch (tag) {
    case ChunkTag::FILE: return &m_files;
    case ChunkTag::NODE: return &m_nodes;
    case ChunkTag::MAT: return &m_materials;
    case ChunkTag::TEX: return &m_textures;
    case ChunkTag::TOOL: return &m_tools;
    case ChunkTag::LOG: return &m_log;
    case ChunkTag::ID: return &m_id;
    default: return nullptr;
    }
}

void RootChunk::setRevision(int32_t revision) {
    // Each setter bumps m_changeCount after storing its value.
    m_revision = revision;
    ++m_changeCount;
}

void RootChunk::setFilename(std::string filename) {
    m_filename = std::move(filename);
    ++m_changeCount;
}

// Creates the log on first use; if newChunk yields null, this returns null and log() drops the
// message.
LogChunk* RootChunk::logKid() {
    if (!m_log) {
        if (LogChunk* const created = newChunk<LogChunk>())
            m_log.set(this, created);
    }
    return m_log.get();
}

void RootChunk::log(const char* format, ...) {
    char message[logMessageSize];
    va_list arguments;
    va_start(arguments, format);
    // The message is formatted before the log kid is fetched, so formatting happens even when no
    // log can be created.
    Core::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    if (LogChunk* const entries = logKid())
        entries->addEntry(message);
}

// Follows the path one name per level, taking the first tool with a matching name, starting at the
// root's tools and then descending into the tools of each tool found. With create, a missing level
// is made and added through its parent's addKid; e.g. {"a","b"} with only a present makes b under
// a. Returns null for an empty path, a miss without create, or a failed creation.
ToolChunk* RootChunk::findTool(const std::vector<std::string>& path, bool create) {
    if (path.empty())
        return nullptr;
    Chunk* parent = this;
    const KidList<ToolChunk>* list = &m_tools;
    ToolChunk* current = nullptr;
    for (const std::string& name : path) {
        current = nullptr;
        for (ToolChunk* tool = list->first(); tool; tool = KidList<ToolChunk>::nextOf(tool)) {
            if (tool->toolName() == name) {
                current = tool;
                break;
            }
        }
        if (!current) {
            if (!create)
                return nullptr;
            current = newChunk<ToolChunk>();
            if (!current)
                return nullptr;
            current->setToolName(name);
            parent->addKid(current);
        }
        parent = current;
        list = &current->tools();
    }
    return current;
}

void RootChunk::setStringAttr(StringToken name, StringToken value, bool bump) {
    Chunk::setStringAttr(name, value, bump);
    // Only attributes that tessStringFlags maps to nonzero flags for a root reach the nodes;
    // others just update the root.
    if (const int32_t flags = tessStringFlags(ChunkTag::ROOT, name))
        for (NodeChunk* node = m_nodes.first(); node; node = KidList<NodeChunk>::nextOf(node))
            node->passFlags(flags);
}

void RootChunk::setNumberAttr(StringToken name, float value, bool bump) {
    Chunk::setNumberAttr(name, value, bump);
    if (const int32_t flags = tessNumberFlags(ChunkTag::ROOT, name))
        for (NodeChunk* node = m_nodes.first(); node; node = KidList<NodeChunk>::nextOf(node))
            node->passFlags(flags);
}

void RootChunk::resolve(RootChunk* root) {
    // The indexes live only while the base resolve runs: m_indexed routes the find methods to
    // them, and outside resolve those methods scan the main lists with findKidById instead.
    m_materialIndex.build(m_materials.main());
    m_textureIndex.build(m_textures.main());
    m_indexed = true;
    Chunk::resolve(root);
    m_indexed = false;
    m_materialIndex.clear();
    m_textureIndex.clear();
}

MatChunk* RootChunk::findMaterialById(std::string_view id) {
    if (!m_indexed)
        return findKidById(m_materials.main(), id);
    return m_materialIndex.find(id);
}

TexChunk* RootChunk::findTextureById(std::string_view id) {
    if (!m_indexed)
        return findKidById(m_textures.main(), id);
    return m_textureIndex.find(id);
}
