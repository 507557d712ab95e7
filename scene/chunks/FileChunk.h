/*
 * Declares the chunk for a nested LUM file. It overrides the chunk interface for its filename
 * payload and keeps its one ID kid in a KidSlot. It holds a RootChunk through RefCount, which
 * setRoot sets and the virtual root() returns.
 */
#pragma once

#include "scene/model/Chunk.h"
#include "scene/model/KidList.h"
#include "scene/model/KidSlot.h"

#include <string>

class IdChunk;

// Another LUM file nested in this one.
class FileChunk : public Chunk {
public:
    static constexpr int32_t chunkTag = ChunkTag::FILE;

    FileChunk();
    ~FileChunk() override;

    int32_t tag() const override { return chunkTag; }
    const int32_t* kidTags() const override;
    const char* layoutHelp() const override { return "LUM filename : string"; }
    const char* descriptionHelp() const override;
    void dump(MessageOutput& out) override;
    void load(Loader& loader) override;
    void save(SmartSaver& saver) override;
    void preSave(RootChunk* root) override;
    void addKid(Chunk* kid) override;
    void removeKid(Chunk* kid) override;
    void getKids(ChunkVector& kids) const override;
    void* kidList(int32_t tag) override;

    virtual RootChunk* root();
    void setRoot(RootChunk* root);
    const std::string& filename() const { return m_filename; }
    void setFilename(std::string filename);
    IdChunk* idKid();
    // Returns the slot as it stands and never creates anything, unlike idKid, which goes through
    // obtainIdKid.
    IdChunk* idChunk() const { return m_id.get(); }

    KidLinks<FileChunk> kidLinks;

private:
    // Held outside the base kid list; kidList(ChunkTag::ID) hands out its address.
    KidSlot<IdChunk> m_id;
    std::string m_filename;
    // Replaced by setRoot, which also bumps the change count.
    RefCount<RootChunk> m_root;
};
