/*
 * Maps 32-bit chunk tags to factory functions and builds chunks from tags. The map is created on
 * first use inside registry(), filled with the fifteen built-in types, and kept for the whole
 * process. s_registered forces that first use during static initialization. registerChunkType adds
 * or replaces entries, createChunk looks a tag up and falls back to an UnknownChunk that keeps the
 * tag, and the begin/end pair exposes the map for iteration.
 */
#include "scene/ChunkRegistry.h"

#include "scene/AnimChunk.h"
#include "scene/AttrChunk.h"
#include "scene/EdgeChunk.h"
#include "scene/FaceChunk.h"
#include "scene/FileChunk.h"
#include "scene/GarbChunk.h"
#include "scene/IdChunk.h"
#include "scene/LogChunk.h"
#include "scene/MatChunk.h"
#include "scene/NodeChunk.h"
#include "scene/RootChunk.h"
#include "scene/TBoxChunk.h"
#include "scene/TexChunk.h"
#include "scene/ToolChunk.h"
#include "scene/UnknownChunk.h"
#include "scene/VertChunk.h"

namespace {

ChunkTypeMap& registry();

void registerBuiltins(ChunkTypeMap& map) {
    // Uses assignment rather than insert, so a repeated tag keeps the last factory given.
    auto add = [&map](int32_t tag, ChunkFactory factory) { map[tag] = factory; };
    add(ChunkTag::ANIM, &chunkFactoryOf<AnimChunk>);
    add(ChunkTag::ATTR, &chunkFactoryOf<AttrChunk>);
    add(ChunkTag::EDGE, &chunkFactoryOf<EdgeChunk>);
    add(ChunkTag::FACE, &chunkFactoryOf<FaceChunk>);
    add(ChunkTag::FILE, &chunkFactoryOf<FileChunk>);
    add(ChunkTag::GARB, &chunkFactoryOf<GarbChunk>);
    add(ChunkTag::ID, &chunkFactoryOf<IdChunk>);
    add(ChunkTag::LOG, &chunkFactoryOf<LogChunk>);
    add(ChunkTag::MAT, &chunkFactoryOf<MatChunk>);
    add(ChunkTag::NODE, &chunkFactoryOf<NodeChunk>);
    add(ChunkTag::ROOT, &chunkFactoryOf<RootChunk>);
    add(ChunkTag::TBOX, &chunkFactoryOf<TBoxChunk>);
    add(ChunkTag::TEX, &chunkFactoryOf<TexChunk>);
    add(ChunkTag::TOOL, &chunkFactoryOf<ToolChunk>);
    add(ChunkTag::VERT, &chunkFactoryOf<VertChunk>);
}

ChunkTypeMap& registry() {
    // A function-local static is initialized once, so the built-ins are registered once however
    // many callers get here first.
    static ChunkTypeMap* const map = [] {
        auto* const created = new ChunkTypeMap;  // lives for the process
        registerBuiltins(*created);
        return created;
    }();
    return *map;
}

// Fills the registry before the entry point runs.
const bool s_registered = (registry(), true);

}  // namespace

// Also replaces a built-in factory when given one of the built-in tags.
void registerChunkType(int32_t tag, ChunkFactory factory) { registry()[tag] = factory; }

Chunk* createChunk(int32_t tag) {
    const ChunkTypeMap& map = registry();
    const auto found = map.find(tag);
    if (found != map.end())
        return found->second();
    // An unregistered tag still yields a chunk, built with new and carrying the tag.
    return new UnknownChunk(tag);
}

ChunkTypeMap::const_iterator chunkTypesBegin() { return registry().cbegin(); }

ChunkTypeMap::const_iterator chunkTypesEnd() { return registry().cend(); }
