/*
 * Declares the chunk used for unregistered tags: it reports the tag it was built with and carries
 * its data bytes opaquely, with empty help texts.
 */
#pragma once

#include "scene/model/Chunk.h"

#include <vector>

// A chunk of a tag nobody registered; keeps its data bytes unchanged.
class UnknownChunk : public Chunk {
public:
    explicit UnknownChunk(int32_t tag) : m_tag(tag) {}

    int32_t tag() const override { return m_tag; }
    const char* layoutHelp() const override { return ""; }
    const char* descriptionHelp() const override { return ""; }
    void dump(MessageOutput& out) override;
    void load(Loader& loader) override;
    void save(SmartSaver& saver) override;

    const std::vector<uint8_t>& data() const { return m_data; }
    // Replacing the data counts as a change.
    void setData(std::vector<uint8_t> data);

private:
    int32_t m_tag;
    std::vector<uint8_t> m_data;
};
