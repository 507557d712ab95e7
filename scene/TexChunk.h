/*
 * Declares the chunk that names one texture file. It holds the filename string and a single
 * optional IdChunk kid slot, plus the load, save, dump and kid-management overrides that tie it
 * into the chunk tree.
 */
#pragma once

#include "scene/KidList.h"
#include "scene/KidSlot.h"
#include "scene/TokenizedChunk.h"

#include <string>

class IdChunk;

// Names one texture file; lives under the root.
class TexChunk : public TokenizedChunk {
public:
    static constexpr int32_t chunkTag = ChunkTag::TEX;

    TexChunk();
    ~TexChunk() override;

    int32_t tag() const override { return chunkTag; }
    const int32_t* kidTags() const override;
    const char* layoutHelp() const override { return "filename : string"; }
    const char* descriptionHelp() const override;
    void dump(MessageOutput& out) override;
    void load(Loader& loader) override;
    void save(SmartSaver& saver) override;
    void preSave(RootChunk* root) override;
    void addKid(Chunk* kid) override;
    void removeKid(Chunk* kid) override;
    void getKids(ChunkVector& kids) const override;
    void* kidList(int32_t tag) override;

    // The reference is bound to the stored string, so a later setFilename changes what it shows.
    const std::string& filename() const { return m_filename; }
    void setFilename(std::string filename);
    IdChunk* idKid();
    IdChunk* idChunk() const { return m_id.get(); }
    std::string idText();

    KidLinks<TexChunk> kidLinks;

private:
    KidSlot<IdChunk> m_id;
    std::string m_filename;
};
