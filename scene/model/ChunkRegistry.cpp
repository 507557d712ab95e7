/*
 * Keeps one process-wide map from chunk tag to factory function and builds chunks from it. The map
 * is created lazily by registry(), which fills it with the built-in chunk classes as part of
 * creating it. Because of that, registerChunkType, createChunk and the iteration helpers all find
 * the built-ins whichever of them runs first, even from other static initialisers. A tag with no
 * factory still yields a chunk: an UnknownChunk that carries the tag.
 */
#include "scene/model/ChunkRegistry.h"

#include "scene/chunks/AnimChunk.h"
#include "scene/model/AttrChunk.h"
#include "scene/chunks/EdgeChunk.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/FileChunk.h"
#include "scene/chunks/GarbChunk.h"
#include "scene/model/IdChunk.h"
#include "scene/chunks/LogChunk.h"
#include "scene/chunks/MatChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/model/RootChunk.h"
#include "scene/chunks/TBoxChunk.h"
#include "scene/chunks/TexChunk.h"
#include "scene/chunks/ToolChunk.h"
#include "scene/model/UnknownChunk.h"
#include "scene/chunks/VertChunk.h"

namespace {

ChunkTypeMap& registry();

void registerBuiltins(ChunkTypeMap& map) {
    // Plain assignment, so adding a tag that is already present replaces its factory.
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
    // The lambda runs once, on the first call (C++11 makes this initialisation thread-safe), and
    // the built-ins are added inside it, so no caller ever sees an empty map.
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

// This also overrides a built-in entry, and createChunk then uses the new factory for that tag.
void registerChunkType(int32_t tag, ChunkFactory factory) { registry()[tag] = factory; }

Chunk* createChunk(int32_t tag) {
    const ChunkTypeMap& map = registry();
    const auto found = map.find(tag);
    if (found != map.end())
        return found->second();
    // Unregistered tags still produce a chunk that keeps the tag.
    return new UnknownChunk(tag);
}

ChunkTypeMap::const_iterator chunkTypesBegin() { return registry().cbegin(); }

ChunkTypeMap::const_iterator chunkTypesEnd() { return registry().cend(); }
