/*
 * Declares the chunk holding a parent node's transform matrices over time, one 4-by-3 matrix per
 * frame, with pooled allocation and load, save and dump overrides. readMatrix and writeMatrix move
 * a single matrix as twelve little-endian floats.
 */
#pragma once

#include "scene/model/Chunk.h"
#include "scene/model/ChunkPool.h"

#include "Tallix/Matrix/Matrix43.h"

#include <vector>

// Matrices that drive the parent node's transform over time.
class AnimChunk : public Chunk {
public:
    static constexpr int32_t chunkTag = ChunkTag::ANIM;

    static void* operator new(std::size_t size) { return allocatePooled<AnimChunk>(size); }
    static void operator delete(void* block, std::size_t size) { freePooled<AnimChunk>(block, size); }
    int32_t tag() const override { return chunkTag; }
    const char* layoutHelp() const override { return "frames : cMatrix43[]"; }
    const char* descriptionHelp() const override;
    void dump(MessageOutput& out) override;
    void load(Loader& loader) override;
    void save(SmartSaver& saver) override;
    void forEachKid(KidVisitor visit) const override { forEachGenericKid(visit); }

    const std::vector<Tallix::cMatrix43>& frames() const { return m_frames; }
    // Takes the whole sequence by value and counts one change.
    void setFrames(std::vector<Tallix::cMatrix43> frames);

private:
    std::vector<Tallix::cMatrix43> m_frames;
};

void readMatrix(Loader& loader, Tallix::cMatrix43& matrix);
void writeMatrix(SmartSaver& saver, const Tallix::cMatrix43& matrix);
