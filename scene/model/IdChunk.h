#pragma once

#include "scene/model/Chunk.h"
#include "scene/model/ChunkPool.h"

#include <string>

// Identity of a chunk that survives saving: "%d.%d" of time and counter.
class IdChunk : public Chunk {
public:
    static constexpr int32_t chunkTag = ChunkTag::ID;

    static void* operator new(std::size_t size) { return allocatePooled<IdChunk>(size); }
    static void operator delete(void* block, std::size_t size) { freePooled<IdChunk>(block, size); }
    int32_t tag() const override { return chunkTag; }
    const char* layoutHelp() const override;
    const char* descriptionHelp() const override;
    void dump(MessageOutput& out) override;
    void load(Loader& loader) override;
    void save(SmartSaver& saver) override;
    void forEachKid(KidVisitor visit) const override { forEachGenericKid(visit); }

    // The id, generated first when empty.
    const std::string& idText();
    const std::string& heldText() const { return m_id; }
    void setIdText(std::string id);

private:
    std::string m_id;
};
