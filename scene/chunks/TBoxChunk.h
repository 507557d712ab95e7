#pragma once

#include "scene/model/Chunk.h"

#include <string>

class TexChunk;

// A rectangle of a texture, in texture coordinates 0 to 1.
class TBoxChunk : public Chunk {
public:
    static constexpr int32_t chunkTag = ChunkTag::TBOX;

    TBoxChunk();
    ~TBoxChunk() override;

    int32_t tag() const override { return chunkTag; }
    const char* layoutHelp() const override;
    const char* descriptionHelp() const override;
    void dump(MessageOutput& out) override;
    void load(Loader& loader) override;
    void save(SmartSaver& saver) override;
    void resolve(RootChunk* root) override;

    TexChunk* texture() const { return m_texture.get(); }
    // Sets the texture (holding a reference) and empties the stored id.
    void setTexture(TexChunk* texture);
    const std::string& textureId() const { return m_textureId; }
    void setTextureId(std::string id);
    void setRect(float xMin, float yMin, float xMax, float yMax);
    // The box's extent in pixels of the texture's first image, which is
    // demand-loaded; 0 without a texture or image (TexChunkImages.cpp).
    int pixelWidth() const;
    int pixelHeight() const;

    float xMin = 0.0f;
    float yMin = 0.0f;
    float xMax = 1.0f;
    float yMax = 1.0f;

private:
    RefCount<TexChunk> m_texture;
    std::string m_textureId;
};
