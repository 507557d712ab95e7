#pragma once

#include "scene/model/KidList.h"
#include "scene/model/KidSlot.h"
#include "scene/model/TokenizedChunk.h"

#include <string>
#include <vector>

class GarbChunk;
class IdChunk;
class TBoxChunk;

// A material: attributes and texture boxes; lives under the root.
class MatChunk : public TokenizedChunk {
public:
    static constexpr int32_t chunkTag = ChunkTag::MAT;

    MatChunk();
    ~MatChunk() override;

    int32_t tag() const override { return chunkTag; }
    const int32_t* kidTags() const override;
    const char* layoutHelp() const override { return nullptr; }
    const char* descriptionHelp() const override;
    void dump(MessageOutput& out) override;
    void load(Loader& loader) override;
    void save(SmartSaver& saver) override;
    void preSave(RootChunk* root) override;
    void addKid(Chunk* kid) override;
    void removeKid(Chunk* kid) override;
    void getKids(ChunkVector& kids) const override;
    void* kidList(int32_t tag) override;
    // Leaving its parent, the material is taken off every garb that wears it.
    void setParent(Chunk* parent) override;

    const std::vector<RefCount<TBoxChunk>>& textureBoxes() const { return m_tboxes; }
    IdChunk* idKid();
    IdChunk* idChunk() const { return m_id.get(); }
    // The ID kid's text, generating both when needed.
    std::string idText();

    KidLinks<MatChunk> kidLinks;

private:
    friend class GarbChunk;

    std::vector<RefCount<TBoxChunk>> m_tboxes;
    // The garbs wearing this material, linked through their wearer links.
    GarbChunk* m_firstWearer = nullptr;
    KidSlot<IdChunk> m_id;
};
