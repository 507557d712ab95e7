#pragma once

#include "scene/model/Chunk.h"

// Attributes read from a file, or the writer's stand-in for a chunk's tables.
class AttrChunk : public Chunk {
public:
    static constexpr int32_t chunkTag = ChunkTag::ATTR;

    AttrChunk();
    // Stands for another chunk's tables (the writer's temporary).
    AttrChunk(const StringAttribTable* strings, const NumberAttribTable* numbers);

    int32_t tag() const override { return chunkTag; }
    const char* layoutHelp() const override;
    const char* descriptionHelp() const override;
    void dump(MessageOutput& out) override;
    void load(Loader& loader) override;
    void save(SmartSaver& saver) override;
    const StringAttribTable* stringAttributes() const override { return m_strings; }
    const NumberAttribTable* numberAttributes() const override { return m_numbers; }

private:
    const StringAttribTable* m_strings;
    const NumberAttribTable* m_numbers;
};
