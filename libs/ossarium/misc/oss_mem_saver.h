#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "oss_buffer.h"

// A saver that collects its whole output in a chain of memory blocks and
// writes them to its inner stream on close. The first block has the size
// given at construction; each later one doubles the one before, up to
// largeBlockSize, so a big output takes few blocks and reaches the file in
// few large writes. When freed, up to maxSpareBlocks large blocks are kept
// for the next saver.
class MemSaver : public BufferedSaver {
public:
    static constexpr int largeBlockSize = 1 << 20;
    static constexpr int maxSpareBlocks = 8;

    MemSaver(OssFactory* factory, OssWrapper<OssSaver>* owner, int blockSize);
    ~MemSaver() override;

    bool open(const char* name) override;
    void doOpen(const char* nativeName) override;
    bool flushFull() override;
    bool flushAll() override;

    // Walks the blocks from the first: each call gives the next block's data
    // and used size, null after the last (the walk then restarts). With
    // freeAsYouGo the blocks after the first are freed as the walk passes.
    const uint8_t* nextBlock(int* size, int* iterator, bool freeAsYouGo);
    int64_t totalSize() const;
    int blockSize() const { return mFirst.capacity; }
    // Frees every block after the first and empties the first.
    void resetBlocks();
    // Overwrites bytes already collected; false when the range does not lie
    // inside them.
    bool storeAt(int64_t position, const void* data, int count);
    bool blockFailed() const { return mBlockFailed; }
    // Bytes collected so far.
    int64_t outputSize() const { return mStarts.back() + mBlocks.back()->used; }

    // Frees the large blocks kept for reuse.
    static void releaseSpareBlocks();
    // Blocks after the first that savers hold now, in every thread.
    static int blocksInUse();
    // Large blocks kept for reuse.
    static int spareBlockCount();

protected:
    void dropBlock(size_t index);
    // Frees a block taken from this saver's chain, or keeps a large one for
    // the next saver; safe from any thread.
    static void recycleBlock(OssBuffer* block);

    OssBuffer mFirst;
    // Every block in output order; blocks[0] is the first. The tail is
    // always the last entry and the current buffer. A subclass may take
    // blocks out of the chain, leaving null entries before the tail.
    std::vector<OssBuffer*> mBlocks;
    // Output offset of each block's first byte.
    std::vector<int64_t> mStarts;
    bool mBlockFailed = false;
};

// A saver that writes its file on close only when the content differs
// from the file already on disk.
class LazySaver : public MemSaver {
public:
    LazySaver(OssFactory* factory, OssWrapper<OssSaver>* owner, int blockSize = 4096);

    bool open(const char* name) override;
    void doOpen(const char* nativeName) override;
    bool close() override;
    // Writes whatever the file holds.
    bool closeAlways();

protected:
    bool sameAsFile();
    bool finishWrite(bool compare);

    std::string mName;
};
