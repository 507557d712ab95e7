// The framework's texture chunk: converts its images lazily through the
// texture-conversion plug-ins and keeps the device texture made from them.
#pragma once

#include "scene/chunks/TexChunk.h"

#include <cstdint>
#include <vector>

class Malvor;
class StatementList;
class Texture;

class VeskTexChunk : public TexChunk {
public:
    VeskTexChunk() = default;
    ~VeskTexChunk() override;

    void detach() override;

    // Converted first when missing or stale; never null after conversion.
    Texture* texture();
    // No texture, a new change count or (checkFileTime: also by time and size)
    // a changed file.
    bool needsConversion(bool checkFileTime) const;

    // Owned; null until converted.
    Texture* deviceTexture = nullptr;
    int32_t convertedChangeCount = 0;
    // Set while the chunk sits in a conversion's temporary root.
    bool locked = false;
};

// Converts every stale TEX kid of the parent in one run; true when any was.
bool convertTextures(Chunk* parent, bool checkFileTime);
// The conversion run over the given chunks (parent may be null).
void texconvertChunks(Chunk* parent, const std::vector<VeskTexChunk*>& chunks);
// TEX chunks are created as VeskTexChunk from then on.
void registerTexChunkType();

// The texture-conversion plug-ins by name, filled by the framework.
class TexconvertPluginSource {
public:
    virtual ~TexconvertPluginSource() = default;
    virtual bool empty() const = 0;
    // False when no plug-in has the name.
    virtual bool find(int32_t nameId, Malvor*& interpreter, StatementList*& program) const = 0;
};

// Not owned; null (the start) means no plug-ins.
void setTexconvertPluginSource(const TexconvertPluginSource* source);
