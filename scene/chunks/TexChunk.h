#pragma once

#include "scene/model/KidList.h"
#include "scene/model/KidSlot.h"
#include "scene/base/RefCount.h"
#include "scene/model/TokenizedChunk.h"

#include <cstdint>
#include <string>
#include <vector>

class IdChunk;
class Image;
class Palette;

// True when the token's text begins with "_": attributes that describe the
// loaded images rather than the user's wishes.
bool isPrivateToken(StringToken token);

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

    const std::string& filename() const { return m_filename; }
    void setFilename(std::string filename);
    IdChunk* idKid();
    IdChunk* idChunk() const { return m_id.get(); }
    std::string idText();

    // The image table: faces (6 for a cube map) by layers (mip levels or
    // frames), filled from the file on first demand (TexChunkImages.cpp).
    int faceCount() const;
    int layerCount(int face) const;
    void demandLoad();
    Image* image(int face, int layer);
    Image* intImage(int face, int layer);
    Image* floatImage(int face, int layer);
    Image* editableImage(int face, int layer);
    Image* pixelImage(int face, int layer);
    // Neither loads; size the table first (outside it they do nothing).
    void setImage(Image* image, int face, int layer);
    void setFaceCount(int count, bool loadFirst);
    void setLayerCount(int face, int count, bool loadFirst);
    void convert(int face, int layer, int type, const char* format, Palette* palette, bool trace);
    void convertAll(int type, const char* format, Palette* palette);

    std::string resolvedFilename() const;
    bool fileChanged(bool checkFile) const;
    void noteLoadedFile();
    void clearPrivateAttributes();
    const std::string& loadedFilename() const { return m_loadedFilename; }
    std::int64_t loadedFileSize() const { return m_loadedFileSize; }
    // Whole seconds; changes are told apart by the nanoseconds as well.
    int loadedFileTime() const { return int(m_loadedFileTime); }

    // Demand loading and conversion print a trace line while this is on (it
    // is from start-up).
    static bool traceSwitch;

    KidLinks<TexChunk> kidLinks;

private:
    void recordLoadedFile(const std::string& name);
    RefCount<Image>* slot(int face, int layer);
    Image* convertedImage(int face, int layer, int type);

    KidSlot<IdChunk> m_id;
    std::string m_filename;
    std::vector<std::vector<RefCount<Image>>> m_images;
    std::string m_loadedFilename;
    std::int64_t m_loadedFileSize = 0;
    std::int64_t m_loadedFileTime = 0;
    long m_loadedFileNanoseconds = 0;
};
